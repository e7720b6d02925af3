/*
 * Asks for the name of a lookup row and saves it, either as a new row or as a rename. The key -1
 * means a new row from setUp through to saving. setUp has to succeed before the dialog is run;
 * btnOKClick then stores the saved key and accepts, and EditLookupRow hands that key back. A
 * rename carries the name last read from the store, so a change made by another program is
 * reported before anything is overwritten. Enter, Escape and typed characters pass through an
 * event filter.
 */
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"

#include "masterdata/core/lookuprow.h"
#include "masterdata/core/lookuprows.h"
#include "masterdata/gui/picklookup.h"
#include "store/store.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tekavo {

namespace {
const QString Section = QStringLiteral("frm_Torzsadat_Szerkeszt");
}

Tfrm_Torzsadat_Szerkeszt::Tfrm_Torzsadat_Szerkeszt(Store& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    setObjectName(Section);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    ApplyWindowFont(this);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(Icons::pixmap(QStringLiteral("edit"), 64));
    picture->setFixedSize(64, 64);
    nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("DBEdit1"));
    nameEdit->setFixedWidth(281);
    InstallFocusColour(nameEdit);
    nameLabel->setBuddy(nameEdit);
    keyLabel = new QLabel(this);
    keyLabel->setObjectName(QStringLiteral("DBText1"));
    keyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btnOK"));
    cancelButton = new QPushButton(QStringLiteral("Mégsem"), this);
    cancelButton->setObjectName(QStringLiteral("btnMegsem"));
    // Enter is handled below: it moves on, and confirms only on "OK".
    for (QPushButton* b : {okButton, cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(75);
    }
    connectCommand(okButton, &QPushButton::clicked, this, QStringLiteral("btnOKClick"),
                   [this] { btnOKClick(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(nameLabel, 0, 1, Qt::AlignBottom);
    grid->addWidget(nameEdit, 1, 1, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(keyLabel, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    grid->addLayout(bottom, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    setTabOrder(nameEdit, okButton);
    setTabOrder(okButton, cancelButton);
    // All three widgets that take the focus are filtered, so Enter and Escape act the same way
    // wherever the focus is.
    for (QWidget* w : {static_cast<QWidget*>(nameEdit), static_cast<QWidget*>(okButton),
                       static_cast<QWidget*>(cancelButton)})
        w->installEventFilter(this);
    fitSize();
}

void Tfrm_Torzsadat_Szerkeszt::fitSize()
{
    QFont small = font();
    small.setPixelSize(8);
    keyLabel->setFont(small);
    // Activated first so that the size hint takes in the fonts just set. The larger value wins in
    // each direction: a hint of 300 by 170 gives a dialog of 327 by 170.
    layout()->activate();
    // The designed client area, larger when a large font needs it; the size is fixed.
    setFixedSize(QSize(327, 157).expandedTo(layout()->totalSizeHint()));
}

bool Tfrm_Torzsadat_Szerkeszt::setUp(int key, const QString& table, const QString& scopeColumn,
                                     int scopeValue, const QString& caption)
{
    m_table = table;
    m_scopeColumn = scopeColumn;
    m_scopeValue = scopeValue;
    m_key = key;
    setWindowTitle(caption);
    nameLabel->setText(caption);
    const FieldDef name = m_store.field(m_store.resolveTable(table), lookup::nameColumn(table));
    // The limit is set before any text is loaded. A Char field of size 30 takes at most 30
    // characters; other field types leave the box at its default limit.
    if (name.type == FieldType::Char && name.size > 0)
        nameEdit->setMaxLength(name.size);
    if (key == -1) {
        nameEdit->clear();
        keyLabel->clear();
        return true;
    }
    const lookup::StoredRow row = lookup::ReadRow(m_store, table, key);
    if (!row.exists) {
        // Shown over the parent, as this dialog is not on screen yet. The false result tells the
        // caller not to run it.
        ShowError(QStringLiteral("A sort közben egy másik program törölte."), parentWidget());
        return false;
    }
    // The name as read is the baseline that btnOKClick passes to RenameRow to detect a change made
    // in the meantime.
    m_seen = row.name;
    nameEdit->setText(row.name.toString());
    keyLabel->setText(QString::number(key));
    return true;
}

void Tfrm_Torzsadat_Szerkeszt::btnOKClick()
{
    // A failed save keeps the dialog and its text: the user may try again or cancel.
    RunGuarded([this] {
        const QString name = nameEdit->text();
        if (m_key == -1) {
            // The key is stored before accept(), because the caller reads savedKey() as soon as
            // exec() returns. If AddRow throws, accept() is not reached and the dialog stays open.
            m_savedKey = lookup::AddRow(m_store, m_table, m_scopeColumn, m_scopeValue, name);
            accept();
            return;
        }
        lookup::StoredRow stored;
        switch (lookup::RenameRow(m_store, m_table, m_key, m_seen, name, &stored)) {
        case lookup::WriteOutcome::Saved:
            m_savedKey = m_key;
            accept();
            break;
        // There is no row left to rename, so the dialog ends as rejected and EditLookupRow returns
        // -1.
        case lookup::WriteOutcome::Deleted:
            ShowError(QStringLiteral("A sort közben egy másik program törölte; nem mentettem semmit."), this);
            reject();
            break;
        // The stored name becomes the new baseline. If the dialog opened on "ajtó" and another
        // program wrote "kapu", the first OK only warns; the second compares with "kapu" and
        // saves, unless the name has changed yet again.
        case lookup::WriteOutcome::Changed:
            // Overwritten only when the user confirms again, knowing what is there now.
            m_seen = stored.name;
            ShowWarning(
                QStringLiteral("A sort közben egy másik program átírta erre: „%1”. Nem mentettem semmit; "
                               "ha mégis a te változatod kell, nyomd meg újra az OK gombot.")
                    .arg(stored.name.toString()),
                this);
            break;
        case lookup::WriteOutcome::InUse: // only a delete is kept back by the items
            break;
        }
    });
}

void Tfrm_Torzsadat_Szerkeszt::showEvent(QShowEvent* e)
{
    // Done at the first show only. The font decides the fixed size, so both are settled before the
    // position is restored.
    if (!m_placed) {
        m_placed = true;
        ApplyWindowFont(this);
        fitSize();
        RestoreWindowPos(this, Section);
    }
    QDialog::showEvent(e);
    nameEdit->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Torzsadat_Szerkeszt::done(int r)
{
    // Only the position is kept, since the size is worked out anew for each dialog.
    SaveWindowPos(this, Section);
    QDialog::done(r);
}

bool Tfrm_Torzsadat_Szerkeszt::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    const int k = ke->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (ke->modifiers() & Qt::ControlModifier) {
            // Ctrl+Enter saves from any of the three widgets. The focus goes to OK first, so if
            // the dialog stays open after a warning or a failed save, a plain Enter tries again.
            okButton->setFocus(Qt::OtherFocusReason);
            btnOKClick();
        } else if (o == okButton) {
            btnOKClick();
        } else if (o == cancelButton) {
            reject();
        } else {
            // In the name box Enter only moves on to OK, following the tab order set in the
            // constructor; a second Enter there saves.
            focusNextChild();
        }
        // The key is used up here, so QDialog's own handling of Enter does not act on it as well.
        return true;
    }
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (o == nameEdit && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        !ke->text().isEmpty()) {
        // TypedText may replace what was typed, judging by the text already in the box. Only a
        // changed result is inserted by hand, with the key press stopped; unchanged text goes on
        // to the line edit as usual.
        const QString typed = lookup::TypedText(nameEdit->text(), ke->text());
        if (typed != ke->text()) {
            nameEdit->insert(typed);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

int EditLookupRow(Store& store, int key, const QString& table, const QString& scopeColumn, int scopeValue,
                  const QString& caption, QWidget* owner)
{
    // Stays -1 when the row is gone, the dialog is cancelled or an exception ends the guarded
    // block.
    int result = -1;
    RunGuarded([&] {
        Tfrm_Torzsadat_Szerkeszt dlg(store, owner);
        if (!dlg.setUp(key, table, scopeColumn, scopeValue, caption))
            return;
        if (dlg.exec() == QDialog::Accepted)
            result = dlg.savedKey();
    });
    return result;
}

} // namespace tekavo
