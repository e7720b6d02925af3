#include "ui/accessnames.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace tekavo {

namespace {

// The name this module gave a control: a later call may bring it up to date, while a name
// given explicitly stays.
const char* const GivenName = "_tekavo_accessibleName";
// Set on a window between its Show and Hide events, once its controls are named.
const char* const WindowNamed = "_tekavo_controlsNamed";

bool hasLetterOrDigit(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A label that can name a control: shown (or to be shown with its window) and with words.
QLabel* namingLabel(QWidget* w)
{
    auto* l = qobject_cast<QLabel*>(w);
    if (!l || l->isHidden() || !hasLetterOrDigit(LabelName(l->text())))
        return nullptr;
    return l;
}

// The label held by a layout item, or null (also when the item holds another control).
QLabel* labelOfItem(QLayoutItem* item)
{
    return item ? namingLabel(item->widget()) : nullptr;
}

// An item that names nothing and is no control: a spacing, a stretch, an explicitly hidden
// widget, a picture.
bool isBlank(QLayoutItem* item)
{
    if (!item || item->spacerItem())
        return true;
    if (QWidget* w = item->widget()) {
        auto* picture = qobject_cast<QLabel*>(w);
        return w->isHidden() || (picture && picture->text().isEmpty());
    }
    return false;
}

// A label usable for `control`: not the buddy of another control.
QLabel* forControl(QLabel* l, QWidget* control)
{
    if (!l)
        return nullptr;
    QWidget* buddy = l->buddy();
    return !buddy || buddy == control || buddy->focusProxy() == control ? l : nullptr;
}

// The layout that directly holds `w` (searched from `top`), and the index of its item.
bool findHolder(QLayout* top, const QWidget* w, QLayout*& holder, int& index)
{
    for (int i = 0; i < top->count(); ++i) {
        QLayoutItem* it = top->itemAt(i);
        if (it->widget() == w) {
            holder = top;
            index = i;
            return true;
        }
        if (QLayout* sub = it->layout(); sub && findHolder(sub, w, holder, index))
            return true;
    }
    return false;
}

int indexOfLayout(QLayout* parent, const QLayout* child)
{
    for (int i = 0; i < parent->count(); ++i)
        if (parent->itemAt(i)->layout() == child)
            return i;
    return -1;
}

// The label left of or above the item `index` of `holder`, looking outwards through the
// layouts the item is the first of. `control` is the control being named.
QLabel* labelBeforeItem(QLayout* holder, int index, QWidget* control)
{
    for (int depth = 0; holder && index >= 0 && depth < 4; ++depth) {
        if (auto* form = qobject_cast<QFormLayout*>(holder)) {
            int row = 0;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(index, &row, &role);
            if (role != QFormLayout::FieldRole)
                return nullptr;
            return forControl(labelOfItem(form->itemAt(row, QFormLayout::LabelRole)), control);
        }
        if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(index, &row, &col, &rs, &cs);
            for (int c = col - 1; c >= 0; --c) {
                QLayoutItem* it = grid->itemAtPosition(row, c);
                if (isBlank(it))
                    continue;
                return forControl(labelOfItem(it), control);
            }
            for (int r = row - 1; r >= 0; --r) {
                QLayoutItem* it = grid->itemAtPosition(r, col);
                if (isBlank(it))
                    continue;
                return forControl(labelOfItem(it), control);
            }
            return nullptr;
        }
        auto* box = qobject_cast<QBoxLayout*>(holder);
        if (!box)
            return nullptr;
        const bool forward = box->direction() == QBoxLayout::LeftToRight ||
                             box->direction() == QBoxLayout::TopToBottom;
        const int step = forward ? -1 : 1;
        for (int i = index + step; i >= 0 && i < box->count(); i += step) {
            QLayoutItem* it = box->itemAt(i);
            if (isBlank(it))
                continue;
            return forControl(labelOfItem(it), control);
        }
        // The first item of its layout: the label may stand before the whole layout.
        if (auto* parent = qobject_cast<QLayout*>(holder->parent())) {
            index = indexOfLayout(parent, holder);
            holder = parent;
            continue;
        }
        // The first item of a plain container: the label may stand before the container.
        QWidget* container = holder->parentWidget();
        if (!container || container->isWindow() || container->parentWidget() == nullptr ||
            !(container->metaObject() == &QWidget::staticMetaObject ||
              container->metaObject() == &QFrame::staticMetaObject))
            return nullptr;
        QLayout* outer = container->parentWidget()->layout();
        holder = nullptr;
        if (!outer || !findHolder(outer, container, holder, index))
            return nullptr;
    }
    return nullptr;
}

// A sibling label placed left of the control on its line, or just above it; for controls
// placed by hand rather than by a layout.
QLabel* labelBySight(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent || (!control->testAttribute(Qt::WA_Resized) && !control->testAttribute(Qt::WA_Moved)))
        return nullptr;
    const QRect g = control->geometry();
    QLabel* left = nullptr;
    QLabel* above = nullptr;
    for (QObject* o : parent->children()) {
        QLabel* l = forControl(namingLabel(qobject_cast<QWidget*>(o)), control);
        if (!l)
            continue;
        const QRect lg = l->geometry();
        const bool sameLine = lg.center().y() >= g.top() && lg.center().y() <= g.bottom();
        if (sameLine && lg.right() <= g.left() + 2 && g.left() - lg.right() < 4 * lg.height() &&
            (!left || lg.right() > left->geometry().right()))
            left = l;
        const bool overlaps = lg.left() < g.right() && lg.right() > g.left();
        if (overlaps && lg.bottom() <= g.top() + 2 && g.top() - lg.bottom() < 2 * lg.height() &&
            (!above || lg.bottom() > above->geometry().bottom()))
            above = l;
    }
    return left ? left : above;
}

