// Book data by ISBN from Open Library or the maker's site, and `tekavo isbn`, against a
// small HTTP server on 127.0.0.1.
#include "base/basicservices.h"
#include "editors/core/isbnsource.h"
#include "store/helpers.h"

#include "online/core/download.h"
#include "tests/common/tinyhttpserver.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace tekavo;

namespace {

// JSON written with single quotes, for readable cases.
QByteArray json(const char* text)
{
    // Every apostrophe is replaced, so {'a': 'b'} becomes {"a": "b"}; a text value therefore
    // cannot hold an apostrophe of its own. Line breaks written as \n stay in the result as
    // ordinary JSON white space.
    return QByteArray(text).replace('\'', '"');
}

// The full book shared by the parser, lookup and command cases. It carries a second publisher and
// a second subject, and lower-case names, so that the expected values show what is picked and what
// is capitalised. Changing a field here means changing the expectations of all three tests.
const QByteArray EgriCsillagok =
    json("{'ISBN:9789631193078': {\n"
         "    'url': 'https://openlibrary.org/books/OL1M/Egri_csillagok', 'key': '/books/OL1M',\n"
         "    'title': 'Egri csillagok', 'subtitle': 'történelmi regény',\n"
         "    'authors': [{'url': 'https://openlibrary.org/authors/OL1A', 'name': 'Gárdonyi Géza'},\n"
         "                {'url': 'https://openlibrary.org/authors/OL2A', 'name': 'Szabó Éva'}],\n"
         "    'number_of_pages': 528, 'publishers': [{'name': 'móra könyvkiadó'}, {'name': 'Második'}],\n"
         "    'publish_date': 'March 1998', 'languages': [{'key': '/languages/hun'}],\n"
         "    'subjects': [{'name': 'hungarian fiction', 'url': 'x'}, {'name': 'History'}]}}");

// Flattens an answer to "column=text" entries in the answer's own order, so that one QCOMPARE
// checks the columns, their texts and their order together.
QStringList texts(const IsbnAnswer& a)
{
    QStringList got;
    for (const IsbnAnswer::Value& v : a.values)
        got << v.column + QLatin1Char('=') + v.text;
    return got;
}

} // namespace

