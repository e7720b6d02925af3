/*
 * Shows the modal settings dialog, fills it from the global Beall and the catalogue's settings
 * row, and writes the values back on OK. ShowSettings() drives it: construct, load(), then run;
 * load() has to come before the window is shown, because it decides whether a catalogue takes
 * part. accept() checks the database path, posts the row, and only then copies the controls into
 * Beall, so a refused path or failed post leaves Beall as it was. With no catalogue open, the row
 * is skipped and ShowSettings() writes the two paths to the settings file itself.
 */
#include "app/gui/tfrm_beallit.h"

#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/cataloguelocation.h"
#include "store/serveraddress.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace tekavo {

namespace {
// The order matters: entry i becomes row i of the list, and load() and accept() pair row i with
// Beall.VisibleTab[i]. The loops there and the list height count on nine entries.
const char* const TypeNames[] = {"Könyv",        "Program CD",  "Zenei CD", "Video CD", "Bakelit",
                                 "Videokazetta", "Hangkazetta", "DVD",      "Kotta"};

// A square button, 33 px or as tall as the folder box next to it in a large font.
QToolButton* browseButton(QWidget* parent, const char* name, int boxHeight)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    b->setIconSize(QSize(20, 20));
    // The larger of the two wins: a box 24 px high gives a 33 px square, one 40 px high gives 40.
    const int side = std::max(33, boxHeight);
    b->setFixedSize(side, side);
    b->setToolTip(QStringLiteral("Tallózás"));
    return b;
}
} // namespace

// Only builds and wires the controls; their values come from load(). The row editor works on the
// same store as the dialog.
Tfrm_Beallit::Tfrm_Beallit(Store& store, QWidget* parent) : QDialog(parent), m_store(store), m_row(store)
{
    setObjectName(QStringLiteral("frm_Beallit"));
    setWindowTitle(QStringLiteral("Beállítások"));
    // Set before the controls exist, because the size hints read further down (folder boxes, list
    // rows, the whole dialog) depend on the font.
    ApplyWindowFont(this);

    // Laid out for 511 x 434 at the default font size, with a 421 wide folder box and a
    // 233 x 177 type list; a larger font makes the controls, and with them the dialog, larger.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(4);

    auto* l1 = new QLabel(QStringLiteral("Adatbázis elérési útvonala"), this);
    databaseFolderEdit = new QLineEdit(this);
    databaseFolderEdit->setObjectName(QStringLiteral("Edit1"));
    databaseFolderEdit->setMinimumWidth(421);
    databaseFolderEdit->setToolTip(
        QStringLiteral("Az adatbázis mappája, vagy a kiszolgálón levő katalógus címe:\n"
                       "postgresql://felhasználó@gép:port/adatbázis?sslmode=require\n"
                       "Jelszó nem kerülhet a címbe: a ~/.pgpass fájl vagy a pg_service.conf tartja."));
    l1->setBuddy(databaseFolderEdit);
    databaseFolderButton = browseButton(this, "BitBtn1", databaseFolderEdit->sizeHint().height());
    auto* l2 = new QLabel(QStringLiteral("Html exportok mappája"), this);
    htmlFolderEdit = new QLineEdit(this);
    htmlFolderEdit->setObjectName(QStringLiteral("Edit2"));
    htmlFolderEdit->setMinimumWidth(421);
    l2->setBuddy(htmlFolderEdit);
    htmlFolderButton = browseButton(this, "BitBtn2", htmlFolderEdit->sizeHint().height());
    // Stretch 1 gives the folder box any spare width, while the button keeps its fixed square.
    for (auto [label, edit, button] : {std::tuple(l1, databaseFolderEdit, databaseFolderButton),
                                       std::tuple(l2, htmlFolderEdit, htmlFolderButton)}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(9);
        row->addWidget(edit, 1);
        row->addWidget(button);
        outer->addWidget(label);
        outer->addLayout(row);
        outer->addSpacing(4);
    }
    outer->addSpacing(4);

    cb = new QListWidget(this);
    cb->setObjectName(QStringLiteral("cb"));
    cb->setAccessibleName(QStringLiteral("Fülön megjelenő tételtípusok")); // no label names the list
    for (const char* n : TypeNames) {
        // Passing the list as parent appends the item and gives the list ownership of it, so rows
        // follow the order of TypeNames.
        auto* item = new QListWidgetItem(QString::fromUtf8(n), cb);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Qt draws a check box only for an item that has a check state, so one is set here even
        // though load() replaces it.
        item->setCheckState(Qt::Unchecked);
    }
    // At least 233 x 177, and large enough for all nine types in the window's font.
    cb->setFixedSize(
        QSize(233, 177).expandedTo(QSize(cb->sizeHintForColumn(0) + 8, 9 * cb->sizeHintForRow(0) + 4) +
                                   2 * QSize(cb->frameWidth(), cb->frameWidth())));
    // The width set above already covers the widest name, and a horizontal bar would take height
    // from the nine rows.
    cb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* picture = new QLabel(this);
    picture->setPixmap(Icons::pixmap(QStringLiteral("settings"), 96));
    picture->setFixedSize(96, 96);
    fullScreenCheck = new QCheckBox(QStringLiteral("Megnyitáskor teljes képernyő"), this);
    fullScreenCheck->setObjectName(QStringLiteral("CheckBox1"));

    auto* counterBox = new QGroupBox(this);
    auto* cg = new QVBoxLayout(counterBox);
    auto* l3 = new QLabel(QStringLiteral("Azonosító"), counterBox);
    counterEdit = new QLineEdit(counterBox);
    counterEdit->setObjectName(QStringLiteral("DBEdit1"));
    // The upper bound is the largest int, matching the toInt() in fillRowBoxes(). The validator
    // still lets the box be emptied, so post() can be handed an empty text.
    counterEdit->setValidator(new QIntValidator(0, 2147483647, counterEdit));
    l3->setBuddy(counterEdit);
    auto* l4 = new QLabel(QStringLiteral("Azonosító maszk"), counterBox);
    counterMaskEdit = new QLineEdit(counterBox);
    counterMaskEdit->setObjectName(QStringLiteral("DBEdit2"));
    // The limit holds for typing and for setText() alike, so fillRowBoxes() shows at most 15
    // characters.
    counterMaskEdit->setMaxLength(15);
    l4->setBuddy(counterMaskEdit);
    cg->addWidget(l3);
    cg->addWidget(counterEdit);
    cg->addWidget(l4);
    cg->addWidget(counterMaskEdit);

    auto* left = new QVBoxLayout;
    left->addWidget(cb);
    left->addSpacing(4);
    left->addWidget(fullScreenCheck);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(picture, 0, Qt::AlignRight);
    right->addStretch(1);
    right->addWidget(counterBox);
    auto* lower = new QHBoxLayout;
    lower->setSpacing(12);
    lower->addLayout(left);
    lower->addLayout(right, 1);
    outer->addLayout(lower, 1);
    outer->addSpacing(8);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Mégsem"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnMegsem"));
    // The button box only emits signals and closes nothing. The overrides decide, which is how
    // accept() can keep the window open after an error.
    connect(buttons, &QDialogButtonBox::accepted, this, &Tfrm_Beallit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Tfrm_Beallit::reject);
    outer->addWidget(buttons);

    for (QLineEdit* e : {databaseFolderEdit, htmlFolderEdit, counterEdit, counterMaskEdit})
        InstallFocusColour(e);
    connectCommand(databaseFolderButton, &QToolButton::clicked, this, QStringLiteral("BitBtn1Click"),
                   [this] { browse(databaseFolderEdit, QStringLiteral("Adatbázis mappa")); });
    connectCommand(htmlFolderButton, &QToolButton::clicked, this, QStringLiteral("BitBtn2Click"),
                   [this] { browse(htmlFolderEdit, QStringLiteral("HTML exportok mappája")); });

    // 511 x 434 by design; larger when a large font needs it, never resizable.
    setFixedSize(QSize(511, 434).expandedTo(sizeHint()));
}