QLabel* labelFor(QWidget* control, const QList<QLabel*>& labels)
{
    for (QLabel* l : labels)
        if ((l->buddy() == control || (l->buddy() && l->buddy()->focusProxy() == control)) &&
            namingLabel(l))
            return l;
    QWidget* parent = control->parentWidget();
    if (parent && parent->layout()) {
        QLayout* holder = nullptr;
        int index = -1;
        if (findHolder(parent->layout(), control, holder, index))
            return labelBeforeItem(holder, index, control);
    }
    return labelBySight(control);
}

QString firstLine(const QString& text)
{
    const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool isInnerTextBox(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) && w->parentWidget() &&
           (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
}

bool isControl(QWidget* w);

// The tab's text when the control is the only one on a page of a tab widget (a memo, a grid).
QString pageName(QWidget* control)
{
    for (QWidget* page = control; page && !page->isWindow(); page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabs || !qobject_cast<QStackedWidget*>(stack))
            continue;
        const int index = tabs->indexOf(page);
        if (index < 0)
            return QString();
        int controls = isControl(page) ? 1 : 0;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (isControl(w) && !isInnerTextBox(w) && w->focusProxy() == nullptr)
                ++controls;
        return controls == 1 ? LabelName(tabs->tabText(index)) : QString();
    }
    return QString();
}

// The name a control would have from what is shown around it; empty when nothing names it.
QString nameFromSurroundings(QWidget* w, const QList<QLabel*>& labels)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (hasLetterOrDigit(LabelName(b->text())))
            return QString(); // it names itself
        if (!b->toolTip().isEmpty())
            return firstLine(b->toolTip());
        if (auto* tb = qobject_cast<QToolButton*>(w); tb && tb->defaultAction()) {
            const QString t = LabelName(tb->defaultAction()->text());
            if (!t.isEmpty())
                return t;
        }
    }
    // The text box of a drop-down box or spin box carries the name of its box.
    if (isInnerTextBox(w)) {
        const QString outer = w->parentWidget()->accessibleName();
        if (!outer.isEmpty())
            return outer;
    }
    if (QLabel* l = labelFor(w, labels)) {
        // The label also becomes the control's buddy: screen readers on Linux read a
        // drop-down box's value as its name and find its label through this relation.
        if (!l->buddy())
            l->setBuddy(w);
        return LabelName(l->text());
    }
    if (const QString page = pageName(w); !page.isEmpty())
        return page;
    if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->placeholderText().isEmpty()) {
        // "Keresés…" reads as "Keresés".
        QString hint = e->placeholderText().trimmed();
        while (hint.endsWith(QChar(0x2026)) || hint.endsWith(QLatin1Char('.')))
            hint.chop(1);
        return hint.trimmed();
    }
    if (!w->toolTip().isEmpty())
        return firstLine(w->toolTip());
    return QString();
}

bool isControl(QWidget* w)
{
    if (w->isWindow() || (w->focusPolicy() == Qt::NoFocus && !isInnerTextBox(w)))
        return false;
    // Labels and tab bars read their own texts.
    return !qobject_cast<QLabel*>(w) && !qobject_cast<QTabBar*>(w);
}

class ControlNaming : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Hide) {
            if (w->isWindow())
                w->setProperty(WindowNamed, QVariant());
        } else if (w->isWindow()) {
            NameControls(w);
            w->setProperty(WindowNamed, true);
        } else if (w->window()->property(WindowNamed).toBool()) {
            // A part of a window already shown: its controls may be new.
            NameControls(w);
        }
        return false;
    }
};

} // namespace

QString LabelName(const QString& text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    QString out;
    out.reserve(plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i) == QLatin1Char('&')) {
            if (i + 1 < plain.size() && plain.at(i + 1) == QLatin1Char('&'))
                out += plain.at(++i);
            continue; // the mnemonic's mark
        }
        out += plain.at(i);
    }
    out = out.simplified();
    while (out.endsWith(QLatin1Char(':')))
        out = out.chopped(1).trimmed();
    return out;
}

void NameControls(QWidget* root)
{
    if (!root)
        return;
    QWidget* window = root->window();
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : std::as_const(widgets)) {
        if (w->window() != window || !isControl(w))
            continue;
        const QString current = w->accessibleName();
        const QVariant given = w->property(GivenName);
        if (!current.isEmpty() && (!given.isValid() || given.toString() != current))
            continue; // named explicitly
        const QString name = nameFromSurroundings(w, labels);
        if (name == current)
            continue;
        w->setAccessibleName(name);
        w->setProperty(GivenName, name.isEmpty() ? QVariant() : QVariant(name));
    }
}

void InstallControlNaming(QCoreApplication* app)
{
    static QPointer<ControlNaming> naming;
    if (naming || !app)
        return;
    naming = new ControlNaming(app);
    app->installEventFilter(naming);
}

} // namespace tekavo
