// Damaged and random input from a fixed seed, where the program takes input from outside:
// the settings file, the web site's and the book database's answers, SQL scripts. Every
// case ends in a result or a message (a non-zero exit with its reason), never in a crash,
// and what the input was refused for leaves the catalogue as it was. Damaged Paradox
// tables have their own such test beside the import's other tests.
#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/beall.h"
#include "editors/core/isbnsource.h"
#include "online/core/download.h"
#include "online/core/online.h"
#include "store/schema.h"
#include "store/store.h"
#include "tests/common/tinyhttpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

namespace {

// The input with a few random changes: bytes replaced, inserted, dropped, repeated, the
// text cut short, or one of the format's own tokens put in a random place.
QByteArray mutate(QRandomGenerator& random, QByteArray bytes, const QList<QByteArray>& tokens)
{
    // One to six changes, each made on the result of the one before. The draws come from the
    // caller's generator, so a seed gives the same inputs again only while the number and order of
    // draws stay as they are.
    const int changes = 1 + int(random.bounded(6));
    for (int k = 0; k < changes; ++k) {
        // The bound of bounded() is exclusive, so the added one lets the place fall just behind
        // the last byte: ten bytes give 0 to 10. An earlier change may have emptied the text, and
        // then 0 is the one place left.
        const int at = bytes.isEmpty() ? 0 : int(random.bounded(int(bytes.size()) + 1));
        switch (random.bounded(6)) {
        case 0:
            // At the place behind the last byte there is nothing to replace, so this change is
            // passed over, and an input can come out less damaged than the drawn number says.
            if (at < bytes.size())
                bytes[at] = char(random.bounded(256));
            break;
        case 1: {
            QByteArray noise(1 + int(random.bounded(16)), '\0');
            for (char& c : noise)
                c = char(random.bounded(256));
            bytes.insert(at, noise);
            break;
        }
        case 2:
            // Up to 31 bytes go. remove() stops at the end of the text, so a length reaching past
            // it just drops the tail.
            bytes.remove(at, int(random.bounded(32)));
            break;
        case 3:
            // A cut at 0 leaves an empty text, which is a wanted input too; the changes after it
            // then build on nothing.
            bytes.truncate(at);
            break;
        case 4:
            // mid() shortens a piece that would run past the end, so the copy holds 0 to 63 bytes.
            bytes.insert(at, bytes.mid(int(random.bounded(int(bytes.size()) + 1)), int(random.bounded(64))));
            break;
        default:
            // The token list must not be empty, as at() needs a valid index.
            bytes.insert(at, tokens.at(int(random.bounded(int(tokens.size())))));
        }
    }
    return bytes;
}

// SHA-1 of a file's content, used to tell whether a catalogue file changed at all. A file that
// cannot be opened gives an empty array, which equals no real digest, so a catalogue that vanished
// after its first digest shows as a change.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

// A run of tekavo in the given home (XDG_DATA_HOME, so its own settings file) and working
// folder, waited for without blocking this thread's event loop: the test's server answers
// from it.
struct CliRun
{
    int exitCode = -1; // -1: crashed or did not end in time
    QByteArray out, err;
};

// Exit code -1 stays in the result unless the program ended by itself, so the callers' range
// checks on the exit code also catch crashes and runs that hang.
CliRun runTekavo(const QStringList& args, const QString& dataHome, const QString& workFolder)
{
    QProcess p;
    // The child inherits the whole environment with one variable replaced. Qt's test mode holds
    // only inside this process, so the variable is what leads the child to a settings file of its
    // own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workFolder);
    // The spy is connected before the start so that the end of a very short run is not missed. Its
    // wait() runs an event loop, where a blocking wait would leave the child's requests to
    // m_server unanswered until the child gave up.
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
    CliRun r;
    // A program that could not be started sends no finished signal, so it also ends up here after
    // the full minute, with -1.
    if (!finished.wait(60000)) {
        p.kill();
        // The killed child is waited for because a QProcess must not be destroyed while its
        // process still runs.
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // QProcess gives a meaningful exit code only after a normal exit; a crash is turned into -1
    // here.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QString describe(const QByteArray& input, const CliRun& r)
{
    // Percent encoding keeps control characters and broken UTF-8 readable and lets the exact input
    // be rebuilt from the log. All four texts go into one arg() call, which fills the places in a
    // single pass; chained calls would take a "%20" from the encoded input for a place to fill.
    return QStringLiteral("input %1\nexit %2\n%3%4")
        .arg(QString::fromLatin1(input.toPercentEncoding()), QString::number(r.exitCode),
             QString::fromUtf8(r.out), QString::fromUtf8(r.err));
}

// The two names between percent signs are replaced by real folders in settingsFile() before any
// damage is done, so that the undamaged text names an existing catalogue.
const QByteArray GoodSettings =
    "[Database]\r\nPath=%DB%\r\n[Defaults]\r\nFullScreen=0\r\nFontSize=10\r\n"
    "HtmlPath=%HOME%\r\n[VisibleTabs]\r\nTab0=1\r\nTab3=0\r\n"
    "[Web]\r\nBaseUrl=http://127.0.0.1:1\r\nOpenLibraryUrl=http://127.0.0.1:1\r\n";
// The zero byte is built as an array of length one, since a plain literal would end at it and give
// an empty token. The same holds for the zero byte in ListTokens.
const QList<QByteArray> IniTokens = {"[",
                                     "]",
                                     "=",
                                     "\r\n",
                                     "\n",
                                     "\r",
                                     "\xEF\xBB\xBF",
                                     "\xFF\xFE",
                                     QByteArray(1, '\0'),
                                     ";",
                                     "[Database]",
                                     "Path=",
                                     "..",
                                     "/",
                                     "\xC3\xA1",
                                     "\xE1",
                                     "%",
                                     "-99999999999",
                                     "\"",
                                     "'",
                                     "\xF0\x9F\x98\x80"};

// The key holds the number bookLookupAnswers() asks for, 978-963-11-9307-8, without its hyphens.
const QByteArray GoodBook =
    "{\"ISBN:9789631193078\": {\"title\": \"Egri csillagok\", \"subtitle\": \"t\xC3\xB6rt\xC3\xA9nelmi "
    "reg\xC3\xA9ny\", \"authors\": [{\"name\": \"G\xC3\xA1rdonyi G\xC3\xA9za\"}, {\"name\": \"Sz\"}], "
    "\"number_of_pages\": 528, \"publishers\": [{\"name\": \"m\xC3\xB3ra\"}], \"publish_date\": \"March "
    "1998\", \"languages\": [{\"key\": \"/languages/hun\"}], \"subjects\": [{\"name\": \"fiction\"}]}}";
const QByteArray GoodSiteBook =
    "[konyv]\r\ntalalat=1\r\ncim=Egri csillagok\r\nszerzo=G\xC3\xA1rdonyi G\xC3\xA9za\r\n"
    "hossz=528\r\nkiado=M\xC3\xB3ra\r\nkiadas=1998\r\n";
// One list for both kinds of book answers, so the JSON source also gets stray section lines and
// the other one stray brackets. Beside broken syntax it holds well-formed pieces of the wrong
// type, such as authors as an object instead of a list, and numbers out of range: 1e309 is more
// than a double can hold.
const QList<QByteArray> JsonTokens = {"{",
                                      "}",
                                      "[",
                                      "]",
                                      ",",
                                      ":",
                                      "\"",
                                      "\\",
                                      "\\u0000",
                                      "\\ud800",
                                      "null",
                                      "1e309",
                                      "-1",
                                      "99999999999999999999",
                                      "true",
                                      "[[[[[[[[[[",
                                      "{\"a\":",
                                      "\xC3",
                                      "\xF0\x9F\x98\x80",
                                      "\"number_of_pages\": -5",
                                      "\"authors\": {}",
                                      "\"publishers\": \"x\"",
                                      "\"publish_date\": 1998",
                                      "\"ISBN:9789631193078\": []",
                                      "[konyv]\r\n",
                                      "talalat=1\r\n",
                                      "="};

const QByteArray GoodNews = "4|H\xC3\xADr \xC5\x91 \xC5\xB1|Sz\xC3\xB6veg\r\nm\xC3\xA1sodik sor";
// Seven fields to a row, parted by six bars. The third row leaves both address fields empty, so
// empty fields are part of the good case.
const QByteArray GoodPrograms =
    "1|Tov Tekavo|https://example.hu/tekavo|https://example.hu/tekavo.zip|Katal\xC3\xB3gus|I|"
    "Otthoni "
    "k\xC3\xB6nyvt\xC3\xA1r\r\n2|Kassza|ftp://example.hu/kassza|http://example.hu/k.zip|\xC3\x9Czlet|N|"
    "P\xC3\xA9nzt\xC3\xA1rg\xC3\xA9p\r\n3|Inda|||Kert|I|Kerti napl\xC3\xB3\r\n";
// Used for the news and for the programs list. Six bars in a row make a whole row of empty fields,
// and the token starting with 1|x is a complete row that repeats the number of the first good one.
const QList<QByteArray> ListTokens = {"|",
                                      "||||||",
                                      "\r\n",
                                      "\n",
                                      "\r",
                                      "0",
                                      "-1",
                                      "99999999999",
                                      "1|x|||||\r\n",
                                      "'",
                                      "\"",
                                      "\xC3",
                                      QByteArray(1, '\0'),
                                      "%",
                                      ";DROP TABLE programok;--"};

// Pieces of SQL scripts. Reading statements run anywhere; writing ones only inside a
// transaction the script began, and no script ever ends one: nothing a script does may
// stay.
const QStringList ReadingSql = {
    "SELECT count(*) FROM konyv",
    "SELECT az, cim FROM konyv WHERE cim LIKE '%á%' ORDER BY cim",
    "SELECT upper(cim), lower(szerzo) FROM konyv ORDER BY szerzo COLLATE HU",
    "SELECT * FROM tipus",
    "SELECT cim FROM konyv k JOIN tipus t ON t.tipus = k.tipus",
    "PRAGMA integrity_check",
    "SELECT zeroblob(10), x'00ff', 1e308 * 10, -9223372036854775808 - 1",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) SELECT sum(i) FROM n",
    "SELECT :nincs, ?1, @x",
    "VALUES (1, 'ő'), (2, NULL)",
};
// In SQLite a SAVEPOINT outside a transaction opens one, just as BEGIN does. When one of these is
// drawn a second time, a BEGIN fails inside the open transaction while a savepoint nests in it.
const QStringList BeginSql = {"BEGIN", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE", "SAVEPOINT egy"};
// sqlScripts() draws from here only after a begin statement, because outside a transaction an
// insert would be committed on its own and the file's digest would change. A COMMIT, END or
// RELEASE must not be added for the same reason. SQLite refuses the switch to WAL while a
// transaction is open.
const QStringList WritingSql = {
    "INSERT INTO konyv (tipus, cim) VALUES (1, 'Fuzz')",
    "UPDATE konyv SET cim = cim || ' ő' WHERE az % 2 = 0",
    "DELETE FROM konyv WHERE az > 3",
    "CREATE TABLE fuzz_t (x INT)",
    "DROP TABLE tipus",
    "CREATE INDEX fuzz_i ON konyv (cim COLLATE HU)",
    "INSERT INTO tipus SELECT * FROM tipus",
    "SAVEPOINT ketto",
    "PRAGMA journal_mode = WAL",
};
// These may stand outside a transaction, so a statement that could change the catalogue does not
// belong here. Some fail in the parser, some on unknown names, and some on SQLite's default
// limits: two thousand million bytes is above the longest value allowed, and 999999 above the
// highest parameter number.
const QStringList Garbage = {
    "SELEC * FROM konyv",
    "'félbe",
    "/* nyitva",
    "\"",
    ")",
    "SELECT * FROM nincs_ilyen",
    "INSERT INTO",
    "ÁRVÍZTŰRŐ",
    ";;",
    "SELECT 1 FROM konyv WHERE cim = ?999999",
    "ATTACH 'x.db' AS x",
    "SELECT load_extension('libc.so.6')",
    "ROLLBACK TO nincs",
    "SELECT cim COLLATE nincs FROM konyv",
    "SELECT randomblob(2000000000)",
    "SELECT printf('%.*c', 2000000000, 'x')",
};

} // namespace

// The tests share one temporary folder, one server and this process's settings. Each test makes
// its own catalogue or home below the folder and writes the settings it depends on, and those
// using the server remove their answer at the end, so that no test leans on what another left.
class TestFuzz : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The tests put the body to send into its answers under the request's path and query. It lives
    // on the test's thread, so it needs a running event loop to reply.
    TinyHttpServer m_server;

    // A fresh catalogue with a few items, settled (the first opening's own changes made).
    QString newCatalogue(const QString& name)
    {
        // The store is a local, gone by the time the path is returned, so the runs of the program
        // that follow find no connection of this process on the file.
        const QString db = m_dir.filePath(name);
        Store::createCatalogue(db);
        Store s;
        s.open(db);
        // Four rows, a number settingsFile() counts on. They hold a missing author, an item not on
        // the shelf and accented letters, and the conditions in WritingSql hit some of them: az >
        // 3 takes row 4, az % 2 = 0 takes rows 2 and 4.
        s.exec(QStringLiteral(
            "INSERT INTO konyv (az, tipus, szerzo, cim, polcon, sorszam) VALUES "
            "(1, 1, 'Gárdonyi', 'Egri csillagok', 1, 1), (2, 1, 'Jókai', 'Az arany ember', 1, 2), "
            "(3, 2, NULL, 'Árvíztűrő', 0, 3), (4, 3, 'Kodály', 'Háry', 1, 4)"));
        return db;
    }

private slots:
    void initTestCase()
    {
        // From here on Qt hands out its test folders as standard paths, so it comes before the
        // services are set up and the user's own settings are left alone.
        QStandardPaths::setTestModeEnabled(true);
        InitBasicServices(m_dir.filePath(QStringLiteral("prog")), m_dir.filePath(QStringLiteral("common")));
        // Opening a file for writing creates no missing folder, so the folder has to be there
        // before the tests write settings.
        QDir().mkpath(SettingsFolder);
    }

    // Damaged settings files are read into sound values (font size 8 to 11, an existing
    // database folder or the default one), read back the same once written, and `tekavo`
    // started with them answers or says why not, leaving the catalogue as it was.
    void settingsFile()
    {
        const QString db = newCatalogue(QStringLiteral("beall"));
        // replace() works in place, so a copy is filled in and the constant keeps its marks.
        const QByteArray good = QByteArray(GoodSettings)
                                    .replace("%DB%", db.toLocal8Bit())
                                    .replace("%HOME%", m_dir.path().toLocal8Bit());
        // Both loops below draw from this one generator, so the runs of the program get other
        // damage than the 400 direct reads, and changing the first loop's count changes the inputs
        // of the second.
        QRandomGenerator random(1111);
        for (int round = 0; round < 400; ++round) {
            // Round 0 takes the undamaged text, so a check that even good settings fail shows at
            // once.
            const QByteArray bytes = round == 0 ? good : mutate(random, good, IniTokens);
            QFile f(SettingsFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            // Closed before the read, so that the bytes have left QFile's buffer and
            // LoadSettings() sees the whole text.
            f.close();
            // A new object every round, so that a sound value left from the round before cannot
            // pass for one read from this text.
            TBeall b;
            QStringList errors;
            LoadSettings(b, [&](const QString& e) { errors << e; });
            const QString where = QString::fromLatin1(bytes.toPercentEncoding());
            QVERIFY2(b.FontSize >= 8 && b.FontSize <= 11, qPrintable(where));
            QVERIFY2(b.DatabasePath == DefaultDatabaseFolder() || QFileInfo(b.DatabasePath).isDir(),
                     qPrintable(where));
            QVERIFY2(QFileInfo(b.HtmlPath).isDir() || b.HtmlPath == DefaultHtmlFolder(), qPrintable(where));
            for (const QString& e : std::as_const(errors))
                QVERIFY2(!e.isEmpty(), qPrintable(where));
            // What is read is written back as read.
            IniFile first;
            // The two written forms are compared, not the form and the raw bytes, since parsing
            // damaged text may tidy it. Once tidied, another pass must change nothing.
            first.parse(bytes);
            IniFile second;
            second.parse(first.serialize());
            QVERIFY2(second.serialize() == first.serialize(), qPrintable(where));
            // The default "-" keeps a missing key apart from one that is there but empty.
            for (const QString& section : first.sections())
                QCOMPARE(second.readString(section, QStringLiteral("Path"), QStringLiteral("-")),
                         first.readString(section, QStringLiteral("Path"), QStringLiteral("-")));
        }

        // The command line without --db takes the catalogue the settings name.
        const QString home = m_dir.filePath(QStringLiteral("beallhome"));
        const QString work = m_dir.filePath(QStringLiteral("beallmunka"));
        QDir().mkpath(home + QStringLiteral("/Tov_Tekavo"));
        QDir().mkpath(work);
        const QString catalogueFile = QDir(db).filePath(catalogueFileName());
        const QByteArray before = fileDigest(catalogueFile);
        int answered = 0;
        for (int round = 0; round < 25; ++round) {
            const QByteArray bytes = round == 0 ? good : mutate(random, good, IniTokens);
            QFile f(home + QStringLiteral("/Tov_Tekavo/Tov_Tekavo.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            // No --db is given, so the catalogue comes from the settings file just written.
            const CliRun r = runTekavo({"sql", "SELECT count(*) FROM konyv"}, home, work);
            QVERIFY2(r.exitCode >= 0 && r.exitCode <= 2, qPrintable(describe(bytes, r)));
            // Damaged settings may lead to another place or to none, so a success with some other
            // output is accepted as well. Only the header line and the count 4 prove that the
            // test's own catalogue was read.
            if (r.exitCode != 0)
                QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(describe(bytes, r)));
            else if (r.out == "count(*)\n4\n")
                ++answered;
            QVERIFY2(fileDigest(catalogueFile) == before, qPrintable(describe(bytes, r)));
        }
        // Without this the loop would also pass if each run were refused; the undamaged round 0
        // should give at least one answer.
        QVERIFY(answered > 0);
        // The last damaged text must not become the settings the later tests of this process start
        // from.
        QFile::remove(SettingsFile);
    }

    // Damaged answers of the book databases: a lookup ends soon in a book, "not found" or
    // no answer; through `tekavo isbn` in a result or a message.
    void bookLookupAnswers_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("good");
        QTest::newRow("Open Library")
            << "openlibrary" << QByteArray("/api/books?bibkeys=ISBN:9789631193078&format=json&jscmd=data")
            << GoodBook;
        QTest::newRow("the maker's site")
            << "site" << QByteArray("/qz.php?isbn=9789631193078") << GoodSiteBook;
    }
    void bookLookupAnswers()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, good);
        const QString base = m_server.base();
        // LookupIsbn() is given only the number, so the source and the address reach it through
        // the settings. Both addresses lead to the test's server, so neither source asks a public
        // service.
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), source);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), base);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"), base);
        QRandomGenerator random(source == QLatin1String("site") ? 2222 : 3333);
        int found = 0;
        for (int round = 0; round < 150; ++round) {
            const QByteArray answer = round == 0 ? good : mutate(random, good, JsonTokens);
            m_server.answers[path] = answer;
            QElapsedTimer t;
            t.start();
            const std::optional<IsbnAnswer> a = LookupIsbn(QStringLiteral("978-963-11-9307-8"));
            QVERIFY2(t.elapsed() < 5000, answer.toPercentEncoding().constData());
            // No value at all and a value with found unset are both accepted ends of a lookup;
            // only a found book has its values checked.
            if (a && a->found) {
                ++found;
                for (const IsbnAnswer::Value& v : a->values)
                    QVERIFY2(!v.column.isEmpty(), answer.toPercentEncoding().constData());
            }
        }
        QVERIFY(found > 0);

        // The source is part of the name, so the two data rows do not share a home and its
        // settings file.
        const QString home = m_dir.filePath(QStringLiteral("isbnhome_") + source);
        QDir().mkpath(home + QStringLiteral("/Tov_Tekavo"));
        QFile ini(home + QStringLiteral("/Tov_Tekavo/Tov_Tekavo.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            ("[Web]\r\nBaseUrl=" + base + "\r\nOpenLibraryUrl=" + base + "\r\nIsbnSource=" + source + "\r\n")
                .toUtf8());
        ini.close();
        for (int round = 0; round < 12; ++round) {
            const QByteArray answer = mutate(random, good, JsonTokens);
            m_server.answers[path] = answer;
            // The folder named by --db is never made here, so the lookup runs with no catalogue
            // behind it.
            const CliRun r =
                runTekavo({"--db", home + QStringLiteral("/nincs"), "isbn", "978-963-11-9307-8"}, home, home);
            QVERIFY2(r.exitCode >= 0 && r.exitCode <= 2, qPrintable(describe(answer, r)));
            // Exit 1 covers two ends: the plain "not found" line on the standard output, or a
            // failure, which must give its reason on the error output. Exit 2 leaves just the
            // second.
            if (r.exitCode == 1)
                QVERIFY2(r.out == "Nincs találat.\n" || !r.err.trimmed().isEmpty(),
                         qPrintable(describe(answer, r)));
            if (r.exitCode == 2)
                QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(describe(answer, r)));
        }
        m_server.answers.remove(path);
    }

    // Damaged news answers, downloaded and read as the news window does: news with a
    // positive number, or none.
    void newsAnswers()
    {
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_server.base());
        const QByteArray path = "/hirfolyam.php?prg=6&hir=3";
        const QString file = m_dir.filePath(QStringLiteral("hir.txt"));
        QRandomGenerator random(4444);
        int news = 0;
        for (int round = 0; round < 200; ++round) {
            const QByteArray answer = round == 0 ? GoodNews : mutate(random, GoodNews, ListTokens);
            m_server.answers[path] = answer;
            QString error;
            // The download has to succeed whatever the body holds, even when it was cut to
            // nothing: damage is for ParseNews() to judge. Every round writes to the same file, so
            // a download must replace the whole of the one before.
            QVERIFY2(DownloadFileWait(NewsRequestUrl(3), file, error, false), qPrintable(error));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const std::optional<NewsItem> item = ParseNews(f.readAll());
            if (item) {
                // With the token -1 put in front, the good text starts with -14, which must not
                // come back as a news number.
                QVERIFY2(item->number > 0, answer.toPercentEncoding().constData());
                ++news;
            }
        }
        QVERIFY(news > 0);
        m_server.answers.remove(path);
    }

    // Damaged programs lists through `tekavo programs --refresh`: the list is taken whole,
    // or refused with a message and the old one kept.
    void programsListAnswers()
    {
        const QString db = newCatalogue(QStringLiteral("programok"));
        const QString home = m_dir.filePath(QStringLiteral("proghome"));
        QDir().mkpath(home + QStringLiteral("/Tov_Tekavo"));
        QFile ini(home + QStringLiteral("/Tov_Tekavo/Tov_Tekavo.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(("[Web]\r\nBaseUrl=" + m_server.base() + "\r\n").toUtf8());
        ini.close();
        const QByteArray path = "/eszkozok/programok.php";
        // Without --refresh the program shows the list it has stored. Each call is a new process,
        // so what it prints was really kept and not just held in memory.
        const auto listed = [&] { return runTekavo({"--db", db, "programs"}, home, home); };
        m_server.answers[path] = GoodPrograms;
        // A good list has to be in place first, or there would be no old one for a refusal to
        // keep.
        QCOMPARE(runTekavo({"--db", db, "programs", "--refresh"}, home, home).exitCode, 0);
        QRandomGenerator random(5555);
        int refused = 0;
        for (int round = 0; round < 20; ++round) {
            // Asked for anew in each round, because a damaged list that was accepted becomes the
            // old list of the next round.
            const CliRun before = listed();
            QCOMPARE(before.exitCode, 0);
            const QByteArray answer = mutate(random, GoodPrograms, ListTokens);
            m_server.answers[path] = answer;
            const CliRun r = runTekavo({"--db", db, "programs", "--refresh"}, home, home);
            QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(describe(answer, r)));
            if (r.exitCode == 1) {
                ++refused;
                QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(describe(answer, r)));
                QCOMPARE(listed().out, before.out);
            }
        }
        qInfo("%d of 20 lists refused", refused);
        m_server.answers.remove(path);
    }

    // Random scripts of reading statements, garbage and writes inside transactions the
    // script never ends: `tekavo sql` answers or says why not, and afterwards the catalogue
    // file is exactly as before, with no journal left (no transaction stayed open).
    void sqlScripts()
    {
        const QString db = newCatalogue(QStringLiteral("sql"));
        const QString file = QDir(db).filePath(catalogueFileName());
        const QString journal = file + QStringLiteral("-journal");
        const QString work = m_dir.filePath(QStringLiteral("sqlmunka"));
        QDir().mkpath(work);
        // One harmless run before the digest is taken, so that whatever the program itself writes
        // on opening the catalogue is already part of it.
        const CliRun settle = runTekavo({"--db", db, "sql", "SELECT 1"}, work, work);
        QCOMPARE(settle.exitCode, 0);
        const QByteArray before = fileDigest(file);
        QRandomGenerator random(6666);
        int failed = 0;
        for (int round = 0; round < 60; ++round) {
            QStringList statements;
            bool inTransaction = false;
            const int count = 1 + int(random.bounded(6));
            for (int k = 0; k < count; ++k) {
                // Kind 3, a write, can be drawn only once a begin statement is in the script. The
                // flag is never taken back, as nothing in the lists ends a transaction.
                const int kind = int(random.bounded(inTransaction ? 4 : 3));
                if (kind == 0)
                    statements << ReadingSql.at(int(random.bounded(int(ReadingSql.size()))));
                else if (kind == 1) {
                    QByteArray g = Garbage.at(int(random.bounded(int(Garbage.size())))).toUtf8();
                    // Half of these are a reading statement with random damage in place of the
                    // ready-made garbage.
                    if (random.bounded(2))
                        g = mutate(random,
                                   ReadingSql.at(int(random.bounded(int(ReadingSql.size())))).toUtf8(),
                                   {"'", "\"", "(", ")", "/*", "--", "\xC3", "?", ":", "\\"});
                    // Text that cannot pass as an argument stops at its first zero byte.
                    statements << QString::fromUtf8(g.left(g.indexOf('\0') < 0 ? g.size() : g.indexOf('\0')));
                } else if (kind == 2) {
                    statements << BeginSql.at(int(random.bounded(int(BeginSql.size()))));
                    inTransaction = true;
                } else
                    statements << WritingSql.at(int(random.bounded(int(WritingSql.size()))));
            }
            // As the pieces form one text, an unclosed quote or comment in one of them runs on
            // into the statements after it.
            const QString script = statements.join(QStringLiteral(";\n"));
            const CliRun r = runTekavo({"--db", db, "sql", script}, work, work);
            const QString where = QStringLiteral("script:\n%1\nexit %2\n%3")
                                      .arg(script)
                                      .arg(r.exitCode)
                                      .arg(QString::fromUtf8(r.err));
            QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(where));
            if (r.exitCode == 1) {
                ++failed;
                QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(where));
            }
            // SQLite keeps its rollback journal beside the database while a write transaction is
            // open. After the end it is deleted or, in other journal modes, left empty, so both
            // are accepted.
            QVERIFY2(!QFileInfo(journal).exists() || QFileInfo(journal).size() == 0, qPrintable(where));
            QVERIFY2(fileDigest(file) == before, qPrintable(where));
        }
        qInfo("%d of 60 scripts refused", failed);
        QVERIFY(failed > 0);
    }
};

// Runs on QCoreApplication, so no display is needed, yet there is an event loop for the server and
// the process signals.
QTEST_GUILESS_MAIN(TestFuzz)
#include "test_fuzz.moc"
