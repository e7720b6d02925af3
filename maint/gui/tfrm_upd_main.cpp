/*
 * Runs a folder's or a server's index rebuild and version upgrade from one dialog, with the dialog
 * itself as the progress reporter of the work. A button first tries the text of the folder box as
 * a server address; if it is none, the folder's catalogue is opened in m_store, the operation runs
 * on it, and finish() closes it again. The work runs inside the click, on the GUI thread, so the
 * status line is repainted and events are processed by hand while it goes on. Override cursors are
 * stacked: each path that sets one has to take it off again, also when a StoreError ends the work.
 */
#include "maint/gui/tfrm_upd_main.h"

#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/cataloguelocation.h"
#include "maint/core/cataloguefolder.h"
#include "maint/core/paradoximport.h"
#include "store/serveraddress.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/drawnpixmap.h"
#include "ui/messages.h"
#include "ui/slots.h"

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
    return DrawnPixmap(QSize(64, 64), [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor body(70, 110, 170), top(120, 160, 215);
        p.setPen(QPen(QColor(30, 50, 90), 2));
        // Bottom segment first (y = 42, 28, 14): each ellipse hangs 5 pixels below its rectangle,
        // so the upper segment's rim has to be painted over the one beneath it. In the other order
        // the rims would be covered.
        for (int i = 2; i >= 0; --i) {
            const int y = 14 + i * 14;
            p.setBrush(body);
            p.drawRect(8, y, 38, 14);
            p.drawEllipse(8, y + 7, 38, 12);
        }
        // The lid spans y 8 to 20 and hides the straight upper edge of the top segment at y 14, so
        // it has to come after the loop.
        p.setBrush(top);
        p.drawEllipse(8, 8, 38, 12);
        p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(38, 56, 56, 38);
        p.setPen(QPen(QColor(90, 90, 90), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(55, 37), 6, 6);
    });
}

} // namespace

// Besides returning a path, this redirects SettingsFile and SettingsFolder when the ini beside the
// program exists, so code that reads them afterwards works with that file too. The constructor
// skips the call when --db gives a usable location.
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
                                     FolderBesideProgram(QStringLiteral("Data"))));
}

