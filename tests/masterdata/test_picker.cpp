// The lookup picker window driven as a user drives it: keys anywhere in the window, typing
// in the grid, the search box, the column title, the actions with their messages, the row
// editor reached from it, the placement; and PickLookup itself.
#include "tests/masterdata/typing.h"
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "masterdata/gui/picklookup.h"
#include "masterdata/gui/tfrm_torzsadat.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/messages.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace tekavo;

namespace {
// The point size that windows get through fontSize. init sets it back to 10, so the 11 of
// placementAndFont does not reach other tests.
int g_fontSize = 10;
int fontSize()
{
    return g_fontSize;
}

// Runs `act` on the next modal dialog as soon as it is shown.
void onModal(std::function<void(QDialog*)> act)
{
    // The timer is on the heap because it outlives this call: the caller goes on to open a modal
    // dialog, whose own event loop then fires the timer. onModal must therefore be called before
    // the key or call that opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Until a visible modal dialog is there, a tick does nothing and the next one looks again
        // 5 ms later.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before anything else, because the wait below and `act` process events, and
        // another tick would run `act` a second time.
        timer->stop();
        // Deleted later and not at once, since the code running now was called by this timer.
        timer->deleteLater();
        // Keys reach the window's shortcuts only when it is the active one.
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d))
            qWarning("modal window not active");
        act(d);
    });
    timer->start();
}
} // namespace

// Drives the real picker window against a catalogue made afresh by init for each test. Most tests
// call open(), which shows the window without a modal loop, so the test can send keys and look at
// the widgets in turn. Messages and their answers go through TestSeam, errors land in m_errors,
// and the row editor, which is modal, is handled by a callback set with onModal. The scope 1
// authors are listed as Ábel Jenő, Kis Pál, Kiss Pálma, Kovács János, Pál Kis, Zsigmond Ede; the
// positions expected below rest on that order.
class TestPicker : public QObject
{
    Q_OBJECT
private:
    // The folder that the basic services get for their program and common paths. It is new for
    // each test, so a window placement saved by one test is not found by another.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CatalogueFixture> f;
    // Filled by the handler that initTestCase installs, and emptied by init, so a test counts its
    // own errors alone.
    QStringList m_errors;
    // Keys of two scope 1 authors and of Omega, which is in scope 3.
    int m_kovacs = 0, m_kisPal = 0, m_other = 0;

    // The defaults show the authors of scope 1 with no row asked for. The caller owns the window,
    // and since it is shown and not executed, a closed window can still be asked for its result
    // and key.
    std::unique_ptr<Tfrm_Torzsadat> open(int initialKey = -1, const QString& table = QStringLiteral("szerzo"),
                                         const QString& caption = QStringLiteral("Szerző"),
                                         const QString& scopeColumn = QStringLiteral("tip"), int scope = 1)
    {
        auto w = std::make_unique<Tfrm_Torzsadat>(f->store);
        w->setUp(initialKey, table, caption, scopeColumn, scope);
        w->show();
        w->activateWindow();
        // Shortcuts work in the active window, so the keys of a test would be lost before this. A
        // failure is a warning here; the checks that depend on it then fail by themselves.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("picker not active");
        return w;
    }