// Fixes m_withCatalogue for the life of the dialog: accept(), reject() and ShowSettings() go by
// this value and don't ask the store again. An exception from opening the row leaves through here.
void Tfrm_Beallit::load()
{
    m_withCatalogue = m_store.isOpen();
    if (m_withCatalogue)
        m_row.open();
    // Without a catalogue there is no row to post to, so the two counter boxes are locked.
    counterEdit->setEnabled(m_withCatalogue);
    counterMaskEdit->setEnabled(m_withCatalogue);
    fullScreenCheck->setChecked(Beall.FullScreen);
    for (int i = 0; i < 9; ++i)
        cb->item(i)->setCheckState(Beall.VisibleTab[i] ? Qt::Checked : Qt::Unchecked);
    // An address is shown unchanged; on Windows the conversion would turn the slashes after its
    // scheme into backslashes.
    databaseFolderEdit->setText(isServerAddress(Beall.DatabasePath)
                                    ? Beall.DatabasePath
                                    : QDir::toNativeSeparators(Beall.DatabasePath));
    htmlFolderEdit->setText(QDir::toNativeSeparators(Beall.HtmlPath));
    fillRowBoxes();
}

// Used by load() and again after a conflict, each time with what the row holds at that moment.
void Tfrm_Beallit::fillRowBoxes()
{
    // A null number is shown as an empty box; toInt() alone would make it 0, which looks like a
    // stored zero.
    const QVariant n = m_row.leltszam();
    counterEdit->setText(n.isNull() ? QString() : QString::number(n.toInt()));
    counterMaskEdit->setText(m_row.leltszamMaszk());
}