Tfrm_Upd_Main::Tfrm_Upd_Main(QWidget* parent)
    : QDialog(parent), MaintenanceReporter(), m_store(new Store(QStringLiteral("Karbantartas")))
{
    setObjectName(QStringLiteral("frm_Upd_Main"));
    QFont f(QStringLiteral("Segoe UI"), 9);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);

    m_picture = new QLabel(this);
    m_picture->setPixmap(toolPicture());
    m_picture->setFixedSize(64, 64);
    m_folderLabel = new QLabel(QStringLiteral("Adatbázis elérési útvonala"), this);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("Edit1"));
    m_folderEdit->setMinimumWidth(622);
    m_folderLabel->setBuddy(m_folderEdit);
    m_maintenanceButton = new QPushButton(QStringLiteral("Karbantartás"), this);
    m_maintenanceButton->setObjectName(QStringLiteral("Button1"));
    m_upgradeButton = new QPushButton(QStringLiteral("Verzióváltás"), this);
    m_upgradeButton->setObjectName(QStringLiteral("Button3"));
    m_closeButton = new QPushButton(QStringLiteral("Bezárás"), this);
    m_closeButton->setObjectName(QStringLiteral("Button2"));
    // In a QDialog push buttons are auto-default, so Enter in the folder box would press one of
    // them. With that off, an operation has to be started on purpose.
    for (QPushButton* b : {m_maintenanceButton, m_upgradeButton, m_closeButton}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(std::max(110, b->sizeHint().width()));
    }

    m_instructions = new QPlainTextEdit(this);
    m_instructions->setReadOnly(true);
    m_instructions->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(15);
    m_instructions->setFont(mono);
    m_instructions->setFixedHeight(239);
    m_instructions->setPlainText(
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
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("Label2"));
    m_statusLabel->setMinimumHeight(18);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setFixedHeight(35);
    // The bar runs from 1, not 0, and 1 stands for an empty bar. Code that resets it uses
    // minimum(), because Qt ignores a value outside the range.
    m_progressBar->setMinimum(1);
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(1);
    m_progressBar->setTextVisible(false);

    auto* folderBox = new QVBoxLayout;
    folderBox->addWidget(m_folderLabel);
    folderBox->addWidget(m_folderEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_maintenanceButton);
    buttons->addWidget(m_upgradeButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    folderBox->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addLayout(folderBox, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_instructions);
    main->addWidget(m_statusLabel);
    main->addWidget(m_progressBar);

    connectCommand(m_maintenanceButton, &QPushButton::clicked, this, QStringLiteral("Button1Click"),
                   [this] { Button1Click(); });
    connectCommand(m_upgradeButton, &QPushButton::clicked, this, QStringLiteral("Button3Click"),
                   [this] { Button3Click(); });
    connectCommand(m_closeButton, &QPushButton::clicked, this, QStringLiteral("Button2Click"),
                   [this] { Button2Click(); });

    // --db FOLDER|ADDRESS names this run's catalogue instead of the settings.
    const DatabaseArgument db = ParseDatabaseArgument(QCoreApplication::arguments().mid(1));
    // A mistaken --db falls back to the folder of the settings, and the mistake is shown in the
    // status line. A server address is put in the box in the form DatabasePathFromText gives it; a
    // folder gets the system's separators.
    if (db.given && db.mistake.isEmpty())
        m_folderEdit->setText(isServerAddress(db.location) ? DatabasePathFromText(db.location)
                                                           : QDir::toNativeSeparators(db.location));
    else
        m_folderEdit->setText(initialFolder());
    if (!db.mistake.isEmpty())
        m_statusLabel->setText(QStringLiteral("Hibás --db érték: ") + db.mistake);
    setWindowTitle(QStringLiteral("Tov Zerodida program adatbázis karbantartás V") + versionText());
    // Fixed size, at least the design's client area, larger when the fonts need it.
    const QSize want = sizeHint().expandedTo(QSize(723, 399));
    // The size is fixed before the move, because rect().center() depends on it: a 723 x 399 window
    // has its centre at (361, 199), so on a free area of 1920 x 1040 at the origin it moves to
    // (598, 320).
    setFixedSize(want);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// The widgets are deleted by Qt as children of the dialog; m_store was created without a parent
// and is owned here.
Tfrm_Upd_Main::~Tfrm_Upd_Main()
{
    delete m_store;
}

void Tfrm_Upd_Main::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_folderEdit->setFocus();
}

void Tfrm_Upd_Main::Button2Click()
{
    close();
}

