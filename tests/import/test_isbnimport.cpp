// Books from a list of ISBNs: the checks of the list, the lookup of many books against a
// local server, the covers, and "tekavo import-isbn"; the two import windows.
#include "catalogue/core/cataloguelocation.h"
#include "base/basicservices.h"
#include "import/core/isbnimport.h"
#include "import/gui/tfrm_import.h"
#include "import/gui/tfrm_isbnimport.h"
#include "store/storeerror.h"
#include "tests/common/testcatalogue.h"
#include "tests/common/tinyhttpserver.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tekavo;

namespace {

// A valid ISBN-13 made of a running number.
QString isbnOf(int n)
{
    // The number is padded to six digits, so prefix and number give the twelve digits the check
    // digit is worked out from. This holds for n from 0 to 999999. A larger n would make the
    // string longer, while the loop below still reads only twelve digits.
    QString s = QStringLiteral("978963%1").arg(n, 6, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += s.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns a 10 into 0. For n = 1 the digits 978963000001 weigh 83, so the
    // check digit is 7; for n = 0 they weigh 80, and 10 - 0 must become 0, not two digits.
    return s + QString::number((10 - sum % 10) % 10);
}

// Builds one book entry in the shape the lookup answers use. Callers file it under the key "ISBN:"
// plus the number, since an answer is an object keyed that way.
QJsonObject book(const QString& title, const QString& author)
{
    return QJsonObject{{"title", title},
                       {"authors", QJsonArray{QJsonObject{{"name", author}}}},
                       {"publishers", QJsonArray{QJsonObject{{"name", "Móra"}}}},
                       {"publish_date", "1998"},
                       {"number_of_pages", 123}};
}

// The length is given because the bytes are raw data, not text: 4 from the escapes and 22 from the
// words. The space after the last escape also ends it, as a hex escape takes in every hex digit
// that follows.
const QByteArray Jpeg("\xFF\xD8\xFF\xE0 not much of a picture", 26);

} // namespace

// Qt Test runs the private slots one by one, in the order they are declared. Each test builds its
// own server and catalogue where it needs them, so the tests share only the home folder and the
// TestSeam state.
class TestIsbnImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode turns the standard paths away from the user's own folders. It is set before
        // the services start, so that no path is asked for earlier.
        QStandardPaths::setTestModeEnabled(true);
        InitBasicServices(m_home.filePath(QStringLiteral("prog")), m_home.filePath(QStringLiteral("common")));
    }

    // Reset both before and after each test function, and for each data row, so messages recorded
    // by one test cannot be taken for those of the next.
    void init() { TestSeam::reset(); }
    void cleanup() { TestSeam::reset(); }

    // The import window: the first rows under the fields they go to, the dry run's summary,
    // a field changed with its drop-down, then the import on the first new item.
    void importWindow()
    {
        TestCatalogue c;
        c.addItem(1, 1, QStringLiteral("Régi"));
        const QString path = c.dir.filePath(QStringLiteral("be.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Cím;Szerző;Megjegyzés\r\nŐsz;Ady;x\r\nTél;Petőfi;y\r\nNyár;;z\r\n").toUtf8());
        // Closing writes out the buffered text; the window opens the same path on its own and must
        // find the whole file.
        f.close();
        Tfrm_Import w(c.store, 1);
        w.setFile(path);
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("grdElonezet"));
        QCOMPARE(grid->rowCount(), 4); // the fields' row and three rows of the file
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Ősz"));
        auto* box = w.findChild<QComboBox*>(QStringLiteral("cbMezo0"));
        // The drop-down's data holds the field's key, not its caption, so this compares with "cim"
        // and not with the heading in the file.
        QCOMPARE(box->currentData().toString(), QStringLiteral("cim"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("cbMezo2"))->currentIndex(), 0); // unknown: left out
        auto* summary = w.findChild<QPlainTextEdit*>(QStringLiteral("memOsszegzes"));
        // The third row has no author and still counts as an item that can be added.
        QVERIFY(summary->toPlainText().contains(QStringLiteral("Felvehető tételek: 3")));
        QVERIFY(summary->toPlainText().contains(QStringLiteral("Ismeretlen oszlop: „Megjegyzés”")));
        // Two columns for one field cannot go in.
        w.findChild<QComboBox*>(QStringLiteral("cbMezo1"))->setCurrentIndex(box->currentIndex());
        // Setting the index is enough to run the check again: the summary and the button are read
        // straight after, with no wait.
        QVERIFY(summary->toPlainText().contains(QStringLiteral("ugyanazt a mezőt")));
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("btnImport"))->isEnabled());
        // Looked up by the field's key, so the test does not depend on the order of the
        // drop-down's entries.
        auto* author = w.findChild<QComboBox*>(QStringLiteral("cbMezo1"));
        author->setCurrentIndex(author->findData(QStringLiteral("szerzo")));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("btnImport"))->isEnabled());
        QCOMPARE(c.count(QStringLiteral("konyv")), 1); // the dry runs wrote nothing
        w.findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(c.count(QStringLiteral("konyv")), 4);
        // The catalogue began with item 1, so the first of the three new ones is 2.
        QCOMPARE(w.firstNewItem(), 2);
        QVERIFY(TestSeam::takeShown().last().text.contains(QStringLiteral("Felvett tételek: 3")));
    }

    // The ISBN window: scanned ISBNs are looked up as they come; "Felvesz" adds the found books.
    void isbnWindow()
    {
        TinyHttpServer server;
        // Answers are stored under the full request path with its query, so the text must match
        // exactly. Each key here names a single ISBN, as the two are entered one after the other
        // and looked up apart.
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(1).toUtf8() + "&format=json&jscmd=data"] =
            QJsonDocument(QJsonObject{{QStringLiteral("ISBN:") + isbnOf(1), book("Talált", "Író")}}).toJson();
        // An empty object is a valid answer that lacks the key asked for; this is what makes a
        // book "not found" and not a failed lookup.
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(2).toUtf8() + "&format=json&jscmd=data"] = "{}";
        server.answers["/b/isbn/" + isbnOf(1).toUtf8() + "-L.jpg?default=false"] = Jpeg;
        TestCatalogue c;
        // Stored as a hyphenated ISBN-10, while the list below has the same book as ISBN-13. The
        // match can only come from comparing them in a common form.
        c.store.exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, sorszam, isbn) VALUES (1, 1, 1, '0-306-40615-2')"));
        Tfrm_IsbnImport w(c.store);
        // The queue is set up before anything is typed, because a finished line starts its lookup
        // at once.
        w.queue().openLibraryBase = server.base();
        w.queue().coversBase = server.base();
        w.queue().source = IsbnSource::OpenLibrary;
        w.queue().covers = true;
        auto* box = w.findChild<QPlainTextEdit*>(QStringLiteral("memIsbn"));
        auto* list = w.findChild<QTableWidget*>(QStringLiteral("grdIsbn"));
        QTest::keyClicks(box, isbnOf(1));
        QTest::keyClick(box, Qt::Key_Return);
        box->insertPlainText(QStringLiteral("978-0-306-40615-7\n12345\n") + isbnOf(2) + QStringLiteral("\n"));
        // One row for each line entered, refused ones too, in the order of entry: row 0 is the
        // typed ISBN, row 1 the book already there, row 2 the bad one, row 3 the unknown one.
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral("már a katalógusban"));
        QVERIFY(list->item(2, 1)->text().startsWith(QStringLiteral("hibás ISBN")));
        // The list checks above need no network and are there at once. These two depend on the
        // server's answers, so they are polled while the event loop runs.
        QTRY_COMPARE(list->item(0, 1)->text(), QStringLiteral("megtalálva, borítóval"));
        QTRY_COMPARE(list->item(3, 1)->text(), QStringLiteral("nem található"));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("Talált"));
        w.findChild<QPushButton*>(QStringLiteral("btnFelvesz"))->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The book that was there plus the one found; the refused, known and unknown lines add
        // nothing. The single row in megj below belongs to the new book's cover.
        QCOMPARE(c.count(QStringLiteral("konyv")), 2);
        QCOMPARE(c.count(QStringLiteral("megj")), 1);
        QCOMPARE(w.firstNewItem(), 2);
    }

    void isbnsChecked_data()
    {
        // Qt Test pairs this function with isbnsChecked by its name and runs that test once for
        // each row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("isbn"); // empty: refused
        // Weighted 10 down to 1, these digits sum to 132, which is 12 times 11, so the last digit
        // is right. With a final 3, as in a later row, the sum is 133 and the number is refused.
        QTest::newRow("ISBN-10") << "0-306-40615-2"
                                 << "0306406152";
        // The X stands for 10 as check digit: the other nine digits give 199, and 209 is 19 times
        // 11. The small x is expected back as a capital.
        QTest::newRow("ISBN-10 with X") << "0-8044-2957-x"
                                        << "080442957X";
        QTest::newRow("ISBN-13") << "978-0-306-40615-7"
                                 << "9780306406157";
        QTest::newRow("spaces") << " 978 0 306 40615 7 "
                                << "9780306406157";
        QTest::newRow("ISBN-13, bad check digit") << "978-0-306-40615-8"
                                                  << "";
        QTest::newRow("ISBN-10, bad check digit") << "0-306-40615-3"
                                                  << "";
        QTest::newRow("X inside") << "0-30X-40615-2"
                                  << "";
        QTest::newRow("too short") << "12345"
                                   << "";
        QTest::newRow("a letter") << "978-0-306-4061a-7"
                                  << "";
    }
    void isbnsChecked()
    {
        QFETCH(QString, text);
        QFETCH(QString, isbn);
        const IsbnCheck c = CheckIsbn(text);
        QCOMPARE(c.isbn, isbn);
        // Exactly one of the two is filled: an accepted number has no error, and a refused one has
        // an error and an empty ISBN.
        QCOMPARE(c.error.isEmpty(), !isbn.isEmpty());
    }

    void isbn10And13Alike()
    {
        // The old check digit 2 cannot be kept: with 978 in front, the digits 978030640615 weigh
        // 93, so the new one is 7.
        QCOMPARE(Isbn13(QStringLiteral("0306406152")), QStringLiteral("9780306406157"));
        QCOMPARE(Isbn13(QStringLiteral("9780306406157")), QStringLiteral("9780306406157"));
        const QList<IsbnListLine> l = ReadIsbnList(QStringLiteral("0-306-40615-2\r\n\r\n  \nhibás\n"));
        QCOMPARE(l.size(), 2);
        QCOMPARE(l.at(0).line, 1);
        QCOMPARE(l.at(1).line, 4);
        QVERIFY(!l.at(1).error.isEmpty());
    }

    // Many books: 50 to a request, one request at a time, the program named; books found,
    // one missing, covers fetched (a 404 is no cover).
    void batchLookup()
    {
        TinyHttpServer server;
        QStringList isbns;
        QJsonObject first, second;
        // Book 7 is asked for but left out of the answer, so the first object holds 49 books and
        // the second 10.
        for (int i = 0; i < 60; ++i) {
            isbns << isbnOf(i);
            if (i == 7)
                continue; // Open Library does not know it
            (i < 50 ? first : second)
                .insert(QStringLiteral("ISBN:") + isbnOf(i),
                        book(QStringLiteral("Cím %1").arg(i), QStringLiteral("Író Ő")));
        }
        // The keys are joined in list order and matched as one string, so this also pins down the
        // order of the ISBNs in a request.
        auto url = [](const QStringList& part) {
            QStringList keys;
            for (const QString& i : part)
                keys << QStringLiteral("ISBN:") + i;
            return ("/api/books?bibkeys=" + keys.join(QLatin1Char(',')) + "&format=json&jscmd=data").toUtf8();
        };
        server.answers[url(isbns.mid(0, 50))] = QJsonDocument(first).toJson();
        server.answers[url(isbns.mid(50))] = QJsonDocument(second).toJson();
        server.answers["/b/isbn/" + isbnOf(0).toUtf8() + "-L.jpg?default=false"] = Jpeg;
        IsbnLookupQueue queue;
        queue.openLibraryBase = server.base();
        queue.coversBase = server.base() + QStringLiteral("/");
        queue.source = IsbnSource::OpenLibrary;
        queue.covers = true;
        // Held answers keep the first request open, which gives a second one the chance to show up
        // too early.
        server.hold = true;
        // The spies must be connected before the lookup starts, as they record only the signals
        // sent after that.
        QSignalSpy results(&queue, &IsbnLookupQueue::resultReady);
        QSignalSpy idle(&queue, &IsbnLookupQueue::idle);
        queue.lookup(isbns);
        QTRY_COMPARE(server.requests.size(), 1);
        QTest::qWait(100);
        QCOMPARE(server.requests.size(), 1); // the second waits for the first answer
        QVERIFY(server.heads.first().contains("User-Agent: Tov_Tekavo/"));
        server.release();
        // wait() sees only a signal that comes while it waits; the count covers one that had
        // already arrived.
        QVERIFY(idle.wait(10000) || idle.size() == 1);
        QCOMPARE(results.size(), 60);
        int found = 0;
        for (const QList<QVariant>& r : std::as_const(results)) {
            const IsbnLookupResult res = r.at(0).value<IsbnLookupResult>();
            // Any book that is not found must be number 7, so one lost from either batch fails
            // here under its own ISBN.
            if (res.status == IsbnLookupResult::Status::Found)
                ++found;
            else
                QCOMPARE(res.isbn, isbnOf(7));
        }
        QCOMPARE(found, 59);
        // The missing book gets no cover request, which is why it is 59 and not 60.
        QCOMPARE(server.requests.size(), 2 + 59); // two lookups, then a cover for every found book
    }

    // An answer that cannot be read and one that does not come in time: no answer for
    // their books, the rest go on.
    void brokenAnswers()
    {
        TinyHttpServer server;
        // The JSON breaks off inside a key, so it arrives in time but cannot be parsed.
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(1).toUtf8() + "&format=json&jscmd=data"] =
            "{\"ISBN:";
        // This request gets no reply at all, so only the queue's time limit ends it.
        server.silent.insert("/api/books?bibkeys=ISBN:" + isbnOf(2).toUtf8() + "&format=json&jscmd=data");
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(3).toUtf8() + "&format=json&jscmd=data"] =
            QJsonDocument(QJsonObject{{QStringLiteral("ISBN:") + isbnOf(3), book("C", "A")}}).toJson();
        IsbnLookupQueue queue;
        queue.openLibraryBase = server.base();
        queue.coversBase = server.base();
        queue.source = IsbnSource::OpenLibrary;
        queue.timeoutMs = 500;
        IsbnLookupAll all;
        // One ISBN to a call keeps each fault to its own book. The same queue serves all three
        // calls, so the last one also shows that it still works after a bad answer and a timeout.
        for (int i = 1; i <= 3; ++i)
            all.results += LookupIsbnsWait({isbnOf(i)}, queue).results;
        QCOMPARE(all.results.size(), 3);
        QCOMPARE(all.results.at(0).status, IsbnLookupResult::Status::NoAnswer);
        QVERIFY(all.results.at(0).error.contains(QStringLiteral("nem olvasható")));
        QCOMPARE(all.results.at(1).status, IsbnLookupResult::Status::NoAnswer);
        QCOMPARE(all.results.at(2).status, IsbnLookupResult::Status::Found);
        // The values are in a fixed order with the author first, so index 1 is the title.
        QCOMPARE(all.results.at(2).answer.values.value(1).text, QStringLiteral("C"));
    }

    // A slow answer that still comes in time is taken.
    void slowAnswer()
    {
        TinyHttpServer server;
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(4).toUtf8() + "&format=json&jscmd=data"] =
            QJsonDocument(QJsonObject{{QStringLiteral("ISBN:") + isbnOf(4), book("Lassú", "A")}}).toJson();
        server.hold = true;
        // The timer is started before the blocking call and fires during it, so that call has to
        // keep the event loop running. The queue's time limit is left at its default, which must
        // be longer than these 700 ms.
        QTimer::singleShot(700, &server, [&server] { server.release(); });
        IsbnLookupQueue queue;
        queue.openLibraryBase = server.base();
        queue.source = IsbnSource::OpenLibrary;
        queue.covers = false;
        const IsbnLookupAll all = LookupIsbnsWait({isbnOf(4)}, queue);
        QCOMPARE(all.results.size(), 1);
        QCOMPARE(all.results.at(0).status, IsbnLookupResult::Status::Found);
    }

    // Found books go in as new books with their covers; a dry run leaves nothing, files neither.
    void booksWritten()
    {
        TestCatalogue c;
        IsbnAnswer a;
        a.found = true;
        a.values = {
            {"szerzo", "Író Ő"},        {"cim", "Egy"},     {"hossz", "123"},       {"kiado_nev", "Móra"},
            {"prgtipus_nev", "magyar"}, {"kiadas", "1998"}, {"mufaj_nev", "Regény"}};
        // The first book has a cover and the second none, which is why the counts below differ:
        // two items, one cover.
        const QList<IsbnBook> books{{QStringLiteral("978-963-000001-x"), a, Jpeg},
                                    {QStringLiteral("963"), a, {}}};
        const IsbnImportSummary dry = ImportIsbnBooks(c.store, books, true);
        QCOMPARE(dry.newItems.size(), 2);
        QCOMPARE(dry.covers, 1);
        QCOMPARE(c.count(QStringLiteral("konyv")), 0);
        // Either state will do: the cover folder may be missing or may be there with nothing in
        // it.
        QVERIFY(!QDir(QDir(LocalCatalogueFolder(c.store)).filePath(QStringLiteral("Borito"))).exists() ||
                QDir(QDir(LocalCatalogueFolder(c.store)).filePath(QStringLiteral("Borito"))).isEmpty());

        const IsbnImportSummary s = ImportIsbnBooks(c.store, books, false);
        QVERIFY(s.written);
        QCOMPARE(c.count(QStringLiteral("konyv")), 2);
        Statement q(
            c.store,
            QStringLiteral("SELECT isbn, szerzo, cim, kiadas, kiado_nev, tipus FROM konyv ORDER BY az"));
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toString(), QStringLiteral("978-963-000001-x"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Író Ő"));
        QCOMPARE(q.value(3).toInt(), 1998);
        QCOMPARE(q.value(4).toString(), QStringLiteral("Móra"));
        QCOMPARE(q.value(5).toInt(), 1);
        // The cover file is named after the new item's number, so it can only be worked out once
        // the import has given one.
        const QString cover =
            QDir(LocalCatalogueFolder(c.store)).filePath(QStringLiteral("Borito/%1.jpg").arg(s.newItems.first()));
        QFile f(cover);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Jpeg);
        Statement m(c.store, QStringLiteral("SELECT konyv, doknev, doknev_rovid FROM megj"));
        QVERIFY(m.step());
        QCOMPARE(m.value(0).toInt(), s.newItems.first());
        QCOMPARE(m.value(1).toString(), QDir::toNativeSeparators(cover));
        QCOMPARE(m.value(2).toString(), QStringLiteral("Borító"));
        // The second book came without a cover, so it must have no row here.
        QVERIFY(!m.step());
        QCOMPARE(StoredBookIsbns(c.store).size(), 0); // "978-963-000001-x" is no right ISBN
    }

    // "tekavo import-isbn": bad lines named, books there already skipped, missing ones
    // listed, the found ones written with their covers.
    void commandLine()
    {
        TinyHttpServer server;
        QTemporaryDir home;
        TestCatalogue c;
        c.store.exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, sorszam, isbn) VALUES (1, 1, 1, '0-306-40615-2')"));
        // Opening a file for writing does not create its folders, so the path is made first.
        QDir().mkpath(home.filePath(QStringLiteral("share/Tov_Tekavo")));
        QFile ini(home.filePath(QStringLiteral("share/Tov_Tekavo/Tov_Tekavo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The program runs as a process of its own and its queue cannot be set from here, so the
        // server goes in through the settings file. BaseUrl points to a local port where nothing
        // is expected to listen.
        ini.write(("[Web]\r\nBaseUrl=http://127.0.0.1:1\r\nOpenLibraryUrl=" + server.base() +
                   "\r\nCoversUrl=" + server.base() + "\r\n")
                      .toUtf8());
        ini.close();
        // One request for both books, in list order. The known book, the bad line and the second
        // copy of the first ISBN must all be gone by then, or the key would not match.
        server.answers["/api/books?bibkeys=ISBN:" + isbnOf(1).toUtf8() + ",ISBN:" + isbnOf(2).toUtf8() +
                       "&format=json&jscmd=data"] =
            QJsonDocument(QJsonObject{{QStringLiteral("ISBN:") + isbnOf(1), book("Talált", "Író")}}).toJson();
        server.answers["/b/isbn/" + isbnOf(1).toUtf8() + "-L.jpg?default=false"] = Jpeg;
        const QString list = home.filePath(QStringLiteral("lista.txt"));
        QFile l(list);
        QVERIFY(l.open(QIODevice::WriteOnly));
        l.write((isbnOf(1) + "\r\n978-0-306-40615-7\r\n12345\r\n" + isbnOf(2) + "\r\n" + isbnOf(1) + "\r\n")
                    .toUtf8());
        l.close();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On Linux this variable sets the user's data folder, so the program reads the settings
        // written above and not the user's own.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        p.setProcessEnvironment(env);
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                {QStringLiteral("--db"), c.location, QStringLiteral("import-isbn"), list});
        // The test server lives in this process and needs its event loop to answer the program.
        // The spy's wait keeps that loop running, whereas QProcess::waitForFinished would block it
        // and leave the lookup without an answer.
        QVERIFY(finished.wait(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
        QVERIFY(out.contains(QStringLiteral("Hibás ISBN (3. sor): 12345")));
        QVERIFY(out.contains(QStringLiteral("Már a katalógusban: 978-0-306-40615-7 (az=1)")));
        QVERIFY(out.contains(QStringLiteral("Nem található, kézzel kell felvenni: ") + isbnOf(2)));
        QVERIFY(out.contains(QStringLiteral("Felvett könyvek: 1 (borítóval: 1)")));
        // The repeated ISBN is added once: one book from before and one new.
        QCOMPARE(c.count(QStringLiteral("konyv")), 2);
        QCOMPARE(c.count(QStringLiteral("megj")), 1);
        QCOMPARE(server.requests.size(), 2); // one lookup for both books, one cover
    }

private:
    // Kept as a member so the folder lasts for the whole run; QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir m_home;
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestIsbnImport)
#include "test_isbnimport.moc"
