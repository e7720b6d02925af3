// News and programs list against a small HTTP server on 127.0.0.1.
#include "base/basicservices.h"
#include "online/core/download.h"
#include "online/core/online.h"
#include "online/gui/tfrm_hirfolyam.h"
#include "online/gui/tfrm_programok.h"
#include "store/helpers.h"
#include "store/storeerror.h"
#include "tests/store/testutil.h"
#include "ui/apperror.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include "tests/common/tinyhttpserver.h"
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include <QTcpServer>
#include <QTcpSocket>

using namespace tekavo;

namespace {
// Exercises the news check and the programs list against an HTTP server running on the loopback
// address. The setup writes that server's address into the Web settings, so the downloads below
// depend on it having run. A test fills or removes entries in the server's answer table, starts a
// check or opens a window, then waits for the asynchronous outcome. Answers, recorded requests and
// the stored news number outlive a test, so the tests prepare the entries they rely on. Tests that
// need a table of programs create their own CatalogueFixture.
const QByteArray ProgramsPath = "/eszkozok/programok.php";
const QByteArray GoodList =
    "1|Tov Tekavo|https://example.hu/tekavo|https://example.hu/tekavo.zip|Katalógus|I|"
    "Otthoni könyvtár és médiatár nyilvántartása\r\n"
    "2|Quvadi's Kassza|ftp://example.hu/kassza|http://example.hu/kassza.zip|Üzlet|N|"
    "Pénztárgép program kis üzleteknek\r\n"
    "x|Hibás sor|||||\r\n"
    "\r\n"
    "3|Őrző|http://example.hu/orzo||Biztonság|I|Fájlok őrzése\n";

// An empty search text filters nothing out, so this returns the whole table. With the order
// requested here GoodList comes back as 1, 2, 3.
QStringList names(Store& store)
{
    QStringList out;
    for (const ProgramRow& r : LoadPrograms(store, QString(), QStringLiteral("programok")))
        out << r.name;
    return out;
}
} // namespace