// Changes only the text in the box; Beall gets the folder in accept(). An empty result from the
// folder dialog keeps the old text, and a picked folder replaces a server address.
void Tfrm_Beallit::browse(QLineEdit* edit, const QString& caption)
{
    // The browse button picks folders; a server's address in the box starts it nowhere.
    const QString start =
        isServerAddress(edit->text()) ? QString() : QDir::fromNativeSeparators(edit->text());
    const QString folder = FolderDialog(this, caption, start);
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(folder));
}

// Each early return leaves the dialog open with Beall unchanged, so the user can correct the input
// and press OK again.
void Tfrm_Beallit::accept()
{
    // A wrong server address is named, and nothing is stored. (An address holds no
    // password: one with a password is refused here, so none reaches the settings file.)
    if (const QString problem = DatabasePathProblem(databaseFolderEdit->text()); !problem.isEmpty()) {
        ShowError(problem, this);
        databaseFolderEdit->setFocus();
        return;
    }
    try {
        if (m_withCatalogue &&
            m_row.post(counterEdit->text(), counterMaskEdit->text()) == SettingsRowEdit::Result::Conflict) {
            ShowError(
                QStringLiteral("Az azonosítót vagy a maszkot közben egy másik program megváltoztatta.\r\n"
                               "A tárolt értékek most látszanak; ellenőrizze őket, és nyomja meg újra "
                               "az OK gombot."),
                this);
            // Reading the row again replaces what was typed in the two counter boxes with the
            // stored values; the other controls keep their edits. This is inside the try, so an
            // error here is reported below like one from post().
            m_row.open();
            fillRowBoxes();
            return;
        }
    } catch (const std::exception& ex) {
        // The cast gives null for exceptions other than StoreError, hence the test of e before
        // each use; their text then comes from what().
        const auto* e = dynamic_cast<const StoreError*>(&ex);
        ShowError(e && e->kind() == StoreError::Busy
                      ? QStringLiteral("Az adatbázist most egy másik program használja, a beállítások nem "
                                       "menthetők.\r\nPróbálja újra később.")
                      : QStringLiteral("A beállítások mentése sikertelen.\r\n") +
                            (e ? e->message() : QString::fromLocal8Bit(ex.what())),
                  this);
        return;
    }
    ShowWarning(QStringLiteral("Indítsa újra a programot a beállítások érvénybeléptetéséhez."), this);
    Beall.FullScreen = fullScreenCheck->isChecked();
    for (int i = 0; i < 9; ++i)
        Beall.VisibleTab[i] = cb->item(i)->checkState() == Qt::Checked;
    // Code that reads Beall sees the new path at once: aAdatMentExecute() backs up the catalogue
    // named here even before a restart.
    Beall.DatabasePath = DatabasePathFromText(databaseFolderEdit->text());
    Beall.HtmlPath = QDir::fromNativeSeparators(htmlFolderEdit->text());
    // Taken from the row after the post, not from the text in the box. Without a catalogue the row
    // was never opened, and the old number stays.
    if (m_withCatalogue)
        Beall.Leltszam = m_row.storedLeltszam();
    QDialog::accept();
}

// Esc and the window's close button end here too, so the row edit is dropped however the dialog is
// abandoned.
void Tfrm_Beallit::reject()
{
    if (m_withCatalogue)
        m_row.cancel();
    QDialog::reject();
}

void Tfrm_Beallit::showEvent(QShowEvent* e)
{
    // The position is kept under the object name set in the constructor; done() saves under the
    // same name, so the two must agree.
    RestoreWindowPos(this, objectName());
    QDialog::showEvent(e);
}

// QDialog's accept() and reject() both finish through done(), so the position is saved either way,
// before the base class hides the window.
void Tfrm_Beallit::done(int r)
{
    SaveWindowPos(this, objectName());
    QDialog::done(r);
}

// Returns true only after OK.
bool ShowSettings(Store& store, QWidget* owner)
{
    // An error opening the settings row goes to the caller's error handler; no dialog then.
    Tfrm_Beallit dlg(store, owner);
    dlg.load();
    if (TestSeam::exec(dlg) != QDialog::Accepted)
        return false;
    // The second write is tried only if the first succeeds. A failure is reported but the result
    // stays true, since accept() has already changed Beall.
    if (!dlg.withCatalogue() &&
        !(IniWriteStr(QStringLiteral("Database"), QStringLiteral("Path"), Beall.DatabasePath) &&
          IniWriteStr(QStringLiteral("Defaults"), QStringLiteral("HtmlPath"), Beall.HtmlPath)))
        ShowError(QStringLiteral("A beállítási fájl nem írható: ") + QDir::toNativeSeparators(SettingsFile),
                  owner);
    return true;
}

} // namespace tekavo