// On true m_store holds the opened catalogue and the caller must run its work and then finish().
// On false runOperation stops without a message of its own, so the reason has to be shown in here
// or by the callbacks of Opening. A StoreError that leaves this method is caught in runOperation.
bool Tfrm_Upd_Main::prepareStore(bool offerUpgrade)
{
    const QString folder = m_folderEdit->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowError(QStringLiteral("Nem létező adatbázis mappa."), this);
        return false;
    }
    // The tool's part in opening the folder: refused while a catalogue program has it
    // open; Paradox tables brought across if the user wants, whichever button was
    // pressed; before the index rebuild a catalogue of an older shape is offered the
    // upgrade. The steps' completion messages are not shown: the operation ends with
    // its own.
    class Opening : public CatalogueOpening
    {
    public:
        // As a class local to a member function, Opening may use the window's private members,
        // such as setStatus and m_progressBar. It keeps a reference to the window and lives no
        // longer than this call.
        Opening(Tfrm_Upd_Main& w, bool offerUpgrade) : m_w(w), m_offerUpgrade(offerUpgrade) {}
        bool askImport(const QString& source) override
        {
            return AskYesNo(paradoxImportQuestion(source, paradoxItemCount(source)), m_w.windowTitle(), &m_w);
        }
        // The index rebuild on a catalogue of an older shape cannot make the indexes of
        // the fields it lacks: the upgrade is offered first. The upgrade itself is the
        // operation of the other button.
        UpgradeAnswer askUpgrade(const QString&) override
        {
            // With m_offerUpgrade false the question is not asked at all, and the folder is opened
            // as it is, just as after a No.
            if (m_offerUpgrade &&
                AskYesNo(QStringLiteral(
                             "Az adatbázis egy régebbi programváltozat szerkezetében van, ezért az indexek "
                             "egy része nem készíthető el rajta.\n\nElvégzi előbb a verzióváltást? "
                             "(Nem: az indexek újraépítése a régi szerkezeten fut le.)"),
                         m_w.windowTitle(), &m_w))
                return UpgradeAnswer::Upgrade;
            return UpgradeAnswer::OpenAsIs;
        }
        void tableProgress(const QString& table, qint64 done, qint64 total) override
        {
            m_w.setStatus(QStringLiteral("Átvétel: %1 (%2 / %3)").arg(table).arg(done).arg(total));
            // A total of 0 becomes a maximum of 1: a range of 0 to 0 would make Qt show the
            // endless busy bar.
            m_w.m_progressBar->setMaximum(int(qMax<qint64>(total, 1)));
            m_w.m_progressBar->setValue(int(done));
            // Lets the window repaint during the copying, while clicks and keys wait in the queue;
            // otherwise a second press of a button could start another operation inside this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        void stepStarted(OpeningStep step) override
        {
            if (step == OpeningStep::Upgrade) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                // Records that the upgrade was started, not that it succeeded; the end of
                // prepareStore reads it together with failed.
                upgradeRan = true;
            }
        }
        void stepEnded(OpeningStep step) override
        {
            if (step == OpeningStep::Upgrade)
                QApplication::restoreOverrideCursor();
        }
        void setStatus(const QString& text) override { m_w.setStatus(text); }
        void setProgressMax(int max) override { m_w.setProgressMax(max); }
        void stepProgress() override { m_w.stepProgress(); }
        void showError(const QString& text) override { m_w.showError(text); }
        void showInfo(const QString&) override {}
        // Unhandled by the steps: the application's default error box.
        void stepFailed(OpeningStep, const StoreError& e) override
        {
            failed = true;
            // An override cursor may still be set when a step fails, so the stack is emptied
            // whatever its depth before the box appears. A further restoreOverrideCursor() on an
            // empty stack does nothing.
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            ShowApplicationError(e.message(), &m_w);
        }
        bool upgradeRan = false;
        bool failed = false;

    private:
        Tfrm_Upd_Main& m_w;
        bool m_offerUpgrade;
    } opening(*this, offerUpgrade);
    m_dataFolder = WithoutTrailingSeparator(folder);
    OpeningOptions options;
    options.createWhenEmpty = false;
    options.refuseWhileInUse = true;
    options.touchUp = false;
    options.viewIndexes = false; // the operations make them after their work
    // After a false result finish() runs if the upgrade was started and stepFailed was not called,
    // which closes the store and resets the status line and the bar. In the other cases they stay
    // as they are.
    if (OpenCatalogueFolder(*m_store, folder, opening, options))
        return true;
    // An upgrade that did not complete has shown why.
    if (opening.upgradeRan && !opening.failed)
        finish();
    return false;
}

void Tfrm_Upd_Main::finish()
{
    // The operation has shown its completion message.
    m_store->close();
    m_statusLabel->clear();
    // The minimum, not 0: the range starts at 1, and Qt would ignore a 0 and leave the bar where
    // it stood.
    m_progressBar->setValue(m_progressBar->minimum());
}