// One object serves the whole run: initTestCase runs once, init and cleanup around each test or
// data row. Members therefore carry state from one test to the next.
class TestOnline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The server must be listening before its port can be read, and the port must be known before
    // BaseUrl is written.
    void initTestCase()
    {
        // Comes before the services are set up, so standard paths asked for from here on lead to
        // Qt's test folders and not to the user's own.
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        QVERIFY(m_dir.isValid());
        InitBasicServices(m_dir.path(), m_dir.filePath(QStringLiteral("common")));
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        QVERIFY(IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_base));
        SetDownloadTimeout(2000);
    }

    // Resetting on both sides of a test keeps recorded messages and opened addresses from being
    // counted by the next one.
    void init() { TestSeam::reset(); }

    void cleanup() { TestSeam::reset(); }

    // A number of 0 in this table means that no item is expected; the title and body columns then
    // play no part.
    void parseNews_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // The lone \n between the two lines of the body must come out as \r\n.
        QTest::newRow("accents") << QByteArray("12|Új verzió: ő és ű|Első sor\nmásodik sor") << 12
                                 << QStringLiteral("Új verzió: ő és ű")
                                 << QStringLiteral("Első sor\r\nmásodik sor");
        // The bytes cc 81 are a separate combining accent after the letter. The expected texts use
        // the single accented letter, so the row passes only if the parser composes them.
        QTest::newRow("combining accents") << QByteArray("7|Cime\xcc\x81|a\xcc\x81rak") << 7
                                           << QStringLiteral("Cimé") << QStringLiteral("árak");
        // Blanks and a line break around the number are tolerated, and whatever follows the third
        // bar is dropped without spoiling the body.
        QTest::newRow("after a third bar") << QByteArray(" 5 \r\n|Cím|Szöveg|eldobva|ez is") << 5
                                           << QStringLiteral("Cím") << QStringLiteral("Szöveg");
        // A number without any bar is still a news item, with an empty title and body.
        QTest::newRow("number only") << QByteArray("9\r\n") << 9 << QString() << QString();
        QTest::newRow("zero") << QByteArray("0|Cím|Szöveg") << 0 << QString() << QString();
        QTest::newRow("empty") << QByteArray("  \r\n") << 0 << QString() << QString();
        QTest::newRow("not a number") << QByteArray("<html>hiba</html>") << 0 << QString() << QString();
    }
    // The presence of an item is compared first, as reading an empty optional would be undefined.
    void parseNews()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, number);
        const std::optional<NewsItem> item = ParseNews(answer);
        QCOMPARE(item.has_value(), number != 0);
        if (item) {
            QCOMPARE(item->number, number);
            QTEST(item->title, "title");
            QTEST(item->body, "body");
        }
    }

    // The request carries the last number the user dismissed. A stored value that is not a number
    // counts as 0, so the address stays well formed.
    void newsRequestCarriesTheDismissedNumber()
    {
        IniWriteStr(QStringLiteral("frm_Hirfolyam"), QStringLiteral("Hir"), QStringLiteral("nem szám"));
        QCOMPARE(NewsRequestUrl(LastDismissedNews()), m_base + QStringLiteral("/hirfolyam.php?prg=6&hir=0"));
        SetLastDismissedNews(41);
        QCOMPARE(NewsRequestUrl(LastDismissedNews()), m_base + QStringLiteral("/hirfolyam.php?prg=6&hir=41"));
    }

    // Shows the same news three times to separate the ways of closing it: close box with the tick
    // set, OK without the tick, OK with the tick. Only the last one may store the number.
    void newsWindow()
    {
        SetLastDismissedNews(3);
        // The key includes the query, so the server gives this answer only while the stored number
        // is 3.
        m_server.answers["/hirfolyam.php?prg=6&hir=3"] = "4|Hír ő ű|Szöveg";
        QWidget owner;
        Tfrm_Hirfolyam* shown = nullptr;
        // The callback hands over the window once the answer is in, some time after this call
        // returns; hence the waiting check on the pointer.
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam* w) { shown = w; });
        QTRY_VERIFY(shown);
        QCOMPARE(shown->titleLabel()->text(), QStringLiteral("Hír ő ű"));
        QVERIFY(QFile::exists(SettingsFolder + QStringLiteral("/hirkov.txt")));
        // The link is activated with a meaningless "x", yet the address opened is the details page
        // of item 4. The handler must build it from the item's number and ignore the link text.
        Q_EMIT shown->linkLabel()->linkActivated(QStringLiteral("x"));
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell),
                 QStringList{m_base + QStringLiteral("/hirek.php?hir=4")});
        // The close box leaves the stored number alone.
        shown->dontShowBox()->setChecked(true);
        shown->close();
        QCOMPARE(LastDismissedNews(), 3);

        // Without clearing the pointer the next wait would succeed at once on the window of the
        // previous round.
        shown = nullptr;
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam* w) { shown = w; });
        QTRY_VERIFY(shown);
        shown->okButton()->click(); // not checked: nothing stored
        QCOMPARE(LastDismissedNews(), 3);
        shown = nullptr;
        // The stored number is still 3, so the request is the same and item 4 is offered again.
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam* w) { shown = w; });
        QTRY_VERIFY(shown);
        shown->dontShowBox()->setChecked(true);
        shown->okButton()->click();
        // What gets stored is the number of the item shown, 4, not the 3 that was sent.
        QCOMPARE(LastDismissedNews(), 4);
    }

    // The site's texts are shown as text: markup in them is neither formatted nor followed
    // (a picture named in it would be loaded from this computer).
    void newsTextsArePlainText()
    {
        NewsItem item;
        item.number = 33;
        item.title = QStringLiteral("<h1>Nagy</h1><img src=\"/local/file.png\">");
        item.body = QStringLiteral("<b>vastag</b> <a href=\"file:///etc/passwd\">link</a>");
        Tfrm_Hirfolyam w(item);
        // The window lives on the stack, so close() must not delete it.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // QLabel returns its text as set whatever the format, so these two comparisons prove only
        // that nothing was stripped. The loop over the formats shows that the markup is not
        // interpreted.
        QCOMPARE(w.titleLabel()->text(), item.title);
        QCOMPARE(w.bodyLabel()->text(), item.body);
        // Walks through all the labels of the window, so one added later is covered too. The link
        // label is exempt because it needs markup.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l != w.linkLabel())
                QCOMPARE(l->textFormat(), Qt::PlainText);
        // The link is the details address this program builds, never a text of the site.
        QVERIFY(w.linkLabel()->text().contains(NewsDetailsUrl(33).toHtmlEscaped()));
        w.close();
    }

    // An answer far longer than a news item is not read: nothing is shown.
    void oversizedNewsShowsNothing()
    {
        SetLastDismissedNews(9);
        // The start is a valid item with number 10, newer than the stored 9, so only the size of
        // about 300 KB can keep it from being shown.
        m_server.answers["/hirfolyam.php?prg=6&hir=9"] = "10|Cím|" + QByteArray(300 * 1024, 'x');
        // Forgets earlier requests, so the wait below can only be met by the request of this test.
        m_server.requests.clear();
        QWidget owner;
        bool shown = false;
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam*) { shown = true; });
        QTRY_VERIFY(m_server.requests.contains("/hirfolyam.php?prg=6&hir=9"));
        // There is no event to wait for when nothing should happen; once the request has been
        // seen, this pause gives a wrong window the time to appear.
        QTest::qWait(300);
        QVERIFY(!shown);
        // The newsWindow test requires this file while news is up; after a refused answer it must
        // not be there.
        QVERIFY(!QFile::exists(SettingsFolder + QStringLiteral("/hirkov.txt")));
    }

    // News that comes while a modal window is open waits for it to close.
    void newsWaitsForTheModalWindow()
    {
        SetLastDismissedNews(20);
        m_server.answers["/hirfolyam.php?prg=6&hir=20"] = "21|Cím|Szöveg";
        m_server.requests.clear();
        QWidget owner;
        QDialog modal;
        // Modality has to be set before show() to take effect. show() is used rather than exec()
        // so that the test itself goes on.
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        Tfrm_Hirfolyam* shown = nullptr;
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam* w) { shown = w; });
        QTRY_VERIFY(m_server.requests.contains("/hirfolyam.php?prg=6&hir=20"));
        // Long enough for the answer to arrive, so the check after it tests the waiting and not a
        // slow download.
        QTest::qWait(300);
        QVERIFY(!shown);
        modal.close();
        QTRY_VERIFY(shown);
        QCOMPARE(shown->titleLabel()->text(), QStringLiteral("Cím"));
    }

    void noNewsShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("server error") << QByteArray(); // no answer set: 404
    }
    void noNewsShowsNothing()
    {
        QFETCH(QByteArray, answer);
        SetLastDismissedNews(8);
        // The answers outlive a data row; without this the "0" of the first row would also serve
        // the second, which needs a 404.
        m_server.answers.remove("/hirfolyam.php?prg=6&hir=8");
        if (!answer.isEmpty())
            m_server.answers["/hirfolyam.php?prg=6&hir=8"] = answer;
        m_server.requests.clear();
        QWidget owner;
        bool shown = false;
        StartNewsCheck(&owner, [&](Tfrm_Hirfolyam*) { shown = true; });
        QTRY_VERIFY(m_server.requests.contains("/hirfolyam.php?prg=6&hir=8"));
        QTest::qWait(200);
        QVERIFY(!shown);
        // Also rules out a window that was created under the owner but never handed to the
        // callback.
        QVERIFY(owner.findChildren<Tfrm_Hirfolyam*>().isEmpty());
    }

    // The limit is 67 characters of the description; a longer one is cut there and gets three
    // dots.
    void programShort_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        const QString s67 = QString(67, QLatin1Char('a'));
        QTest::newRow("67 kept") << s67 << s67;
        QTest::newRow("68 cut") << s67 + QStringLiteral("b") << s67 + QStringLiteral("...");
        // 66 letters and two blanks: the first 67 characters end in a blank, which is removed
        // before the dots, leaving 66 letters and "...".
        QTest::newRow("blank at the cut trimmed") << QString(66, QLatin1Char('a')) + QStringLiteral("  vége")
                                                  << QString(66, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("empty") << QString() << QString();
    }
    void programShort()
    {
        QFETCH(QString, description);
        QTEST(ProgramShort(description), "expected");
    }

    void webAddresses()
    {
        QVERIFY(IsWebAddress(QStringLiteral("https://example.hu")));
        QVERIFY(IsWebAddress(QStringLiteral("http://example.hu")));
        QVERIFY(!IsWebAddress(QStringLiteral("ftp://example.hu")));
        QVERIFY(!IsWebAddress(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!IsWebAddress(QString()));
        QCOMPARE(ProgramFreeText(QStringLiteral("I")), QStringLiteral("Igen"));
        QCOMPARE(ProgramFreeText(QStringLiteral("N")), QStringLiteral("Nem"));
    }

    // ImportPrograms returns the number of rows stored, or -1 when it declines the list. A failure
    // inside the import throws and must leave the former rows in place.
    void import()
    {
        CatalogueFixture f;
        QCOMPARE(ImportPrograms(f.store, GoodList), 3);
        QCOMPARE(names(f.store), (QStringList{QStringLiteral("Tov Tekavo"), QStringLiteral("Quvadi's Kassza"),
                                              QStringLiteral("Őrző")}));
        // A single line leaves the list alone.
        QCOMPARE(ImportPrograms(f.store, "9|Egyetlen|||||\r\n"), -1);
        QCOMPARE(names(f.store).size(), 3);
        // Two lines with one number: nothing of the new list, the old one kept.
        QVERIFY_THROWS_EXCEPTION(StoreError, ImportPrograms(f.store, "5|Új|||||\r\n5|Másik|||||\r\n"));
        QCOMPARE(names(f.store).size(), 3);
        // The exception must not leave a transaction open, or the store could not be used normally
        // afterwards.
        QVERIFY(!f.store.inTransaction());
    }

    // The search ignores case and may span fields of one program: "katalógus" is the category of
    // program 1 and "otthoni" opens its description.
    void search()
    {
        CatalogueFixture f;
        ImportPrograms(f.store, GoodList);
        auto find = [&](const QString& text) {
            QStringList out;
            for (const ProgramRow& r : LoadPrograms(f.store, text, QStringLiteral("programok_nev")))
                out << QString::number(r.number);
            return out;
        };
        QCOMPARE(find(QStringLiteral("program kis")), QStringList{QStringLiteral("2")});
        QCOMPARE(find(QStringLiteral("katalógus otthoni")), QStringList{QStringLiteral("1")});
        // "program" occurs only in program 2 and "nyilvántartása" only in program 1, so no single
        // row satisfies both.
        QCOMPARE(find(QStringLiteral("program nyilvántartása")), QStringList());
        // An apostrophe is ordinary search text and must not upset the query; it finds the one in
        // "Quvadi's".
        QCOMPARE(find(QStringLiteral("'")), QStringList{QStringLiteral("2")});
    }

    // Three refreshes in turn: a good list, a 404 and an oversized answer. The last two must
    // return false, give a text for the user and leave the three rows alone.
    void refresh()
    {
        CatalogueFixture f;
        m_server.answers[ProgramsPath] = GoodList;
        QString error;
        QVERIFY(RefreshPrograms(f.store, error));
        QCOMPARE(names(f.store).size(), 3);
        m_server.answers.remove(ProgramsPath);
        QVERIFY(!RefreshPrograms(f.store, error));
        QVERIFY(error.startsWith(QStringLiteral("A kiszolgáló hibával válaszolt (HTTP 404)")));
        QCOMPARE(names(f.store).size(), 3);
        // A list far beyond any programs list is not read; the table keeps its rows.
        m_server.answers[ProgramsPath] = GoodList + QByteArray(2 * 1024 * 1024, '\n');
        QVERIFY(!RefreshPrograms(f.store, error));
        QCOMPARE(error,
                 QStringLiteral("A kiszolgáló válasza nagyobb a megengedett 2 MB-nál, a letöltés leállt."));
        QCOMPARE(names(f.store).size(), 3);
        // Takes the huge answer off the shared server before the following tests.
        m_server.answers.remove(ProgramsPath);
    }

    void programsWindow()
    {
        CatalogueFixture f;
        m_server.answers[ProgramsPath] = GoodList;
        Tfrm_Programok w(f.store);
        w.show();
        // The list arrives in the background after show(), so the row count is polled.
        QTRY_COMPARE(w.model()->rowCount(), 3);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("3: 1"));
        // By plain character codes Ő would come after T; standing before "Quvadi's Kassza" shows
        // that the order follows the alphabet.
        QCOMPARE(w.model()->index(0, 0).data().toString(), QStringLiteral("Őrző")); // ordered by name
        // Free rows green outside the sort column, the sort column yellow.
        QCOMPARE(w.model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(217, 255, 236));
        QCOMPARE(w.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), HighlightColor());
        // "Ingyenes" sorts by the flag; the selected program stays selected.
        w.grid()->setCurrentIndex(w.model()->index(2, 0));
        // The row is remembered by name because its position changes: "Tov Tekavo" is in row 2 by
        // name, but as a free program it moves above the paid one, which takes row 2.
        const QString current = w.model()->index(2, 0).data().toString();
        w.sortByColumn(3);
        QCOMPARE(w.model()->index(0, 3).data().toString(), QStringLiteral("Igen"));
        QCOMPARE(w.model()->index(2, 3).data().toString(), QStringLiteral("Nem"));
        QCOMPARE(w.model()->index(w.grid()->currentIndex().row(), 0).data().toString(), current);
        // Only web addresses are opened.
        TestSeam::takeLines(TestSeam::Kind::Shell);
        w.searchBox()->setText(QStringLiteral("kassza"));
        QCOMPARE(w.model()->rowCount(), 1);
        // The one row left is Quvadi's Kassza, whose home address is ftp and whose download
        // address is http. One program thus covers both the refusal and the opening.
        w.action(QStringLiteral("aMegnezem"))->trigger();
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty()); // ftp:// is not opened
        // The action is recorded even though it opened nothing.
        QCOMPARE(LastAction, QStringLiteral("frm_Programok.aMegnezem"));
        w.action(QStringLiteral("aLetolt"))->trigger();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell),
                 QStringList{QStringLiteral("http://example.hu/kassza.zip")});
        w.close();
    }

    // Letters typed in the grid go on in the search box as typed, the first one included.
    void typingInTheGridGoesOnInTheSearchBox()
    {
        CatalogueFixture f;
        // Chosen so that a lost first letter shows: "kin" fits only the first program, while "in"
        // would fit "Inda" as well.
        m_server.answers[ProgramsPath] = "1|Kincskereső|||Játék|I|Kincsek\r\n2|Inda|||Kert|N|Kerti napló\r\n";
        Tfrm_Programok w(f.store);
        w.show();
        w.activateWindow();
        // Keyboard focus is given only in an active window, so the hasFocus check would be
        // meaningless before this.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(w.model()->rowCount(), 2);
        // Waits for the download to finish, so that a late reload cannot interfere with the
        // typing.
        QTRY_VERIFY(!w.refreshing());
        w.grid()->setFocus();
        QTest::qWait(20);
        // The key goes to the grid, which must pass on both the focus and the letter. If the box
        // selected its text on gaining focus, the next key would replace the "k".
        QTest::keyClick(w.grid(), Qt::Key_K);
        QVERIFY(w.searchBox()->hasFocus());
        // Between keys the window gets to run its events, as when a person types.
        QTest::qWait(20);
        QTest::keyClick(w.searchBox(), Qt::Key_I);
        QTest::qWait(20);
        QTest::keyClick(w.searchBox(), Qt::Key_N);
        QCOMPARE(w.searchBox()->text(), QStringLiteral("kin"));
        QCOMPARE(w.model()->rowCount(), 1);
        // Entering the box otherwise still selects its text.
        w.grid()->setFocus();
        w.searchBox()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(w.searchBox()->selectedText(), QStringLiteral("kin"));
        w.close();
    }

    // The list downloads in the background: the kept list is there to search meanwhile, a
    // running bar shows; the new list replaces it when it comes.
    void programsWindowStaysUsableWhileTheListComes()
    {
        CatalogueFixture f;
        // Two rows are needed here, since a list of a single line is not imported.
        ImportPrograms(f.store, "7|Régi program|||Régi|N|Régi leírás\r\n8|Másik régi|||Régi|N|\r\n");
        m_server.answers[ProgramsPath] = GoodList;
        m_server.requests.clear();
        // The server receives the request but keeps back the answer until release(), which holds
        // the window in its downloading state for the checks.
        m_server.hold = true;
        Tfrm_Programok w(f.store);
        w.show();
        QTRY_VERIFY(m_server.requests.contains(ProgramsPath));
        QVERIFY(w.refreshing());
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(w.model()->rowCount(), 2);
        w.searchBox()->setText(QStringLiteral("másik"));
        QCOMPARE(w.model()->rowCount(), 1);
        // The filter must go before the new list comes, or the final count would show only
        // matching rows.
        w.searchBox()->clear();
        m_server.release();
        QTRY_VERIFY(!w.refreshing());
        QVERIFY(!bar->isVisible());
        QCOMPARE(w.model()->rowCount(), 3);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("3: 1"));
    }

    // A window closed before the list came: nothing breaks, the table keeps its list.
    void programsWindowClosedWhileTheListComes()
    {
        CatalogueFixture f;
        ImportPrograms(f.store, "7|Régi program|||Régi|N|\r\n8|Másik régi|||Régi|N|\r\n");
        m_server.answers[ProgramsPath] = GoodList;
        m_server.requests.clear();
        m_server.hold = true;
        {
            // The inner block destroys the window while the answer is still held back; the store
            // outlives it.
            Tfrm_Programok w(f.store);
            w.show();
            QTRY_VERIFY(m_server.requests.contains(ProgramsPath));
            w.close();
        }
        // The answer is let go with no window left to receive it. The pause then gives a late
        // import time to show up as 3 rows where 2 are expected.
        m_server.release();
        QTest::qWait(300);
        QCOMPARE(names(f.store).size(), 2);
    }

    // A failed download or a list that cannot be imported keeps the old list on screen.
    void programsWindowFailures()
    {
        CatalogueFixture f;
        ImportPrograms(f.store, GoodList);
        QStringList reported;
        // The handler refers to a local list, so it is taken off again at the end of the test.
        SetAppErrorHandler([&](const QString& text) { reported << text; });
        m_server.answers.remove(ProgramsPath);
        m_server.requests.clear();
        TestSeam::takeShown();
        {
            Tfrm_Programok w(f.store);
            w.show();
            // Waiting for the request first makes sure the refresh really started; refreshing()
            // alone could be false because nothing had begun.
            QTRY_VERIFY(m_server.requests.contains(ProgramsPath));
            QTRY_VERIFY(!w.refreshing());
            QCOMPARE(w.model()->rowCount(), 3);
            const QList<TestSeam::Shown> shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown.first().text.startsWith(
                QStringLiteral("Nem sikerült a programok listájának frissítése:\n")));
        }
        // The download succeeds here, but the repeated number 5 makes the import throw.
        m_server.answers[ProgramsPath] = "5|Új|||||\r\n5|Másik|||||\r\n";
        {
            Tfrm_Programok w(f.store);
            w.show();
            QTRY_COMPARE(reported.size(), 1);
            QCOMPARE(w.model()->rowCount(), 3);
            // The report starts with the name of the window in which the error arose.
            QVERIFY(reported.first().startsWith(QStringLiteral("frm_Programok.")));
        }
        SetAppErrorHandler({});
    }

private:
    QTemporaryDir m_dir;
    // Its answers are looked up by path and query; a path without an entry gets a 404.
    TinyHttpServer m_server;
    QString m_base;
};

// Provides the application object that the widgets need. The class is declared in a .cpp file, so
// its moc file has to be included below.
QTEST_MAIN(TestOnline)
#include "test_online.moc"
