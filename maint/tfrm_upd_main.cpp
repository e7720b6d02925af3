/*
 * Runs the dialog from which a catalogue folder is repaired or upgraded. Both working buttons hand
 * their operation to runOperation, which has prepareStore check the folder and open it in Db1,
 * runs the operation under a wait cursor and ends with finish. The dialog is itself the
 * MaintenanceReporter: the operation calls back into setStatus, stepProgress, showError and the
 * like. The work runs on the GUI thread, so these callbacks must repaint the window themselves.
 * Db1 lives as long as the dialog and is closed and opened again for each operation.
 */
#include "tfrm_upd_main.h"

#include "basicservices.h"
#include "inifile.h"
#include "messages.h"
#include "paradoximport.h"
#include "slots.h"
#include "store.h"
#include "storeerror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tekavo {

namespace {

// A database drum with a spanner: drawn, so that it never shows as an empty square.
QPixmap toolPicture()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(70, 110, 170), top(120, 160, 215);
    p.setPen(QPen(QColor(30, 50, 90), 2));
    // The sections are painted from the bottom up, at y = 42, 28 and 14, so that the rounded lower
    // edge of each one lies over the section beneath it. In the opposite order the next rectangle
    // would cut that edge off.
    for (int i = 2; i >= 0; --i) {
        const int y = 14 + i * 14;
        p.setBrush(body);
        p.drawRect(8, y, 38, 14);
        p.drawEllipse(8, y + 7, 38, 12);
    }
    // The lid spans y = 8 to 20 and so covers the straight upper edge of the top section at y =
    // 14.
    p.setBrush(top);
    p.drawEllipse(8, 8, 38, 12);
    p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(38, 56, 56, 38);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(55, 37), 6, 6);
    return pm;
}

} // namespace

// Has a side effect besides its result: when an ini file lies in the program folder, SettingsFile
// and SettingsFolder are redirected to it, and code that uses them afterwards sees the new values.
// Without a stored path the result is the Data folder under the program folder.
QString Tfrm_Upd_Main::initialFolder()
{
    QString settings = SettingsFile;
    const QString own = QDir(ProgramFolder).filePath(QStringLiteral("Vevururu.ini"));
    if (QFileInfo::exists(own)) {
        settings = own;
        SettingsFile = own;
        SettingsFolder = ProgramFolder;
    }
    return QDir::toNativeSeparators(
        IniFile(settings).readString(QStringLiteral("Database"), QStringLiteral("Path"),
                                     QDir(ProgramFolder).filePath(QStringLiteral("Data"))));
}