    static QString current(Tfrm_Torzsadat& w) { return w.currentName(); }
    static QString status(Tfrm_Torzsadat& w)
    {
        // The panel's text is "rows: current", the current row counted from 1; "6: 4" is the
        // fourth of six rows.
        return w.statusBar->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text();
    }
    // Counted from 0, so it is one less than the number in the status text.
    static int gridRow(Tfrm_Torzsadat& w) { return w.grid->currentIndex().row(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        // The font source and the error handler are set once for the whole run. What they read and
        // fill, g_fontSize and m_errors, is set back in init.
        SetWindowFontSizeSource(&fontSize);
        SetAppErrorHandler([this](const QString& text) { m_errors << text; });
    }

    void init()
    {
        TestSeam::reset();
        m_home = std::make_unique<QTemporaryDir>();
        InitBasicServices(m_home->filePath(QStringLiteral("prog")),
                          m_home->filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        InitWorkArea();
        f = std::make_unique<CatalogueFixture>();
        f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Ábel Jenő"), 1);
        m_kovacs = f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Kovács János"), 1);
        m_kisPal = f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Kis Pál"), 1);
        f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Pál Kis"), 1);
        f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Kiss Pálma"), 1);
        f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Zsigmond Ede"), 1);
        // Omega belongs to another scope: it does not count among the six rows and serves as a key
        // that the list cannot find.
        m_other = f->addLookup(QStringLiteral("szerzo"), QStringLiteral("Omega"), 3);
        // Drops any message shown during the setup, so the counts in the tests begin at zero.
        TestSeam::takeShown();
        m_errors.clear();
        // Cleared so that an action name left by an earlier test cannot satisfy a comparison.
        LastAction.clear();
        g_fontSize = 10;
    }

    void cleanup()
    {
        f.reset();
        m_home.reset();
        // Reset here as well as in init, so answers set for one test are not left for the next.
        TestSeam::reset();
    }

    void opening_data()
    {
        QTest::addColumn<int>("which"); // 0: -1, 1: Kovács, 2: another scope's row
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::newRow("no key") << 0 << "Ábel Jenő"
                                << "6: 1";
        QTest::newRow("its row") << 1 << "Kovács János"
                                 << "6: 4";
        // Omega's key is valid but not in scope 1, so the window opens on the first row, as it
        // does with no key.
        QTest::newRow("other scope") << 2 << "Ábel Jenő"
                                     << "6: 1";
    }

    void opening()
    {
        QFETCH(int, which);
        QFETCH(QString, name);
        QFETCH(QString, status);
        auto w = open(which == 0 ? -1 : which == 1 ? m_kovacs : m_other);
        QCOMPARE(w->windowTitle(), QStringLiteral("Szerző"));
        QCOMPARE(w->captionLabel->text(), QStringLiteral("Szerző  "));
        QCOMPARE(w->grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Szerző"));
        QCOMPARE(w->grid->model()->columnCount(), 1);
        QCOMPARE(current(*w), name);
        // Written with this-> because the fetched value `status` hides the function of the same
        // name.
        QCOMPARE(this->status(*w), status);
        // The grid's own row is compared too: the rows and the grid each have a current position,
        // and the two must agree.
        QCOMPARE(w->grid->model()->index(gridRow(*w), 0).data().toString(), name);
        QCOMPARE(ColumnColor(w->grid, 0), HighlightColor());
        QCOMPARE(w->rows().sql().at(1), QStringLiteral("WHERE (tip = 1)"));
        // Attached before the typing, so that it watches the model while the search replaces its
        // rows. A broken model rule is reported as a test failure.
        QAbstractItemModelTester tester(w->grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        typeText(w->searchEdit, QStringLiteral("kis"));
    }

    void actionsToolBarAndMenu()
    {
        auto w = open();
        const struct
        {
            const char* name;
            const char* caption;
            const char* hint;
            const char* key;
        } actions[] = {{"aUj", "Új sor", "Új sor", "Ins"},
                       {"aSzerkeszt", "Szerkeszt", "Szerkeszt", "F2"},
                       {"aTorol", "Töröl", "Sor törlése", "Ctrl+Del"},
                       {"aKeres", "Kereső", "Ugrás a keresőbe", "Ctrl+F"},
                       {"aElfogad", "Elfogad", "Elfogad", "Return"},
                       {"aBezar", "Bezár", "Bezár", "Esc"}};
        for (const auto& a : actions) {
            // Actions are found by object name. Captions and hints are read as UTF-8 for their
            // accents; names and keys are plain Latin letters.
            QAction* act = w->action(QString::fromLatin1(a.name));
            QVERIFY(act);
            QCOMPARE(act->text(), QString::fromUtf8(a.caption));
            QCOMPARE(act->toolTip(), QString::fromUtf8(a.hint));
            QCOMPARE(act->shortcut().toString(), QString::fromLatin1(a.key));
        }
        auto names = [](const QList<QAction*>& list) {
            QStringList r;
            // Separators are listed as "-", so their places are compared along with the order of
            // the actions.
            for (QAction* a : list)
                r << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            return r;
        };
        QCOMPARE(names(w->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->actions()),
                 QStringList({"aUj", "aSzerkeszt", "aTorol", "-", "aElfogad", "aBezar"}));
        // The menu has aKeres between separators, while the tool bar above leaves it out.
        QCOMPARE(names(w->findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions()),
                 QStringList({"aUj", "aSzerkeszt", "aTorol", "-", "aKeres", "-", "aElfogad", "aBezar"}));
        QCOMPARE(w->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->toolButtonStyle(),
                 Qt::ToolButtonTextUnderIcon);
    }

    void searchNarrowsAndMovesToThePrefix()
    {
        // Opened on the fourth row, so the current row has to change for the checks below to hold.
        auto w = open(m_kovacs);
        typeText(w->searchEdit, QStringLiteral("kis pál"));
        // Kis Pál, Kiss Pálma and Pál Kis hold both words; the move goes to the one that begins so.
        QCOMPARE(w->rows().recordCount(), 3);
        QCOMPARE(current(*w), QStringLiteral("Kis Pál"));
        QCOMPARE(status(*w), QStringLiteral("3: 1"));
        // The same three names hold PÁL, but the one that begins so is Pál Kis, the last of them:
        // "3: 3" in the status, row 2 in the grid. The case of the typed text makes no difference.
        w->searchEdit->setText(QStringLiteral("PÁL"));
        QCOMPARE(w->rows().recordCount(), 3);
        QCOMPARE(current(*w), QStringLiteral("Pál Kis"));
        QCOMPARE(status(*w), QStringLiteral("3: 3"));
        QCOMPARE(gridRow(*w), 2);
        // No row begins so: the first row stays.
        w->searchEdit->setText(QStringLiteral("pálma"));
        QCOMPARE(current(*w), QStringLiteral("Kiss Pálma"));
        w->searchEdit->setText(QStringLiteral("nincs ilyen"));
        QCOMPARE(w->rows().recordCount(), 0);
        QCOMPARE(status(*w), QStringLiteral("0: 0"));
        // Clearing the box brings back all six rows of the scope.
        w->searchEdit->clear();
        QCOMPARE(w->rows().recordCount(), 6);
    }

    void typingInTheGridStartsASearch_data()
    {
        QTest::addColumn<QString>("typed");
        // A typed capital arrives in the box as a small letter. The letters ő and ű and the minus
        // sign do not start a search, although ö and ü do.
        QTest::addColumn<QString>("box"); // empty: the grid keeps the key
        QTest::newRow("k") << "k"
                           << "k";
        QTest::newRow("capital K") << "K"
                                   << "k";
        QTest::newRow("digit") << "7"
                               << "7";
        QTest::newRow("á") << "á"
                           << "á";
        QTest::newRow("capital Ü") << "Ü"
                                   << "ü";
        QTest::newRow("ö") << "ö"
                           << "ö";
        QTest::newRow("ő") << "ő"
                           << "";
        QTest::newRow("ű") << "ű"
                           << "";
        QTest::newRow("minus") << "-"
                               << "";
    }

    void typingInTheGridStartsASearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        auto w = open();
        w->grid->setFocus();
        QVERIFY(w->grid->hasFocus());
        // The event has key code 0 and carries the character as text, so accented letters can be
        // sent without a keyboard layout, and the grid has to decide by the text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(w->grid, &press);
        if (box.isEmpty()) {
            QVERIFY(w->grid->hasFocus());
            QCOMPARE(w->searchEdit->text(), QString());
            return;
        }
        QVERIFY(w->searchEdit->hasFocus());
        QCOMPARE(w->searchEdit->text(), box);
        QCOMPARE(w->searchEdit->cursorPosition(), 1);
        // Entering the box normally selects its text, which may happen a moment after the focus
        // moves. If it happened here, the next key would replace the letter, giving "x" where "kx"
        // is expected.
        QTest::qWait(20); // the box's text is not selected: the next key adds to it
        typeText(w->searchEdit, QStringLiteral("x"));
        QCOMPARE(w->searchEdit->text(), box + QStringLiteral("x"));
    }

    void gridLettersMoveThroughTheSearch()
    {
        auto w = open();
        w->grid->setFocus();
        // "z" occurs in one name, so the row found is Zsigmond Ede, last in the full list.
        QTest::keyClick(w->grid, Qt::Key_Z);
        QCOMPARE(w->searchEdit->text(), QStringLiteral("z"));
        QCOMPARE(current(*w), QStringLiteral("Zsigmond Ede"));
        // Back in the grid with Down, then Enter accepts the row found.
        QTest::keyClick(w->searchEdit, Qt::Key_Down);
        QVERIFY(w->grid->hasFocus());
        QTest::keyClick(w->grid, Qt::Key_Return);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(current(*w), QStringLiteral("Zsigmond Ede"));
    }

    void searchBoxKeysGoToTheGrid_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Page Up") << int(Qt::Key_PageUp);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown);
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("Down") << int(Qt::Key_Down);
    }

    void searchBoxKeysGoToTheGrid()
    {
        QFETCH(int, key);
        // The fourth of six rows has neighbours on both sides, so a key that also moved the row
        // would show in either direction.
        auto w = open(m_kovacs);
        w->searchEdit->setFocus();
        QTest::keyClick(w->searchEdit, Qt::Key(key));
        QVERIFY(w->grid->hasFocus());
        QCOMPARE(current(*w), QStringLiteral("Kovács János")); // the key only moves the focus
    }

    void enteringTheSearchBoxSelectsItsText()
    {
        auto w = open();
        w->searchEdit->setText(QStringLiteral("kis"));
        w->grid->setFocus();
        // Pressed in the grid: the window's shortcut has to move the focus and select what the box
        // already holds.
        QTest::keyClick(w->grid, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->searchEdit->hasFocus());
        // Tried repeatedly, because the selection may come after the focus.
        QTRY_COMPARE(w->searchEdit->selectedText(), QStringLiteral("kis"));
        QCOMPARE(LastAction, QStringLiteral("frm_Torzsadat.aKeres"));
    }

    void columnTitleClickGoesToTheSearchBox()
    {
        auto w = open();
        const QString first = w->grid->model()->index(0, 0).data().toString();
        w->grid->setFocus();
        QHeaderView* h = w->grid->horizontalHeader();
        // The click lands 20 pixels inside the title, at half its height, away from the edge where
        // a drag would resize the column.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(0) + 20, h->height() / 2));
        QVERIFY(w->searchEdit->hasFocus());
        // A title click often means sorting in a table; here the first row and the ORDER BY line
        // must stay as they were.
        QCOMPARE(w->grid->model()->index(0, 0).data().toString(), first);
        QCOMPARE(w->rows().sql().at(2), QStringLiteral("ORDER BY szerzo_nev;"));
    }

    void doubleClickAccepts()
    {
        auto w = open();
        // Model row 1 is the second name, Kis Pál. The window opens on the first row, so the
        // accepted row has to come from the clicks.
        const QRect r = w->grid->visualRect(w->grid->model()->index(1, 0));
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w->grid->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(current(*w), QStringLiteral("Kis Pál"));
        QCOMPARE(w->currentKey(), m_kisPal);
        QVERIFY(!w->isVisible());
    }

    // The window's keys work wherever the focus is, the search box included.
    void keysAnywhere_data()
    {
        QTest::addColumn<bool>("inSearchBox");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        // Seven keys in two places make fourteen data rows. The keypad's Enter is a key code of
        // its own with its own modifier, so it is tried apart from Return.
        for (bool box : {false, true}) {
            const char* where = box ? "search box" : "grid";
            QTest::addRow("%s Enter", where) << box << int(Qt::Key_Return) << 0 << "aElfogad";
            QTest::addRow("%s keypad Enter", where)
                << box << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "aElfogad";
            QTest::addRow("%s Escape", where) << box << int(Qt::Key_Escape) << 0 << "aBezar";
            QTest::addRow("%s Ctrl+Delete", where)
                << box << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "aTorol";
            QTest::addRow("%s Insert", where) << box << int(Qt::Key_Insert) << 0 << "aUj";
            QTest::addRow("%s F2", where) << box << int(Qt::Key_F2) << 0 << "aSzerkeszt";
            QTest::addRow("%s Ctrl+F", where)
                << box << int(Qt::Key_F) << int(Qt::ControlModifier) << "aKeres";
        }
    }

    void keysAnywhere()
    {
        QFETCH(bool, inSearchBox);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        auto w = open(m_kovacs);
        QWidget* target = inSearchBox ? static_cast<QWidget*>(w->searchEdit) : w->grid;
        if (inSearchBox) {
            w->searchEdit->setFocus();
            // "kov" leaves Kovács János alone in the list, so Enter accepts the same key from the
            // box as from the grid.
            w->searchEdit->setText(QStringLiteral("kov"));
            // With the cursor after the "k", Ctrl+Delete in a line edit would delete the rest of
            // the word. The text found unchanged below proves that the window's action took the
            // key.
            w->searchEdit->setCursorPosition(1);
        } else {
            w->grid->setFocus();
        }
        QString editorCaption;
        // Both actions open the modal editor, and the key press does not return until it is
        // closed. So the callback is set first, notes the title and the text of the box, and
        // cancels.
        if (action == QLatin1String("aUj") || action == QLatin1String("aSzerkeszt"))
            onModal([&editorCaption](QDialog* d) {
                editorCaption = d->windowTitle() + QLatin1Char('|') +
                                d->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->text();
                d->reject();
            });
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(LastAction, QStringLiteral("frm_Torzsadat.") + action);
        if (action == QLatin1String("aElfogad")) {
            QCOMPARE(w->result(), int(QDialog::Accepted));
            QCOMPARE(w->currentKey(), m_kovacs);
        } else if (action == QLatin1String("aBezar")) {
            QCOMPARE(w->result(), int(QDialog::Rejected));
            QVERIFY(!w->isVisible());
        } else if (action == QLatin1String("aTorol")) {
            const auto shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, QStringLiteral("Valóban töröljem a sort?"));
            QCOMPARE(shown.first().caption, QStringLiteral("Megerősítés"));
            QCOMPARE(shown.first().icon, QMessageBox::Question);
            // No answer was set, and the row must still be in the store after the question.
            QCOMPARE(w->searchEdit->text(),
                     inSearchBox ? QStringLiteral("kov") : QString()); // no word deleted
            QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), m_kovacs).value(0).toString(),
                     QStringLiteral("Kovács János"));
        } else if (action == QLatin1String("aUj")) {
            // Nothing after the bar: a new row starts with an empty name, even with "kov" in the
            // search box.
            QCOMPARE(editorCaption, QStringLiteral("Szerző|"));
        } else if (action == QLatin1String("aSzerkeszt")) {
            QCOMPARE(editorCaption, QStringLiteral("Szerző|Kovács János"));
        } else if (action == QLatin1String("aKeres")) {
            QVERIFY(w->searchEdit->hasFocus());
        }
        if (action != QLatin1String("aElfogad") && action != QLatin1String("aBezar"))
            QVERIFY(w->isVisible());
    }

    void emptyListRefusesRowCommands()
    {
        // Quality scope 6 has no rows in the fixture, so the list opens empty.
        auto w = open(-1, QStringLiteral("minoseg"), QStringLiteral("Minőség"), QStringLiteral("tip"), 6);
        QCOMPARE(status(*w), QStringLiteral("0: 0"));
        const struct
        {
            const char* action;
            const char* text;
        } cases[] = {{"aElfogad", "Nincs kiválasztott sor."},
                     {"aSzerkeszt", "Nincs sor kiválasztva."},
                     {"aTorol", "Nincs sor kiválasztva."}};
        for (const auto& c : cases) {
            // Triggered directly, which does nothing on a disabled action. The messages thus show
            // that the commands stay enabled on an empty list and refuse with a text, one wording
            // for accepting and another for editing and deleting.
            w->action(QString::fromLatin1(c.action))->trigger();
            const auto shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
            QCOMPARE(shown.first().text, QString::fromUtf8(c.text));
            QVERIFY(w->isVisible());
        }
        QTest::keyClick(w->grid, Qt::Key_Escape);
        QCOMPARE(w->result(), int(QDialog::Rejected));
    }

    void deleteAsksAndRemovesTheRow()
    {
        auto w = open(m_kovacs);
        // The answer is set before the trigger, because the question is asked and answered within
        // it.
        TestSeam::nextAnswer(false);
        w->action(QStringLiteral("aTorol"))->trigger();
        QCOMPARE(TestSeam::takeShown().size(), 1);
        QCOMPARE(w->rows().recordCount(), 6);
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        QCOMPARE(TestSeam::takeShown().size(), 1);
        QVERIFY(f->lookupRow(QStringLiteral("szerzo"), m_kovacs).isEmpty());
        QCOMPARE(w->rows().recordCount(), 5);
        // After the deletion the list stands on its first row, not on a neighbour of the deleted
        // fourth one.
        QCOMPARE(status(*w), QStringLiteral("5: 1"));
        QCOMPARE(LastAction, QStringLiteral("frm_Torzsadat.aTorol"));
    }

    void deletingTheOnlyRowLeavesAnEmptyList()
    {
        const int only = f->addLookup(QStringLiteral("polc"), QStringLiteral("Pince"));
        auto w = open(only, QStringLiteral("polc"), QStringLiteral("Polc"), QString(), -1);
        QCOMPARE(w->rows().sql().at(1), QStringLiteral("WHERE (1 = 1)"));
        TestSeam::nextAnswer(true);
        QTest::keyClick(w->grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w->rows().recordCount(), 0);
        // Takes away the delete question, so the first message read below is the refusal that
        // Enter brings.
        TestSeam::takeShown();
        QTest::keyClick(w->grid, Qt::Key_Return);
        QCOMPARE(TestSeam::takeShown().value(0).text, QStringLiteral("Nincs kiválasztott sor."));
        QVERIFY(w->isVisible());
    }

    // Items of a type would vanish from every view without it: the type stays, and the
    // message says how many items have it.
    void deleteKeepsAnItemTypeInUse()
    {
        // Two items of type 3, the type the window opens on; the message has to name both the type
        // and the count.
        f->addItem(1, 3, QStringLiteral("Első"));
        f->addItem(2, 3, QStringLiteral("Második"));
        auto w = open(3, QStringLiteral("tipus"), QStringLiteral("Típus"), QString(), -1);
        QCOMPARE(current(*w), QStringLiteral("CD-zene"));
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        const auto shown = TestSeam::takeShown();
        // The question comes first and the refusal second: the use of the type is reported after
        // the user has said yes.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).caption, QStringLiteral("Hiba"));
        QVERIFY2(shown.at(1).text.contains(QStringLiteral("„CD-zene”")) &&
                     shown.at(1).text.contains(QStringLiteral("2 tétel")),
                 qPrintable(shown.at(1).text));
        // Read from the table itself, since a list that was not refreshed could still show a type
        // that is gone.
        Statement kept(f->store, QStringLiteral("SELECT tipus_nev FROM tipus WHERE tipus = 3"));
        QVERIFY(kept.step());
        QCOMPARE(kept.value(0).toString(), QStringLiteral("CD-zene"));
        QCOMPARE(w->rows().recordCount(), 9);
        QCOMPARE(current(*w), QStringLiteral("CD-zene"));
        // The refusal is a message to the user and must not pass through the error handler.
        QVERIFY(m_errors.isEmpty());
        // A type that no item has goes as before.
        w->rows().moveTo(w->rows().positionOfKey(9) + 1);
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        // One message is the question alone: nothing was refused.
        QCOMPARE(TestSeam::takeShown().size(), 1);
        QCOMPARE(w->rows().recordCount(), 8);
    }

    void deleteOfARowChangedElsewhereDeletesNothing()
    {
        auto w = open(m_kovacs);
        {
            // The window has already read the row under its old name. The other store writes the
            // new one and closes, so the user is about to confirm the deletion of a row that is no
            // longer as shown.
            Store other(QStringLiteral("masik"));
            other.open(f->location);
            other.exec(QStringLiteral("UPDATE szerzo SET szerzo_nev = 'Kovács Jánosné' WHERE szerzo = %1")
                           .arg(m_kovacs));
        }
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        const auto shown = TestSeam::takeShown();
        // The question, then the warning. The yes was given for the old name, so the row must
        // survive it under the new one.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).caption, QStringLiteral("Figyelmeztetés"));
        QVERIFY(shown.at(1).text.contains(QStringLiteral("„Kovács Jánosné”")));
        QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), m_kovacs).value(0).toString(),
                 QStringLiteral("Kovács Jánosné"));
        QCOMPARE(current(*w), QStringLiteral("Kovács Jánosné")); // the list shows it as it is now
        // Deleted elsewhere meanwhile: said so, the list follows.
        {
            Store other(QStringLiteral("masik"));
            other.open(f->location);
            other.exec(QStringLiteral("DELETE FROM szerzo WHERE szerzo = %1").arg(m_kovacs));
        }
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        // Message 0 is the question; message 1 tells that the row had gone before this deletion.
        QCOMPARE(TestSeam::takeShown().value(1).text,
                 QStringLiteral("A sort közben egy másik program már törölte."));
        QCOMPARE(w->rows().recordCount(), 5);
    }

    void aFailedDeleteGoesToTheErrorHandler()
    {
        auto w = open(m_kovacs);
        Store other(QStringLiteral("masik"));
        other.open(f->location);
        // The other store keeps its exclusive transaction open during the deletion, so this store
        // cannot write.
        other.beginExclusive();
        // A short wait for the lock, 50 ms, makes the deletion fail quickly.
        f->store.setBusyTimeout(50);
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        QCOMPARE(m_errors.size(), 1);
        // The text begins with the window and the action, joined as in LastAction, then a hyphen
        // and the error.
        QVERIFY(m_errors.first().startsWith(QStringLiteral("frm_Torzsadat.aTorol-")));
        QVERIFY(w->isVisible());
        // The lock is given up first; the row is then read back to show that nothing was deleted.
        other.rollback();
        QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), m_kovacs).value(0).toString(),
                 QStringLiteral("Kovács János"));
    }

    void newRowCarriesTheScopeAndIsListed()
    {
        auto w = open(m_kovacs);
        w->searchEdit->setText(QStringLiteral("kov"));
        // Set before Insert is pressed, because that key press returns only after the editor has
        // closed.
        onModal([](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
            // Typed in small letters and stored as "Kovács éva": the first letter of the name is
            // raised, the second word is left as typed.
            typeText(edit, QStringLiteral("kovács éva"));
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::keyClick(w->grid, Qt::Key_Insert);
        // The new name fits "kov", so the search stays, and the list holds it beside Kovács János.
        QCOMPARE(w->rows().recordCount(), 2);
        QCOMPARE(current(*w), QStringLiteral("Kovács éva"));
        // The stored values are the name and the scope. The 1 comes from the window's scope, since
        // the editor was given a name alone.
        QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), w->currentKey()),
                 QVariantList({QStringLiteral("Kovács éva"), 1}));
        QCOMPARE(w->searchEdit->text(), QStringLiteral("kov"));
    }

    // A row added while a search leaves it out: the search is cleared, the new row is
    // listed and current, and Enter accepts it, not the row the search had found.
    void newRowOutsideTheSearchIsShownAndAccepted()
    {
        auto w = open(m_kovacs);
        w->searchEdit->setFocus();
        typeText(w->searchEdit, QStringLiteral("kov"));
        QCOMPARE(w->rows().recordCount(), 1);
        onModal([](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
            typeText(edit, QStringLiteral("Nagy Ilona"));
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::keyClick(w->searchEdit, Qt::Key_Insert);
        QCOMPARE(current(*w), QStringLiteral("Nagy Ilona"));
        QCOMPARE(w->searchEdit->text(), QString());
        // Six rows and the new one: with the search cleared the whole scope is listed, and Nagy
        // Ilona stands fifth, between Kovács János and Pál Kis.
        QCOMPARE(w->rows().recordCount(), 7);
        QCOMPARE(w->grid->currentIndex().data().toString(), QStringLiteral("Nagy Ilona"));
        QCOMPARE(status(*w), QStringLiteral("7: 5"));
        // Kept to compare after Enter, so that accepting is shown to give this very row.
        const int added = w->currentKey();
        // Insert was pressed in the search box, but the focus ends in the grid, on the new row.
        QCOMPARE(w->focusWidget(), w->grid);
        w->activateWindow(); // the row editor has closed; the picker is the active window again
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->grid, Qt::Key_Return);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(w->currentKey(), added);
        QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), added),
                 QVariantList({QStringLiteral("Nagy Ilona"), 1}));
    }

    void renamedRowKeepsItsScope()
    {
        auto w = open(m_kisPal);
        onModal([](QDialog* d) {
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Szerző"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
            // The box holds the old name; selecting it makes the typed name replace it and not add
            // to it.
            edit->selectAll();
            typeText(edit, QStringLiteral("Zsoldos Pál"));
            // The way without Ctrl: Return in the box, then Return on the OK button. The tests for
            // new rows use Ctrl+Return.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::Key_Return);
        });
        QTest::keyClick(w->searchEdit, Qt::Key_F2);
        QCOMPARE(current(*w), QStringLiteral("Zsoldos Pál"));
        // The key is the same, so the row was renamed and not replaced by a new one. The new name
        // moves it from second to last, after Zsigmond Ede, and the current row follows it.
        QCOMPARE(w->currentKey(), m_kisPal);
        QCOMPARE(f->lookupRow(QStringLiteral("szerzo"), m_kisPal),
                 QVariantList({QStringLiteral("Zsoldos Pál"), 1}));
        QCOMPARE(status(*w), QStringLiteral("6: 6"));
    }

    void placementAndFont()
    {
        // Set before the window is made, so that it opens with this size.
        g_fontSize = 11;
        auto w = open();
        // The folder is new and holds no saved placement, so these are the window's default place
        // and size.
        QCOMPARE(w->pos(), QPoint(10, 10));
        QCOMPARE(w->size(), QSize(515, 440));
        QCOMPARE(w->font().pointSize(), 11);
        QCOMPARE(w->searchEdit->font().pointSize(), 11);
        // The caption is measured in pixels and stays at 15, while the window and the search box
        // follow the point size.
        QCOMPARE(w->captionLabel->font().pixelSize(), 15);
        QCOMPARE(w->grid->columnWidth(0), w->grid->width() - 44);
        w->setGeometry(40, 50, 600, 500);
        // The column keeps 44 pixels less than the grid, and it has to follow when the window is
        // resized.
        QCOMPARE(w->grid->columnWidth(0), w->grid->width() - 44);
        w->action(QStringLiteral("aBezar"))->trigger();
        // Closing saves the placement under the window's name; the width is read back as text.
        QCOMPARE(IniReadStr(QStringLiteral("frm_Torzsadat"), QStringLiteral("Width"), QString()),
                 QStringLiteral("600"));
        auto again = open();
        // A second window takes up the place and size that the first one saved.
        QCOMPARE(again->geometry(), QRect(40, 50, 600, 500));
    }

    void pickLookupReturnsTheAcceptedRow()
    {
        TestSeam::release(TestSeam::Kind::Pick); // the real picker, driven by the keyboard
        // A starting text that cannot come from the catalogue, so the first call is seen to write
        // the name.
        QString name = QStringLiteral("változatlan");
        onModal([](QDialog* d) {
            auto* grid = d->findChild<QTableView*>(QStringLiteral("DBGrid1"));
            // With no key the picker opens on Ábel Jenő; one step down is Kis Pál, whose key and
            // name must come back.
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        QCOMPARE(PickLookup(f->store, -1, QStringLiteral("szerzo"), QStringLiteral("Szerző"),
                            QStringLiteral("tip"), 1, name),
                 m_kisPal);
        QCOMPARE(name, QStringLiteral("Kis Pál"));
        // Escape gives -1 and leaves the name alone: it still holds Kis Pál from the call before,
        // though this picker opened on Kovács János.
        onModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(PickLookup(f->store, m_kovacs, QStringLiteral("szerzo"), QStringLiteral("Szerző"),
                            QStringLiteral("tip"), 1, name),
                 -1);
        QCOMPARE(name, QStringLiteral("Kis Pál"));
        onModal([](QDialog* d) {
            // Enter in the search box accepts too. In scope 3 the key of Omega is found, so it
            // comes back unchanged.
            QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("Edit1")), Qt::Key_Return);
        });
        QCOMPARE(PickLookupKey(f->store, m_other, QStringLiteral("szerzo"), QStringLiteral("Előadó"),
                               QStringLiteral("tip"), 3),
                 m_other);
        // A table that is not there: the error handler is told, nothing is picked.
        QCOMPARE(
            PickLookupKey(f->store, -1, QStringLiteral("nincsilyen"), QStringLiteral("X"), QString(), -1),
            -1);
        // Exactly one error, from the last call: neither accepting nor cancelling reports
        // anything.
        QCOMPARE(m_errors.size(), 1);
    }
};

// Widgets, focus and shortcuts need a full QApplication, unlike the test of the rows alone.
QTEST_MAIN(TestPicker)
#include "test_picker.moc"