// The tests share one server and one settings folder. What a test writes to the settings file or
// to the server's answers is thrown away by init before the next row, so no row may rely on an
// earlier one.
class TestIsbnSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order matters: test mode is switched on before any standard path is asked for, and the
    // server has to be listening before its port can be put into m_base.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        InitBasicServices(m_dir.filePath(QStringLiteral("prog")), m_dir.filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        // No port number is given, so a free one is taken; that is why the port is read back for
        // m_base instead of being written into the tests.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        SetDownloadTimeout(2000);
    }

    // Runs before each data row. Without the settings file the defaults apply, which the first two
    // checks of sourceSetting need, and an empty request list lets lookup compare the whole list
    // with a single path.
    void init()
    {
        QFile::remove(SettingsFile);
        m_server.requests.clear();
        m_server.answers.clear();
    }

    void openLibraryAnswer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("values"); // column=text in order; empty: not found
        // Worked example: 'March 1998' gives the year 1998, '/languages/hun' gives Magyar, and
        // title and subtitle are joined with " : ". Both authors are kept, joined with a comma,
        // but just the first publisher and the first subject are used.
        QTest::newRow("several authors, subtitle, month and year")
            << EgriCsillagok
            << QStringList{"szerzo=Gárdonyi Géza, Szabó Éva",
                           "cim=Egri csillagok : történelmi regény",
                           "hossz=528",
                           "kiado_nev=Móra Könyvkiadó",
                           "prgtipus_nev=Magyar",
                           "kiadas=1998",
                           "mufaj_nev=Hungarian Fiction"};
        // Missing fields still get their entry, with an empty text, except the year, which becomes
        // 0. The title keeps its own capitals, unlike publisher and subject, whose words are
        // capitalised.
        QTest::newRow("no publisher, no subjects, no pages, no date")
            << (json("{'ISBN:0451526538': {'title': 'The adventures of Tom Sawyer',\n"
                     "                             'authors': [{'name': 'Mark Twain'}]}}"))
            << QStringList{"szerzo=Mark Twain",
                           "cim=The adventures of Tom Sawyer",
                           "hossz=",
                           "kiado_nev=",
                           "prgtipus_nev=",
                           "kiadas=0",
                           "mufaj_nev="};
        // The number of pages comes as text here and is accepted like a number; '2003-05-01'
        // yields 2003. The key under which the book stands ends in X, so it cannot be taken for a
        // number.
        QTest::newRow("ISO date, English by key, ten-character ISBN")
            << (json("{'ISBN:080442957X': {'title': 'A', 'publish_date': '2003-05-01',\n"
                     "                             'publishers': [{'name': 'ABC books'}], 'languages': "
                     "[{'key': '/languages/eng'}],\n"
                     "                             'number_of_pages': '312'}}"))
            << QStringList{
                   "szerzo=",     "cim=A",     "hossz=312", "kiado_nev=ABC Books", "prgtipus_nev=Angol",
                   "kiadas=2003", "mufaj_nev="};
        // '[n.d.]' has no digits to take a year from, so the year is 0 and the book still counts
        // as found.
        QTest::newRow("a date without a year")
            << (json("{'ISBN:1': {'title': 'B', 'publish_date': '[n.d.]'}}"))
            << QStringList{
                   "szerzo=", "cim=B", "hossz=", "kiado_nev=", "prgtipus_nev=", "kiadas=0", "mufaj_nev="};
        // Open Library's JSON is UTF-8 through and through: letters that are not Hungarian
        // arrive as they were, capitalised like any other.
        QTest::newRow("letters beyond the Hungarian ones")
            << (json("{'ISBN:1': {'title': 'Thérèse Desqueyroux', 'authors': [{'name': 'François Mauriac'}, "
                     "{'name': 'Stanisław Lem'}], 'publishers': [{'name': 'éditions ñandú'}], "
                     "'subjects': [{'name': 'ça ira'}]}}"))
            << QStringList{"szerzo=François Mauriac, Stanisław Lem",
                           "cim=Thérèse Desqueyroux",
                           "hossz=",
                           "kiado_nev=Éditions Ñandú",
                           "prgtipus_nev=",
                           "kiadas=0",
                           "mufaj_nev=Ça Ira"};
        // A number of pages is a whole number from 1 to 100000; anything else counts as missing.
        const auto pages = [](const char* value, const char* stored) {
            // The JSON is put together as text, so value can be a bare number such as 12.5 or a
            // quoted one such as '1e308', whose apostrophes json() turns into double quotes. The
            // temporary behind constData() lives until json() has returned its copy.
            return std::pair{
                json(
                    (QByteArray("{'ISBN:1': {'title': 'P', 'number_of_pages': ") + value + "}}").constData()),
                QStringList{"szerzo=", "cim=P", QStringLiteral("hossz=") + QLatin1String(stored),
                            "kiado_nev=", "prgtipus_nev=", "kiadas=0", "mufaj_nev="}};
        };
        // The rows sit on both sides of each limit: 1 and 100000 are stored, 0 and 100001 are not.
        // 12.5 is dropped, not rounded, and 1e308 fits no integer type, so it must be refused
        // before it is converted to one.
        for (const auto& [name, value, stored] :
             {std::tuple{"pages 1e308", "1e308", ""}, std::tuple{"pages -1e308", "-1e308", ""},
              std::tuple{"pages 1e308 as text", "'1e308'", ""}, std::tuple{"pages 0", "0", ""},
              std::tuple{"pages negative", "-12", ""}, std::tuple{"pages a fraction", "12.5", ""},
              std::tuple{"pages in words", "'sok'", ""}, std::tuple{"pages 100000", "100000", "100000"},
              std::tuple{"pages 100001", "100001", ""}, std::tuple{"pages 1", "1", "1"}}) {
            const auto [answer, expected] = pages(value, stored);
            QTest::newRow(name) << answer << expected;
        }
        // A valid but empty object means that the ISBN is unknown. The rows after it are answers
        // of the wrong form, and the parser reports them in the same way: not found, with no
        // values.
        QTest::newRow("unknown ISBN") << QByteArray("{}") << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>") << QStringList{};
        // The first 120 bytes end inside the key "title", so the text is no complete JSON, and
        // nothing may be taken from the part that did arrive.
        QTest::newRow("cut off JSON") << EgriCsillagok.left(120) << QStringList{};
        QTest::newRow("an array") << QByteArray("[{\"title\": \"C\"}]") << QStringList{};
        QTest::newRow("a book that is no object") << (json("{'ISBN:1': 'Egri csillagok'}")) << QStringList{};
    }
    void openLibraryAnswer()
    {
        // The local variable has the name of the helper json() and hides it in this function; the
        // helper can be called in the data function but not here.
        QFETCH(QByteArray, json);
        QFETCH(QStringList, values);
        const IsbnAnswer a = ParseIsbnSourceAnswer(IsbnSource::OpenLibrary, json);
        // An empty expected list stands for "not found", so found and the values are checked
        // against the same column and cannot disagree unnoticed.
        QCOMPARE(a.found, !values.isEmpty());
        QCOMPARE(texts(a), values);
    }

    void requestUrl_data()
    {
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("url");
        // The fixed end of each request address; only the ISBN before it differs between the rows.
        const QString tail = QStringLiteral("&format=json&jscmd=data");
        QTest::newRow("hyphens dropped") << "978-963-11-9307-8"
                                         << "http://ol/api/books?bibkeys=ISBN:9789631193078" + tail;
        // The small x at the end is sent as a capital: "0-8044-2957-x" becomes 080442957X.
        QTest::newRow("check X of a ten-character ISBN kept")
            << "0-8044-2957-x"
            << "http://ol/api/books?bibkeys=ISBN:080442957X" + tail;
        // From "1&x=2#3" the digits 1, 2 and 3 remain. If & or # went through, they would end the
        // ISBN and begin another parameter or a fragment of the address.
        QTest::newRow("nothing but the ISBN goes out") << "1&x=2#3"
                                                       << "http://ol/api/books?bibkeys=ISBN:123" + tail;
    }
    void requestUrl()
    {
        QFETCH(QString, isbn);
        QTEST(OpenLibraryRequestUrl(QStringLiteral("http://ol"), isbn), "url");
    }

    // Starts without a settings file, so the first two checks see the defaults. "Site" is
    // recognised although lookup writes it in small letters, and an unknown word such as "valami"
    // falls back to Open Library instead of keeping the earlier choice.
    void sourceSetting()
    {
        QCOMPARE(ConfiguredIsbnSource(), IsbnSource::OpenLibrary);
        QCOMPARE(OpenLibraryBaseAddress(), QStringLiteral("https://openlibrary.org"));
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), QStringLiteral("Site"));
        QCOMPARE(ConfiguredIsbnSource(), IsbnSource::Site);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), QStringLiteral("valami"));
        QCOMPARE(ConfiguredIsbnSource(), IsbnSource::OpenLibrary);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"), QStringLiteral("http://h:1//"));
        QCOMPARE(IsbnLookupUrl(IsbnSource::OpenLibrary, QStringLiteral("1")),
                 QStringLiteral("http://h:1/api/books?bibkeys=ISBN:1&format=json&jscmd=data"));
    }

    // Found, not found and no answer, from each source, waiting and in the background;
    // the answer file is gone afterwards.
    void lookup_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer"); // empty: the server answers 404
        QTest::addColumn<int>("outcome");       // 0 found, 1 not found, 2 no answer
        // The server finds its answer by path and query together, so these must match the request
        // byte for byte. The row with the too large answer pads a valid book with 1100 * 1024 =
        // 1126400 blanks; blanks after the object are legal JSON, so its size alone is the reason
        // for outcome 2.
        const QByteArray ol = "/api/books?bibkeys=ISBN:9789631193078&format=json&jscmd=data";
        const QByteArray site = "/qz.php?isbn=9789631193078";
        QTest::newRow("openlibrary found") << "openlibrary" << ol << EgriCsillagok << 0;
        QTest::newRow("openlibrary unknown") << "openlibrary" << ol << QByteArray("{}") << 1;
        QTest::newRow("openlibrary server error") << "openlibrary" << ol << QByteArray() << 2;
        // A book's data is a few KB: an answer beyond a MB is not read, and gives no answer.
        QTest::newRow("openlibrary answer too large")
            << "openlibrary" << ol << EgriCsillagok + QByteArray(1100 * 1024, ' ') << 2;
        // The maker's site answers with ini text, where talalat tells whether a book was found.
        // Just the title is sent, so the other columns have to cope with being absent.
        QTest::newRow("site found") << "site" << site
                                    << QByteArray("[konyv]\r\ntalalat=1\r\ncim=Egri csillagok\r\n") << 0;
        QTest::newRow("site not found") << "site" << site << QByteArray("[konyv]\r\ntalalat=0\r\n") << 1;
        QTest::newRow("site server error") << "site" << site << QByteArray() << 2;
    }
    void lookup()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(int, outcome);
        // Both addresses point at the test server, so the IsbnSource setting alone decides which
        // path is asked. The slash added to the Open Library address must vanish, or the request
        // would begin with "//api" and find no answer.
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), source);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_base);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"), m_base + QLatin1Char('/'));
        if (!answer.isEmpty())
            m_server.answers[path] = answer;
        // Serves the waiting and the background lookup alike. Index 1 is the title, after the
        // author; 14 characters are the length of "Egri csillagok", which cuts off the subtitle
        // that Open Library adds and the site does not. A failed check leaves the lambda, not the
        // test function.
        auto check = [&](const std::optional<IsbnAnswer>& a) {
            QCOMPARE(a.has_value(), outcome != 2);
            if (a) {
                QCOMPARE(a->found, outcome == 0);
                if (a->found)
                    QCOMPARE(a->values.value(1).text.left(14), QStringLiteral("Egri csillagok"));
            }
            QVERIFY(!QFile::exists(IsbnAnswerFile()));
        };
        // The leftover claims that a book was found. If it were read, the rows with outcome 1 or 2
        // would come back with "Régi". It is closed before the lookup, so that its text has really
        // reached the disk.
        QFile stale(IsbnAnswerFile());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("[konyv]\r\ntalalat=1\r\ncim=Régi\r\n"); // an earlier lookup's answer is not read
        stale.close();
        // The server answers from this thread's event loop, so the waiting call must let events
        // run while it waits.
        check(LookupIsbn(QStringLiteral("978-963-11-9307-8")));
        // Checked before the second lookup starts, which adds a request of its own to the list.
        QCOMPARE(m_server.requests, QList<QByteArray>{path});

        QObject context;
        // Two levels: the outer optional is empty until the callback has run, the inner one is
        // empty when the lookup ended without an answer. A single level could not tell "not yet"
        // from "no answer".
        std::optional<std::optional<IsbnAnswer>> got;
        StartIsbnLookup(QStringLiteral("978-963-11-9307-8"), &context,
                        [&](const std::optional<IsbnAnswer>& a) { got = a; });
        QTRY_VERIFY(got.has_value());
        check(*got);
    }

    // A window closed while its lookup runs gets no answer, and nothing breaks.
    void backgroundLookupOutlivedByItsContext()
    {
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"), m_base);
        m_server.answers["/api/books?bibkeys=ISBN:1&format=json&jscmd=data"] = EgriCsillagok;
        bool called = false;
        {
            // The context dies at the end of this block, before the event loop has run again, so
            // the answer cannot arrive while it is alive. The flag is declared outside the block,
            // so a callback that did run would still have a valid variable to set.
            QObject context;
            StartIsbnLookup(QStringLiteral("1"), &context,
                            [&](const std::optional<IsbnAnswer>&) { called = true; });
        }
        // The request reaching the server shows that the lookup went on without its context. The
        // 200 ms after it give the answer time to come in; checking at once would prove nothing.
        QTRY_COMPARE(m_server.requests.size(), 1);
        QTest::qWait(200);
        QVERIFY(!called);
        QVERIFY(!QFile::exists(IsbnAnswerFile()));
    }

    // `tekavo isbn`: what the book editor would fill in, and the exit status.
    void command_data()
    {
        // The expected output has a line per column, in the order of the parser's answer. Exit
        // code 0 means found and 2 no answer; 1 covers both "not found" and an answer that cannot
        // be used.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("answer"); // empty: no server there
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("found") << "openlibrary" << EgriCsillagok << 0
                               << QByteArray("szerzo=Gárdonyi Géza, Szabó Éva\n"
                                             "cim=Egri csillagok : történelmi regény\n"
                                             "hossz=528\nkiado_nev=Móra Könyvkiadó\nprgtipus_nev=Magyar\n"
                                             "kiadas=1998\nmufaj_nev=Hungarian Fiction\n");
        QTest::newRow("not found") << "openlibrary" << QByteArray("{}") << 1
                                   << QByteArray("Nincs találat.\n");
        QTest::newRow("no answer") << "openlibrary" << QByteArray() << 2 << QByteArray();
        // "abc kiadó" is capitalised like a publisher from Open Library, and a missing year is
        // printed as 0, so the lines have the same form whichever source was asked.
        QTest::newRow("site, missing keys empty, year 0")
            << "site" << QByteArray("[konyv]\r\ntalalat=1\r\ncim=Egri csillagok\r\nkiado=abc kiadó\r\n") << 0
            << QByteArray("szerzo=\ncim=Egri csillagok\nhossz=\nkiado_nev=Abc Kiadó\nprgtipus_nev=\n"
                          "kiadas=0\nmufaj_nev=\n");
        // The columns before the year are already printed when "kétezer" turns out to be no
        // number; the output ends there, without the lines for kiadas and mufaj_nev.
        QTest::newRow("site, a year that is no number") << "site"
                                                        << QByteArray("[konyv]\r\ntalalat=1\r\ncim=C\r\n"
                                                                      "kiadas=kétezer\r\n")
                                                        << 1
                                                        << QByteArray("szerzo=\ncim=C\nhossz=\nkiado_nev=\n"
                                                                      "prgtipus_nev=\n");
    }
    void command()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        // The command's own settings file, in its XDG data home.
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral("share/Tov_Tekavo")));
        QString base = m_base;
        // Listening and closing again yields a port number that was free a moment ago, so the
        // connection is refused and the command gets no answer at all, rather than a 404.
        QTcpServer closed; // a port where nobody answers
        if (answer.isEmpty()) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
        }
        // The child looks below XDG_DATA_HOME, which is set to the "share" folder further down;
        // the file has to be written and closed before the child starts.
        QFile ini(home.filePath(QStringLiteral("share/Tov_Tekavo/Tov_Tekavo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            ("[Web]\r\nBaseUrl=" + base + "\r\nOpenLibraryUrl=" + base + "\r\nIsbnSource=" + source + "\r\n")
                .toUtf8());
        ini.close();
        // The same answer is laid out under both paths, so the row's source setting decides which
        // one is fetched. In the row without an answer the address points to the closed port, and
        // these entries are not asked for.
        m_server.answers["/api/books?bibkeys=ISBN:9789631193078&format=json&jscmd=data"] = answer;
        m_server.answers["/qz.php?isbn=9789631193078"] = answer;

        // The real program is run. The folder it gets with --db is not created here, so the isbn
        // command has to work without a catalogue.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        p.setProcessEnvironment(env);
        // Set up before the start, so the end of the process cannot be missed.
        QSignalSpy finished(&p, &QProcess::finished);
        // The server answers from this event loop: wait without blocking it.
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                {QStringLiteral("--db"), home.filePath(QStringLiteral("nincs")), QStringLiteral("isbn"),
                 QStringLiteral("978-963-11-9307-8")});
        QVERIFY(finished.wait(20000));
        // Read before the exit code is compared, so that a wrong code is reported with the child's
        // own message. The text must be empty for exit code 0 and for a plain "Nincs találat.",
        // and present for code 2 and for the year that is no number.
        const QByteArray err = p.readAllStandardError();
        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == exitCode, err.constData());
        QCOMPARE(p.readAllStandardOutput(), output);
        // A message on standard error when no answer came or the answer could not be used.
        QCOMPARE(!err.isEmpty(), exitCode == 2 || (exitCode == 1 && output != "Nincs találat.\n"));
    }

private:
    // m_dir holds the settings folder for the whole run. m_base is set once in initTestCase; the
    // server's lists are what init empties between rows.
    QTemporaryDir m_dir;
    TinyHttpServer m_server;
    QString m_base;
};

// No window is needed here, but the program still needs an application object for the event loop,
// in which the server and the background lookups work.
QTEST_GUILESS_MAIN(TestIsbnSource)
#include "test_isbnsource.moc"
