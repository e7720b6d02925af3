/*
 * Lets the user choose the first and last day of a period, by hand or with a quick button. Execute
 * is the way in: it asks TestSeam first and opens the dialog only when no scripted answer comes
 * back. A quick button goes through applyQuick to quickPeriod, which works the days out from
 * today, and setDays puts them into the two date fields. Execute reads the fields back after OK.
 */
#include "reports/gui/tfrm_idoszak.h"

#include "ui/appfont.h"
#include "ui/slots.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tekavo::reports {

namespace {
// Key under which the constructor restores the window's position and done saves it, so both must
// use the same one.
const QString Section = QStringLiteral("frm_Idoszak");
} // namespace

// Called anew at each quick click, so a window left open past midnight works with the new day.
std::function<QDate()> Tfrm_Idoszak::today = [] { return QDate::currentDate(); };

// Both returned days belong to the period. The result depends only on `t`, which must be a valid
// date.
QPair<QDate, QDate> quickPeriod(QuickPeriod which, const QDate& t)
{
    switch (which) {
    case QuickPeriod::Today:
        return {t, t};
    case QuickPeriod::ThisWeek: {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days and a
        // Sunday 6, so Sunday closes its week instead of opening the next.
        const QDate monday = t.addDays(1 - t.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case QuickPeriod::ThisMonth:
        return {QDate(t.year(), t.month(), 1), QDate(t.year(), t.month(), t.daysInMonth())};
    case QuickPeriod::LastMonth: {
        // Going to the 1st before stepping back keeps the month's length out of the sum. Any day
        // in January gives 1 to 31 December of the year before.
        const QDate first = QDate(t.year(), t.month(), 1).addMonths(-1);
        return {first, QDate(first.year(), first.month(), first.daysInMonth())};
    }
    case QuickPeriod::ThisYear:
        return {QDate(t.year(), 1, 1), QDate(t.year(), 12, 31)};
    }
    return {t, t};
}

Tfrm_Idoszak::Tfrm_Idoszak(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frm_Idoszak"));
    setWindowTitle(QStringLiteral("Időszak megadása"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* period = new QGroupBox(QStringLiteral("Időszak"), this);
    auto* pl = new QGridLayout(period);
    eAlso = new QDateEdit(period);
    eFelso = new QDateEdit(period);
    for (QDateEdit* e : {eAlso, eFelso}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        // Sends the field's focus events to eventFilter, which colours it.
        e->installEventFilter(this);
    }
    eAlso->setObjectName(QStringLiteral("eAlso"));
    eFelso->setObjectName(QStringLiteral("eFelso"));
    pl->addWidget(new QLabel(QStringLiteral("Első nap:"), period), 0, 0);
    pl->addWidget(eAlso, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Utolsó nap:"), period), 1, 0);
    pl->addWidget(eFelso, 1, 1);
    pl->setRowStretch(2, 1);

    auto* quick = new QGroupBox(QStringLiteral("Intervallum"), this);
    auto* ql = new QVBoxLayout(quick);
    const std::pair<const char*, QuickPeriod> buttons[] = {{"Csak a mai nap", QuickPeriod::Today},
                                                           {"Ez a hét", QuickPeriod::ThisWeek},
                                                           {"Ez a hónap", QuickPeriod::ThisMonth},
                                                           {"Múlt hónap", QuickPeriod::LastMonth},
                                                           {"Idén", QuickPeriod::ThisYear}};
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.first), quick);
        // An auto-default button would take Enter as a click, while keyPressEvent uses Enter to
        // move the focus.
        btn->setAutoDefault(false);
        // The lambda keeps its own copy, because the button table is gone once the constructor
        // returns.
        const QuickPeriod which = b.second;
        connectCommand(btn, &QPushButton::clicked, this, QStringLiteral("QuickClick"),
                       [this, which] { applyQuick(which); });
        ql->addWidget(btn);
    }

    auto* box = new QDialogButtonBox(this);
    auto* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    auto* cancel = box->addButton(QStringLiteral("Mégsem"), QDialogButtonBox::RejectRole);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(period, 1);
    top->addWidget(quick);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(box);
    root->setSizeConstraint(QLayout::SetFixedSize);
    ApplyWindowFont(this);
    RestoreWindowPos(this, Section);
}

void Tfrm_Idoszak::setDays(const QDate& from, const QDate& to)
{
    eAlso->setDate(from);
    eFelso->setDate(to);
}

// Only fills in the date fields; the window stays open, so the days can still be adjusted before
// OK.
void Tfrm_Idoszak::applyQuick(QuickPeriod which)
{
    const auto p = quickPeriod(which, today());
    setDays(p.first, p.second);
}

bool Tfrm_Idoszak::eventFilter(QObject* o, QEvent* e)
{
    // A focused date picker is painted light blue.
    if (auto* d = qobject_cast<QDateEdit*>(o)) {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            QPalette pal = d->palette();
            // Losing the focus takes the base colour from the dialog's own palette, as the field's
            // still holds the blue.
            pal.setColor(QPalette::Base, e->type() == QEvent::FocusIn ? QColor(166, 202, 240)
                                                                      : palette().color(QPalette::Base));
            d->setPalette(pal);
        }
    }
    // The event is passed on, so the field still handles its focus change itself.
    return QDialog::eventFilter(o, e);
}

// Enter steps to the next field as Tab does, and Ctrl+Enter accepts the window. Both return early,
// because QDialog would otherwise use Enter to press the default button.
void Tfrm_Idoszak::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (e->modifiers() & Qt::ControlModifier)
            accept();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// OK, cancel, Esc and the close box all end here, so the position is saved however the window is
// left.
void Tfrm_Idoszak::done(int r)
{
    SaveWindowPos(this, Section);
    QDialog::done(r);
}

// `from` and `to` carry the offered days in and the chosen days out. They are written only when
// the result is true, so a cancelled window leaves the caller's days as they were.
bool Tfrm_Idoszak::Execute(QDate& from, QDate& to, const QString& caption, QWidget* owner)
{
    // Recorded with the days the window opens with, "yyyy-MM-dd|yyyy-MM-dd".
    const QString offered = from.toString(Qt::ISODate) + QLatin1Char('|') + to.toString(Qt::ISODate);
    if (const auto a = TestSeam::ask(TestSeam::Kind::Period, {caption, offered})) {
        // An invalid date in a scripted answer stands for cancelling.
        if (!a->from.isValid() || !a->to.isValid())
            return false;
        from = a->from;
        to = a->to;
        return true;
    }
    Tfrm_Idoszak w(owner);
    if (!caption.isEmpty())
        w.setWindowTitle(caption);
    w.setDays(from, to);
    if (w.exec() != QDialog::Accepted)
        return false;
    from = w.eAlso->date();
    to = w.eFelso->date();
    return true;
}

} // namespace tekavo::reports