// True means that the text was dealt with as a server address, not that the work succeeded: a
// malformed address and a failed operation return true as well, so that the button does not go on
// to treat the text as a folder. m_store is not used on this path.
bool Tfrm_Upd_Main::runServerOperation(bool upgrade)
{
    const QString text = m_folderEdit->text().trimmed();
    if (!isServerAddress(text))
        return false;
    QString mistake;
    const std::optional<ServerAddress> address = parseServerAddress(text, &mistake);
    if (!address) {
        ShowError(mistake, this);
        return true;
    }
    // Each in one transaction on the server, refused while a program of the catalogue is
    // connected; a server's index rebuild needs no upgrade first (it makes what the
    // catalogue's tables have).
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // MaintenanceReporter is a private base, so the dialog can be passed as a reporter from
        // its own members but not from outside code.
        if (upgrade)
            UpgradeServerCatalogue(*address, *this);
        else
            RebuildServerIndexes(*address, *this);
        QApplication::restoreOverrideCursor();
    } catch (const StoreError& e) {
        // The exception has skipped the restore above, and a callback may have left its own cursor
        // on the stack, so all of them are removed. Control then goes on below the catch, and the
        // status line and the bar are reset after a failure too.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowApplicationError(e.message() +
                                 QStringLiteral("\nA katalógus nem változott: a kiszolgáló az egész "
                                                "munkát visszavonta."),
                             this);
    }
    m_statusLabel->clear();
    m_progressBar->setValue(m_progressBar->minimum());
    return true;
}

// Shared course of both buttons for a folder: open, run, close. The operation gets the open store
// and this dialog as its reporter. If it throws a StoreError, finish() is skipped, so the status
// line and the bar keep showing where the work stopped.
void Tfrm_Upd_Main::runOperation(const std::function<void(Store&, MaintenanceReporter&)>& operation,
                                 bool offerUpgrade)
{
    try {
        if (!prepareStore(offerUpgrade))
            return;
        // Set after prepareStore, so that its questions appear under the normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        operation(*m_store, *this);
        QApplication::restoreOverrideCursor();
        finish();
    } catch (const StoreError& e) {
        // Unhandled by the steps: the application's default error box; the connection
        // stays open until the next operation, which closes it first.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowApplicationError(e.message(), this);
    }
}

void Tfrm_Upd_Main::Button1Click()
{
    // The server check must come first: prepareStore accepts nothing but an existing folder and
    // would reject an address as a missing one.
    if (runServerOperation(false))
        return;
    runOperation([](Store& s, MaintenanceReporter& r) { RebuildIndexes(s, r); }, true);
}

void Tfrm_Upd_Main::Button3Click()
{
    if (runServerOperation(true))
        return;
    // No offer of an upgrade here, since the operation itself is the upgrade.
    runOperation([](Store& s, MaintenanceReporter& r) { UpgradeDatabase(s, r); }, false);
}

void Tfrm_Upd_Main::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
    // setText only schedules a repaint, which would wait until the operation returns to the event
    // loop; repaint() draws the new text at once.
    m_statusLabel->repaint();
}

void Tfrm_Upd_Main::setProgressMax(int max)
{
    m_progressBar->setMaximum(max);
    // Read after setMaximum, because Qt lowers the minimum along with a maximum that is smaller
    // than it.
    m_progressBar->setValue(m_progressBar->minimum());
}

void Tfrm_Upd_Main::stepProgress()
{
    // Steps beyond the maximum leave the bar full. With a maximum of 10 the bar starts at 1, nine
    // calls bring it to 10, and a tenth keeps it there.
    m_progressBar->setValue(std::min(m_progressBar->value() + 1, m_progressBar->maximum()));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tfrm_Upd_Main::showError(const QString& text)
{
    // The arrow is laid over the wait cursor of the running operation and taken off after the box,
    // so the wait cursor returns and the operation's own restore still finds its entry.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowError(text, this);
    QApplication::restoreOverrideCursor();
}

void Tfrm_Upd_Main::showInfo(const QString& text)
{
    // The same pairing as in showError: one cursor set, one restored, with the box between them.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowInfo(text, this);
    QApplication::restoreOverrideCursor();
}

} // namespace tekavo