Tfrm_Upd_Main::Tfrm_Upd_Main(QWidget* parent)
    : QDialog(parent), MaintenanceReporter(), Db1(new Store(QStringLiteral("Karbantartas")))
{
    setObjectName(QStringLiteral("frm_Upd_Main"));
    QFont f(QStringLiteral("Segoe UI"), 9);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setPixmap(toolPicture());
    Image1->setFixedSize(64, 64);
    Label1 = new QLabel(QStringLiteral("Adatbázis elérési útvonala"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(622);
    Label1->setBuddy(Edit1);
    Button1 = new QPushButton(QStringLiteral("Karbantartás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("Verzióváltás"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("Bezárás"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Push buttons in a QDialog are auto-default, so Enter in the path box would press one of
    // them. Turning that off keeps an operation from starting while the path is being typed.
    for (QPushButton* b : {Button1, Button3, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(std::max(110, b->sizeHint().width()));
    }

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(15);
    Memo1->setFont(mono);
    Memo1->setFixedHeight(239);
    Memo1->setPlainText(
        QStringLiteral("Lépések, ha új verziót kíván telepíteni:\n"
                       "\n"
                       "1. Ellenőrizze, hogy egyetlen számítógépen se fusson a könyvtár program.\n"
                       "2. Nyomja meg a verzióváltás gombot a frissítéshez.\n"
                       "3. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, \n"
                       "optimalizálásához.\n"
                       "\n"
                       "Lépések, ha adatbázisa sérült, vagy csak lassabban fut a program:\n"
                       "\n"
                       "1. Ellenőrizze, hogy egyetlen számítógépen se működjön a könyvtár program.\n"
                       "2. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, \n"
                       "optimalizálásához."));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumHeight(18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(35);
    // The range starts at 1, not 0: finish, setProgressMax and stepProgress all count from this
    // minimum.
    ProgressBar1->setMinimum(1);
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(1);
    ProgressBar1->setTextVisible(false);

    auto* folderBox = new QVBoxLayout;
    folderBox->addWidget(Label1);
    folderBox->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch();
    folderBox->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(folderBox, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(Memo1);
    main->addWidget(Label2);
    main->addWidget(ProgressBar1);

    connectCommand(Button1, &QPushButton::clicked, this, QStringLiteral("Button1Click"),
                   [this] { Button1Click(); });
    connectCommand(Button3, &QPushButton::clicked, this, QStringLiteral("Button3Click"),
                   [this] { Button3Click(); });
    connectCommand(Button2, &QPushButton::clicked, this, QStringLiteral("Button2Click"),
                   [this] { Button2Click(); });

    Edit1->setText(initialFolder());
    setWindowTitle(QStringLiteral("Tov Zerodida program adatbázis karbantartás V") + versionText());
    // Fixed size, at least the design's client area, larger when the fonts need it.
    const QSize want = sizeHint().expandedTo(QSize(723, 399));
    setFixedSize(want);
    // Without a screen the window keeps the position the system gives it. The move follows
    // setFixedSize because rect() must already have its final size.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

Tfrm_Upd_Main::~Tfrm_Upd_Main()
{
    // Db1 was created without a parent, so nothing else deletes it.
    delete Db1;
}

void Tfrm_Upd_Main::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Edit1->setFocus();
}

void Tfrm_Upd_Main::Button2Click()
{
    close();
}

// Returns true only with Db1 open on the folder. False means that the user has already been told
// why, or has declined the import, and that the operation must not start; Db1 is then left as it
// was.
bool Tfrm_Upd_Main::prepareStore()
{
    const QString folder = Edit1->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowError(QStringLiteral("Nem létező adatbázis mappa."), this);
        return false;
    }
    // Catalogue programs that have the folder open, on any computer: refuse before
    // the store is opened, so that nothing changes.
    const QString inUse = CatalogueInUseMessage(folder);
    if (!inUse.isEmpty()) {
        ShowError(inUse, this);
        return false;
    }
    // A catalogue kept as Paradox tables is brought into a new catalogue first, if the
    // user wants, and upgraded before it takes its name, whichever button was pressed.
    if (Store::folderState(folder) == Store::FolderState::Foreign && holdsParadoxCatalogue(folder)) {
        if (!AskYesNo(paradoxImportQuestion(folder, paradoxItemCount(folder)), windowTitle(), this))
            return false;
        // The import reports through this wrapper around the dialog, while its row counts arrive
        // through the lambda. Source and target are the same folder, so the code below opens the
        // path that was typed in either case.
        WithoutCompletionMessage quiet(*this);
        ImportParadoxCatalogue(
            folder, folder, quiet, [this](const QString& table, qint64 done, qint64 total) {
                setStatus(QStringLiteral("Átvétel: %1 (%2 / %3)").arg(table).arg(done).arg(total));
                // An empty table has a total of 0, and a Qt progress bar with the range 0 to 0
                // turns into a busy indicator. The lower bound of 1 prevents that.
                ProgressBar1->setMaximum(int(qMax<qint64>(total, 1)));
                ProgressBar1->setValue(int(done));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    }
    m_dataFolder = WithoutTrailingSeparator(folder);
    Db1->close();
    Db1->open(folder);
    return true;
}

// Also called when an upgrade reports failure, so it must not assume that the operation succeeded.
void Tfrm_Upd_Main::finish()
{
    // The operation has shown its completion message.
    Db1->close();
    Label2->clear();
    ProgressBar1->setValue(ProgressBar1->minimum());
}

// Keeps one order for both buttons: prepare, offer the upgrade if asked to, run, clean up.
// Questions are asked before the wait cursor is set. Only StoreError is caught here; any other
// exception passes through.
void Tfrm_Upd_Main::runOperation(const std::function<void(Store&, MaintenanceReporter&)>& operation,
                                 bool offerUpgrade)
{
    try {
        if (!prepareStore())
            return;
        // The index rebuild on a catalogue of an older shape cannot make the indexes of
        // the fields it lacks: the upgrade is offered first.
        if (offerUpgrade && NeedsUpgrade(*Db1) &&
            AskYesNo(
                QStringLiteral("Az adatbázis egy régebbi programváltozat szerkezetében van, ezért az indexek "
                               "egy része nem készíthető el rajta.\n\nElvégzi előbb a verzióváltást? "
                               "(Nem: az indexek újraépítése a régi szerkezeten fut le.)"),
                windowTitle(), this)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            WithoutCompletionMessage quiet(*this);
            const bool upgraded = UpgradeDatabase(*Db1, quiet);
            QApplication::restoreOverrideCursor();
            // A failed upgrade ends the whole run, and the requested operation is not started.
            // Answering No to the question, by contrast, skips this block and goes on with the old
            // structure.
            if (!upgraded) {
                finish();
                return;
            }
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        operation(*Db1, *this);
        QApplication::restoreOverrideCursor();
        finish();
    } catch (const StoreError& e) {
        // Unhandled by the steps: the application's default error box; the connection
        // stays open until the next operation, which closes it first.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The override cursors are gone by now, so the box appears with the normal one. The loop
        // is needed because more than one can be stacked, for instance an arrow over the wait
        // cursor. As finish is not reached, the status line and the bar keep showing where the
        // work stopped.
        ShowApplicationError(e.message(), this);
    }
}

void Tfrm_Upd_Main::Button1Click()
{
    // The result of RebuildIndexes is dropped; failures reach the user through the reporter.
    runOperation([](Store& s, MaintenanceReporter& r) { RebuildIndexes(s, r); }, true);
}

void Tfrm_Upd_Main::Button3Click()
{
    // No offer is needed here, since the operation is itself the upgrade.
    runOperation([](Store& s, MaintenanceReporter& r) { UpgradeDatabase(s, r); }, false);
}

void Tfrm_Upd_Main::setStatus(const QString& text)
{
    Label2->setText(text);
    // The operation blocks the event loop, so an ordinary update would wait; repaint draws the
    // text at once.
    Label2->repaint();
}

void Tfrm_Upd_Main::setProgressMax(int max)
{
    ProgressBar1->setMaximum(max);
    ProgressBar1->setValue(ProgressBar1->minimum());
}

void Tfrm_Upd_Main::stepProgress()
{
    // Stops at the maximum instead of running over. With a maximum of 13 the bar starts at 1, the
    // twelfth call fills it and further calls change nothing.
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    // Lets the window redraw while the operation runs. User input is held back, so a click cannot
    // start a second operation inside the first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tfrm_Upd_Main::showError(const QString& text)
{
    // Override cursors form a stack: the arrow is laid over the wait cursor for as long as the box
    // is open, and taking it off brings the wait cursor back. Each push therefore needs exactly
    // one restore.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowError(text, this);
    QApplication::restoreOverrideCursor();
}

void Tfrm_Upd_Main::showInfo(const QString& text)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowInfo(text, this);
    QApplication::restoreOverrideCursor();
}

} // namespace tekavo
