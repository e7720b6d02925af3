// The search box and the views' orders answered from memory: they must give exactly
// the rows and the order of the plain statements, SQLite's LIKE and ORDER BY included.
#include "catalogue/core/searchindex.h"
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/helpers.h"
#include "store/rowreader.h"
#include "store/schema.h"
#include "store/store.h"
#include "tests/common/testbackend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace tekavo;

namespace {

// The matcher and upperUtf8() work on UTF-8 bytes while the tests hold their texts as QString, so
// likeAgreesWithSqlite() passes its texts and patterns through here first.
std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A catalogue of random items whose texts repeat a lot, so that orders have many ties.
// On a run against the server (testOnServer) the same items are copied into a database of
// the test's server, each text cut to its field's width there (a server keeps widths),
// and the store is open on that; `location` is the folder or the address.
struct Catalogue
{
    // Declared before the store, so it is destroyed after it: members go in reverse order, and the
    // folder is removed only once the Store object is gone.
    QTemporaryDir dir;
    Store store;
    QString location;

    // The seed fixes the generator's whole sequence, so a failing case comes back on the next run.
    // Changing the number or the order of the rng() calls below changes all the rows that follow.
    explicit Catalogue(int items, unsigned seed)
    {
        Store::createCatalogue(dir.path());
        store.open(dir.path());
        // In the order of parameters ?3 to ?13 of the INSERT below, because the width of parameter
        // f is looked up under textFields[f - 3]: f = 3 is szerzo, f = 13 is tartalom. A column
        // moved in one list has to be moved in the other.
        static const char* const textFields[] = {"szerzo",       "cim",    "targykor_nev", "mufaj_nev",
                                                 "kiado_nev",    "prgtipus_nev", "prgkod", "minoseg_nev",
                                                 "hossz",        "isbn",   "tartalom"};
        std::mt19937 rng(seed);
        // Few parts for many rows, so values repeat. Among them are the LIKE wildcards as plain
        // characters (a_b, 50%), pairs that differ only in case, an empty text beside the NULLs
        // bound below, a surrogate pair, and digits that sort otherwise as texts (12 before 9).
        // The literal with \x1F is split because the d after it would be read as one more hex
        // digit of the escape.
        const QStringList parts = {"kov", "Kovács", "ács", "Éva", "éva", "O'Brien", "tükör", "TÜKÖR", "cs",
                                   "zs", "Ödön", "ő", "ű", "a_b", "50%", "Film", "könyv", "", "dal", "Zsolt",
                                   "Cukor", "csiga", "Ádám", "adam", "12", "9", "A😀B", "ß", "Ωmega", "z",
                                   " x", "Z",
                                   // The texts' own separator inside a value, and a value too long
                                   // for a first field's length byte.
                                   QStringLiteral("c\x1F"
                                                  "d"),
                                   QString(300, QLatin1Char('h')) + "vég"};
        auto pick = [&] { return parts[int(rng() % parts.size())]; };
        // One transaction around all the rows: without it SQLite commits each INSERT by itself,
        // which is very slow for the 20000 items of the largest test.
        store.exec(QStringLiteral("BEGIN"));
        for (int az = 1; az <= items; ++az) {
            Statement s(store,
                        QStringLiteral(
                            "INSERT INTO konyv (az, tipus, szerzo, cim, targykor_nev, mufaj_nev, kiado_nev, "
                            "prgtipus_nev, prgkod, minoseg_nev, hossz, isbn, tartalom, sorszam, kotetszam, "
                            "polcon) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,1)"));
            s.bind(1, az);
            // Gives kinds 1 to 10. The views join tipus with an inner JOIN, so items of kind 10
            // drop out of view 0, and the rows answered from memory have to leave them out as
            // well.
            s.bind(2, 1 + int(rng() % 10)); // type 10 has no tipus row
            for (int f = 3; f <= 13; ++f) {
                // Half of the values are one part, half are two with a space between. As a part
                // can be empty, some texts begin or end with a space, or are a space alone.
                QString v = (rng() % 2) ? pick() : pick() + QLatin1Char(' ') + pick();
                if (testOnServer())
                    v = v.left(schemaTable(QStringLiteral("konyv"))
                                   ->field(QString::fromLatin1(textFields[f - 3]))
                                   ->size);
                // About one value in seven is NULL, which is not the same as the empty part: LIKE
                // over NULL is never true, not even for '%', and NULLs sort ahead of every text.
                s.bind(f, (rng() % 7) ? QVariant(v) : QVariant());
            }
            // Only 60 different numbers and NULL, so with 600 items about nine share each number
            // and the order among them is left to the second sort key.
            s.bind(14, (rng() % 9) ? QVariant(int(rng() % 60)) : QVariant());
            s.bind(15, (rng() % 5) ? QVariant(int(rng() % 4)) : QVariant());
            s.step();
        }
        store.exec(QStringLiteral("COMMIT"));
        location = dir.path();
        if (testOnServer()) {
            // The folder's store is closed before the copy is made, then the same Store object is
            // opened on the copy. From here on `location` names what is open, which is what the
            // tests hand to preload().
            store.close();
            location = serverCopyOf(dir.path());
            store.open(location);
        }
    }
};

// The reference the other answers are measured against: the keys in the order in which the shown
// statement itself returns its rows. It must stay free of Query and SearchIndex, or a mistake
// there would show up on both sides and go unseen.
QList<qint64> plainKeys(Store& store, const views::ViewQuery& view)
{
    // The statement as the program shows it, run as it is, without any of the query's shortcuts.
    QString sql = translateSql(view.text()).trimmed();
    // Works only because the text was trimmed first: a line end after the semicolon would
    // otherwise hide it.
    if (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    Statement s(store, sql);
    // Looked up by name because its place differs: view 0 selects it first, while the item views
    // get it somewhere within konyv.*.
    int az = -1;
    for (int i = 0; i < s.columnCount(); ++i)
        if (s.columnName(i) == QLatin1String("az"))
            az = i;
    QList<qint64> out;
    while (s.step())
        out << s.int64(az);
    return out;
}

// The same keys as plainKeys(), but read through the Query by row number, in the way its rows are
// shown. The query has to be open.
QList<qint64> shownKeys(const Query& q)
{
    const int col = q.fieldIndex(QStringLiteral("az"));
    QList<qint64> out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, col).toLongLong();
    return out;
}

// View 0 spans all kinds and has its own column list; the others show one kind each. The type must
// be the one the ViewQuery is made with, and the tests call this before applySearch() and
// applySort().
void setUp(Query& q, int type)
{
    if (type == 0)
        views::setUpSearchQuery(q);
    else
        views::setUpItemQuery(q);
}

} // namespace

// Each slot that needs a catalogue builds its own in a temporary folder, so the UPDATEs of one
// test cannot reach another and the slots can be run singly.
class TestViewSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In test mode QStandardPaths gives separate locations, so nothing here reads or writes the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test finds this by the _data suffix and runs likeSemantics() once per row. The texts and
    // words are given in upper case already, and the word carries no outer wildcards:
    // likeContains() has to find it anywhere in the text.
    void likeSemantics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("match");
        QTest::newRow("substring") << "EGRI CSILLAGOK"
                                   << "CSILL" << true;
        QTest::newRow("underscore one char") << "KOVÁCS"
                                             << "KOV_CS" << true;
        QTest::newRow("underscore needs a char") << "KOVCS"
                                                 << "KOV_CS" << false;
        QTest::newRow("underscore takes a surrogate pair") << "A😀B"
                                                           << "A_B" << true;
        QTest::newRow("percent inside") << "KOVÁCS JÁNOS"
                                        << "KOV%JÁN" << true;
        // KOV is found at position 6, and nothing after it holds JÁN, which stands only at the
        // start; the parts around a % must come in the order of the pattern.
        QTest::newRow("percent order") << "JÁNOS KOVÁCS"
                                       << "KOV%JÁN" << false;
        QTest::newRow("absent") << "TÜKÖR"
                                << "TÜKÖRÖK" << false;
        // A matcher that retries every position for every % would try some 50 million ways to
        // place the six As among sixty before finding that there is no Z. The time limit in
        // likeSemantics() is what catches that.
        QTest::newRow("exponential before") << QString(60, QLatin1Char('A')) << "%A%A%A%A%A%A%Z" << false;
    }
    void likeSemantics()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, match);
        QElapsedTimer t;
        t.start();
        QCOMPARE(SearchIndex::likeContains(text, word), match);
        QVERIFY(t.elapsed() < 50);
    }

    // The matcher and the upper-casing against SQLite's LIKE over the store's UPPER, on
    // generated texts and patterns, hostile ones among them.
    void likeAgreesWithSqlite()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store store;
        store.open(dir.path());
        // Chosen for upper-casing that is not one character for one: ß becomes SS, ﬁ becomes FI,
        // and ı shrinks from two bytes to one. The text compared can thus be longer or shorter
        // than the text given, and a _ has to count characters after the change, not bytes.
        const QStringList alphabet = {"A", "a", "Á", "á", "B",      "b",   "_", "%",      "😀", "ß",
                                      "ő", "Ő", "ű", "x", " ",      "1",   "İ", "ı",      "ﬁ", "ǅ",
                                      "ÿ", "Ω", "z", "Z", "\u0301", "e",   "ΐ", "\u0345", "ŉ", "ǰ",
                                      "ς", "ǆ", "ﬀ", "ẞ", "ǈ",      "ꭓ", "Ꭰ"};
        std::mt19937 rng(7);
        // Lengths run from 0 to maxLen inclusive, so empty texts and patterns occur. With `wild`
        // off, half of the % and _ drawn are replaced by A; the rest stay, as wildcard characters
        // in a stored text are ordinary ones.
        auto random = [&](int maxLen, bool wild) {
            QString s;
            const int n = int(rng() % unsigned(maxLen + 1));
            for (int i = 0; i < n; ++i) {
                QString c = alphabet[int(rng() % alphabet.size())];
                if (!wild && (c == QLatin1String("%") || c == QLatin1String("_")) && rng() % 2)
                    c = QStringLiteral("A");
                s += c;
            }
            return s;
        };
        // Fixed cases for the ends of text and pattern and for second tries. ABCBC with %B_ is
        // one: the B at position 1 leaves CBC, too long for a single _, so the matcher must go on
        // to the B at position 3. AAAB with %AAB likewise fails at position 0 and fits at 1.
        QList<QPair<QString, QString>> cases = {
            {QString(60, QLatin1Char('A')), QStringLiteral("%A%A%A%A%A%A%Z")},
            {QString(60, QLatin1Char('A')), QStringLiteral("%A%A%A%A%A%A%A%A%Z%")},
            {QString(60, QLatin1Char('A')) + QLatin1Char('Z'), QStringLiteral("%A%A%A%A%A%A%Z")},
            {QStringLiteral("A😀B"), QStringLiteral("A_B")},
            {QStringLiteral("A😀B"), QStringLiteral("%A_B%")},
            {QStringLiteral("A😀😀B"), QStringLiteral("%A_B%")},
            {QStringLiteral("AB"), QStringLiteral("%A_B%")},
            {QStringLiteral("abc"), QStringLiteral("%")},
            {QString(), QStringLiteral("%")},
            {QString(), QStringLiteral("%%")},
            {QString(), QStringLiteral("_")},
            {QString(), QString()},
            {QStringLiteral("x"), QString()},
            {QStringLiteral("ABC"), QStringLiteral("_%")},
            {QStringLiteral("ABC"), QStringLiteral("%_")},
            {QStringLiteral("ABC"), QStringLiteral("%C_")},
            {QStringLiteral("ABC"), QStringLiteral("_B_")},
            {QStringLiteral("ABC"), QStringLiteral("A%")},
            {QStringLiteral("ABC"), QStringLiteral("%BC")},
            {QStringLiteral("ABCBC"), QStringLiteral("%B_")},
            {QStringLiteral("AAAB"), QStringLiteral("%AAB")},
            {QStringLiteral("kovács"), QStringLiteral("%KOV_CS%")},
            {QStringLiteral("straße"), QStringLiteral("%SS%")},
            {QStringLiteral("ﬁx"), QStringLiteral("%FI%")},
            {QStringLiteral("abcdefghijklmnopqrstuvwxyz`{|}~@[^_ 0123456789"), QStringLiteral("%XYZ`{%")},
            {QStringLiteral("Kovács Éva és a hétszínű szivárvány: ABCdefgh"), QStringLiteral("%SZIVÁRVÁNY%")},
        };
        for (int i = 0; i < 4000; ++i)
            cases.append({random(10, false), random(6, true)});
        // The shape the views' conditions have, a word between two % signs. The word may still
        // hold wildcards of its own.
        for (int i = 0; i < 500; ++i)
            cases.append({random(10, false), QLatin1Char('%') + random(3, false) + QLatin1Char('%')});
        // Only the text is upper-cased; the pattern goes in as it is. SQLite's LIKE ignores case
        // for ASCII letters alone, so a pattern a matches A, but á does not match Á. LikePattern
        // has to give the same answer in both cases.
        Statement q(store, QStringLiteral("SELECT UPPER(?1), UPPER(?1) LIKE ?2"));
        for (const auto& [text, pattern] : cases) {
            // SQLite takes no new values for a statement that has been stepped until it is reset.
            q.reset();
            q.bind(1, text);
            q.bind(2, pattern);
            QVERIFY(q.step());
            std::string upper;
            const std::string t = utf8(text);
            upperUtf8(t, upper);
            QCOMPARE(QString::fromStdString(upper), q.value(0).toString());
            // The table of short characters against ICU on the whole text (a character
            // from U+0800 on sends the whole text through ICU; U+0800 itself has no case).
            std::string whole;
            upperUtf8(t + "\xE0\xA0\x80", whole);
            // The character added above takes three bytes in UTF-8, and they are cut off the end
            // again before the comparison.
            QCOMPARE(QString::fromStdString(upper),
                     QString::fromStdString(whole.substr(0, whole.size() - 3)));
            QElapsedTimer timer;
            timer.start();
            // The pattern is built within the timed part, so the limit covers preparing it as well
            // as matching.
            const bool mine = LikePattern(utf8(pattern)).matches(upper);
            QVERIFY2(mine == (q.int64(1) != 0), qPrintable(text + QStringLiteral(" LIKE ") + pattern));
            QVERIFY(timer.elapsed() < 20);
        }
    }

    // Not a test of its own: Qt Test runs only slots without parameters. Each search is set up
    // twice, with the index and with nullptr, and both are held against plainKeys(). A failing
    // QCOMPARE returns from this function only, so callers look at currentTestFailed() afterwards.
    void sameRowsEitherWay(Catalogue& c, SearchIndex& index)
    {
        // Words parted by spaces, commas and semicolons, blanks that give no condition, a word no
        // item holds, wildcards alone, and the \x1F character on its own and inside a word. "hhv"
        // and "hvég" match at the far end of the 300-letter value, so a text cut short in memory
        // would lose those rows.
        const QStringList texts = {"kov", "KOV éva", "tükör, cs", "o'brien", "a_b", "50%", "film", "zs;ő ű",
                                   "nincsilyen", "  ", "kov  éva dal cs zs a b c", "könyv", "a😀b", "%", "_",
                                   "Z%", "%_%", QStringLiteral("\x1F"),
                                   QStringLiteral("c\x1F"
                                                  "d hvég"),
                                   "hhv",
                                   // Letters alone, answered by the rows' letter bits.
                                   "á", "9", "ö ű", "É z"};
        for (int type : {0, 1, 3}) {
            for (const QString& text : texts) {
                for (const char* sort : {"szerzo", "cim", "sorszam"}) {
                    // View 0 does not select sorszam, so there is nothing to sort by.
                    if (type == 0 && QLatin1String(sort) == QLatin1String("sorszam"))
                        continue;
                    Query fast(&c.store), plain(&c.store);
                    views::ViewQuery fastView(type), plainView(type);
                    setUp(fast, type);
                    setUp(plain, type);
                    views::applySearch(fast, fastView, text, &index);
                    views::applySearch(plain, plainView, text, nullptr);
                    views::applySort(fast, fastView, QString::fromLatin1(sort));
                    views::applySort(plain, plainView, QString::fromLatin1(sort));
                    // The index may change how the rows are found but not the statement shown to
                    // the user, nor the SQL text the query reports.
                    QCOMPARE(fastView.text(), plainView.text()); // the text is the same either way
                    QCOMPARE(fast.sqlText(), plain.sqlText());
                    fast.open();
                    plain.open();
                    // Both queries are compared with the reference and not with each other, so a
                    // failure tells which of the two paths went wrong.
                    QCOMPARE(shownKeys(fast), plainKeys(c.store, plainView));
                    QCOMPARE(shownKeys(plain), plainKeys(c.store, plainView));
                }
            }
        }
    }

    // Random items and random words: the rows and their order agree with the plain statement.
    void sameRowsAsThePlainCondition()
    {
        Catalogue c(600, 11);
        SearchIndex index(c.store);
        index.preload(c.location);
        // preload() returns before the reading is done. Without this wait the searches could run
        // before the texts are in memory, and the comparison would say little about them.
        QVERIFY(index.waitUntilReady(20000));
        sameRowsEitherWay(c, index);
        if (QTest::currentTestFailed())
            return;
        // A kind whose subkind is missing, and items whose kind is stored as a text: the
        // texts are read through the views' joins then, with the same rows.
        c.store.exec(QStringLiteral("UPDATE tipus SET altipus = 77 WHERE tipus = 3"));
        // (A server keeps a number field's type: a kind stored as a text cannot be there.)
        if (!testOnServer())
            c.store.exec(QStringLiteral("UPDATE konyv SET tipus = '1x' WHERE az % 50 = 0"));
        // No second preload() after the UPDATEs: the wait alone has to be enough for changes made
        // through the index's own store.
        QVERIFY(index.waitUntilReady(20000));
        sameRowsEitherWay(c, index);
        if (QTest::currentTestFailed())
            return;
        // Puts the items with the text kind back to a plain number. Kind 3 keeps its missing
        // subkind, so the join on altipus still leaves its items out of view 0; the items changed
        // below are therefore given kind 1 or 2.
        c.store.exec(QStringLiteral("UPDATE konyv SET tipus = 1 WHERE az % 50 = 0"));
        QVERIFY(index.waitUntilReady(20000));
        // A change is seen at the next search.
        c.store.exec(QStringLiteral("UPDATE konyv SET cim = 'Egyedülálló', tipus = 1 WHERE az = 5"));
        Query q(&c.store);
        views::ViewQuery qView(1);
        views::setUpItemQuery(q);
        views::applySearch(q, qView, QStringLiteral("egyedülálló"), &index);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), 5);
        // A reopen of the same search sees the catalogue as it is then.
        c.store.exec(QStringLiteral("UPDATE konyv SET cim = 'Egyedülálló', tipus = 1 WHERE az = 6"));
        // The search is not applied again, only closed and opened, so keys remembered from
        // applySearch() would give one row here and miss item 6.
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // And the texts are read again meanwhile.
        QVERIFY(index.waitUntilReady(20000));
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // A search set up from memory and reopened after a change: the store answers the change.
        Query r(&c.store);
        views::ViewQuery rView(0);
        views::setUpSearchQuery(r);
        views::applySearch(r, rView, QStringLiteral("egyedülálló"), &index);
        r.open();
        QCOMPARE(r.recordCount(), 2);
        // Matches by author this time, and in lower case, which counts because both sides are
        // upper-cased. Together with items 5 and 6 that makes the three rows expected below.
        c.store.exec(QStringLiteral("UPDATE konyv SET szerzo = 'egyedülálló', tipus = 2 WHERE az = 7"));
        r.close();
        r.open();
        QCOMPARE(shownKeys(r), plainKeys(c.store, rView));
        QCOMPARE(r.recordCount(), 3);
    }

    // The texts and orders kept between runs: a later run finds them while the catalogue
    // is as it was, with the same rows and orders; after a change by another program, or
    // with a damaged file, the catalogue is read again.
    void keptBetweenRuns()
    {
        TEKAVO_FOLDER_ONLY("no file is kept for a server's catalogue: its content has no version to check");
        Catalogue c(700, 17);
        QTemporaryDir keep;
        // Each call stands for one run of the program: a new index over the same keep folder, gone
        // when the call ends. The folder is set before preload(), and loadTimes() tells whether
        // the texts came from the kept file or from the catalogue.
        auto run = [&](bool expectFromFile) {
            SearchIndex index(c.store);
            index.setKeepFolder(keep.path());
            index.preload(c.location);
            QVERIFY(index.waitUntilReady(20000));
            QCOMPARE(index.loadTimes().fromFile, expectFromFile);
            sameRowsEitherWay(c, index);
        };
        run(false);
        if (QTest::currentTestFailed())
            return;
        const QStringList files = QDir(keep.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        run(true);
        if (QTest::currentTestFailed())
            return;
        {
            // A second connection, so the change does not pass through c.store, whose index could
            // otherwise learn of it directly. The block closes it before the next run.
            Store other;
            other.open(c.location);
            other.exec(QStringLiteral("UPDATE konyv SET cim = 'Egyedülálló', tipus = 1 WHERE az = 9"));
        }
        run(false);
        if (QTest::currentTestFailed())
            return;
        {
            SearchIndex index(c.store);
            index.setKeepFolder(keep.path());
            index.preload(c.location);
            QVERIFY(index.waitUntilReady(20000));
            // The run before had to read the catalogue; this index is served from the file again,
            // so the old file was replaced. The scan below shows that it holds the new title, item
            // 9 alone.
            QVERIFY(index.loadTimes().fromFile);
            auto scan = index.startScan(1, QStringLiteral("egyedülálló"));
            // A scan has to be run to its end before its rows are put in order; with no time
            // limit, one call does that.
            QVERIFY(scan && scan->run(QDeadlineTimer(QDeadlineTimer::Forever)));
            std::vector<qint64> keys;
            QVERIFY(index.orderedKeys(1, QStringLiteral("cim"), false, scan.get(), keys));
            QCOMPARE(keys, std::vector<qint64>{9});
        }
        // A damaged or cut file is not taken.
        QFile f(QDir(keep.path()).filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Taken while the file is whole, for the cut further down.
        const qint64 size = f.size();
        // Overwrites bytes in place, so the length stays right and the damage has to be noticed
        // from the content.
        QVERIFY(f.seek(16));
        f.write(QByteArray(16, char(0xFF)));
        f.close();
        run(false);
        if (QTest::currentTestFailed())
            return;
        // Here the end is missing instead: nine bytes fewer than the whole file had. `f` is
        // closed, and resize() works on the file by its name.
        QVERIFY(f.resize(size - 9));
        run(false);
    }

    // Narrowing a finished search as words are typed on gives the rows a whole scan gives.
    void typingOnNarrows_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("letters") << QStringList{"k", "ko", "kov", "kova", "kovác"};
        QTest::newRow("a word added") << QStringList{"kov", "kov ", "kov é", "kov év"};
        // Going from a_b to a% widens the search: "al" fits the second but not the first. The rows
        // found before are then too few to start from.
        QTest::newRow("wildcards") << QStringList{"a", "a_", "a_b", "a%", "a%b"};
        // Each step but the last matches all that the one before did and possibly more, and zs has
        // nothing to do with tü. An index that always narrowed would lose rows here.
        QTest::newRow("backspace") << QStringList{"tükö", "tük", "tü", "zs"};
        QTest::newRow("a word taken back") << QStringList{"ács éva", "ács"};
    }
    void typingOnNarrows()
    {
        QFETCH(QStringList, texts);
        Catalogue c(3000, 21);
        SearchIndex index(c.store);
        index.preload(c.location);
        QVERIFY(index.waitUntilReady(20000));
        for (int type : {0, 1}) {
            // Starts empty for each view, so the first text is searched whole, and a scan of one
            // view is never handed to another.
            std::shared_ptr<SearchIndex::Scan> last;
            for (const QString& text : texts) {
                // The earlier scan is only an offer; the result must be the same whether or not
                // its rows are used. The scan beside it gets none and is the measure.
                auto narrowed = index.startScan(type, text, last.get());
                auto whole = index.startScan(type, text);
                QVERIFY(narrowed && whole);
                QVERIFY(narrowed->run(QDeadlineTimer(QDeadlineTimer::Forever)));
                QVERIFY(whole->run(QDeadlineTimer(QDeadlineTimer::Forever)));
                for (bool desc : {false, true}) {
                    std::vector<qint64> a, b;
                    QVERIFY(index.orderedKeys(type, QStringLiteral("cim"), desc, narrowed.get(), a));
                    QVERIFY(index.orderedKeys(type, QStringLiteral("cim"), desc, whole.get(), b));
                    QVERIFY2(a == b, qPrintable(text));
                }
                // The narrowed scan is carried on, not the whole one, so a row lost at one step is
                // still missing at the next and shows up there too.
                last = narrowed;
            }
        }
    }

    // Every sortable column of every view, from memory, in exactly the plain statement's order.
    void ordersAsThePlainStatement()
    {
        Catalogue c(1500, 5);
        SearchIndex index(c.store);
        index.preload(c.location);
        QVERIFY(index.waitUntilReady(20000));
        for (int type = 0; type <= 9; ++type) {
            for (const views::GridColumn& col : views::gridColumns(type)) {
                for (const QString& text : {QString(), QStringLiteral("a")}) {
                    Query fast(&c.store);
                    views::ViewQuery view(type);
                    setUp(fast, type);
                    views::applySearch(fast, view, text, &index);
                    views::applySort(fast, view, col.field);
                    std::vector<qint64> keys;
                    // The keys are not looked at; the call must succeed, which shows that memory
                    // can order by this column. Otherwise the query could fall back on the store
                    // and the comparison below would pass without testing anything.
                    QVERIFY2(index.orderedKeys(type, col.field, false, nullptr, keys), qPrintable(col.field));
                    fast.open();
                    QVERIFY2(shownKeys(fast) == plainKeys(c.store, view),
                             qPrintable(QStringLiteral("view %1, ORDER BY %2, text '%3'")
                                            .arg(type)
                                            .arg(col.field, text)));
                }
            }
        }
    }

    // Rows of equal sort value come in the order of their key az, from memory and from
    // the store alike, ascending and descending: many equal values, NULLs, numbers and
    // texts in one column, keys stored in another order than the rows.
    void tiesComeInKeyOrder()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store store;
        store.open(dir.path());
        std::mt19937 rng(23);
        std::vector<int> keys(900);
        // Unique keys with gaps, 3, 10, 17 and so on to 6296, so a row's position cannot pass for
        // its key.
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = int(i) * 7 + 3;
        std::shuffle(keys.begin(), keys.end(), rng); // stored in another order than by key
        // Types are mixed because ORDER BY ranks them: NULL first, then numbers, then texts. Among
        // numbers 9.5 comes before 12, among texts "12" comes before "9".
        const QVariantList texts = {QVariant(),
                                    QStringLiteral("Ács"),
                                    QStringLiteral("ács"),
                                    QStringLiteral("12"),
                                    QStringLiteral("9"),
                                    QStringLiteral(""),
                                    12,
                                    9.5};
        // 1 and 1.0 are equal to ORDER BY although their types differ, so they belong to one group
        // of ties.
        const QVariantList numbers = {QVariant(), 1, 1.0, 2, QStringLiteral("x"), QStringLiteral("1"), 0.5};
        store.exec(QStringLiteral("BEGIN"));
        for (int az : keys) {
            Statement s(store,
                        QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, kiado_nev, mufaj_nev, "
                                       "targykor_nev, tartalom, sorszam, kotetszam, polcon) "
                                       "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,1)"));
            s.bind(1, az);
            s.bind(2, 1 + int(rng() % 3));
            for (int f = 3; f <= 8; ++f)
                s.bind(f, texts[int(rng() % texts.size())]);
            s.bind(9, numbers[int(rng() % numbers.size())]);
            s.bind(10, numbers[int(rng() % numbers.size())]);
            s.step();
        }
        store.exec(QStringLiteral("COMMIT"));
        SearchIndex index(store);
        index.preload(dir.path());
        QVERIFY(index.waitUntilReady(20000));
        for (int type : {0, 1, 3}) {
            for (const views::GridColumn& col : views::gridColumns(type)) {
                // DESC applies to the chosen column only and the key stays ascending: items 3 and
                // 10 with the same title come as 3, 10 in both directions. Turning the ascending
                // order round would give 10, 3.
                for (bool descending : {false, true}) {
                    for (const QString& text : {QString(), QStringLiteral("c")}) {
                        const QString what =
                            QStringLiteral("view %1, %2%3, '%4'")
                                .arg(type)
                                .arg(col.field, descending ? QStringLiteral(" DESC") : QString(), text);
                        Query fast(&store), plain(&store);
                        views::ViewQuery fastView(type), plainView(type);
                        setUp(fast, type);
                        setUp(plain, type);
                        views::applySearch(fast, fastView, text, &index);
                        views::applySearch(plain, plainView, text, nullptr);
                        views::applySort(fast, fastView, col.field, descending);
                        views::applySort(plain, plainView, col.field, descending);
                        // Without the key at the end SQLite may return equal rows in whatever
                        // order its plan yields, and the reference itself would not be fixed.
                        QVERIFY(plainView.text().endsWith(QStringLiteral(", konyv.az;")));
                        std::vector<qint64> memory;
                        QVERIFY2(index.orderedKeys(type, col.field, descending, nullptr, memory),
                                 qPrintable(what));
                        fast.open();
                        plain.open();
                        const QList<qint64> expected = plainKeys(store, plainView);
                        QVERIFY2(shownKeys(fast) == expected, qPrintable(what));
                        QVERIFY2(shownKeys(plain) == expected, qPrintable(what));
                        // Equal values, in key order.
                        const int fc = plain.fieldIndex(col.field),
                                  ac = plain.fieldIndex(QStringLiteral("az"));
                        int ties = 0;
                        for (int r = 1; r < plain.recordCount(); ++r) {
                            const QVariant a = plain.valueAt(r - 1, fc), b = plain.valueAt(r, fc);
                            // Goes on only for neighbours that are tied: both NULL, or the same
                            // type and value. Pairs of different types are passed over, even where
                            // ORDER BY holds them equal.
                            if (a.isNull() != b.isNull() ||
                                (!a.isNull() && (a.typeId() != b.typeId() || a != b)))
                                continue;
                            ++ties;
                            QVERIFY2(plain.valueAt(r - 1, ac).toLongLong() <
                                         plain.valueAt(r, ac).toLongLong(),
                                     qPrintable(what));
                        }
                        // Makes sure the loop had ties to check, in more than a third of the rows.
                        // An empty result fails as well, since 0 > 0 is false.
                        QVERIFY2(ties > plain.recordCount() / 3, qPrintable(what));
                    }
                }
            }
        }
    }

    // The statements as the program shows them: the views' own lines, the search words in
    // the WHERE line, the order and then the item key in the ORDER BY line.
    void viewTexts()
    {
        views::ViewQuery books(3);
        books.setSearch(QStringLiteral("kov"));
        books.setOrder(QStringLiteral("cim"));
        // Compared line by line with every space, as this is the text the user sees. The word kov
        // appears upper-cased between % signs, once for each of the five columns searched.
        QCOMPARE(
            books.lines(),
            QStringList({"SELECT ", " konyv.*,", " tipus.tipus_nev", "FROM konyv",
                         " JOIN tipus ON (konyv.tipus = tipus.tipus)",
                         "WHERE (konyv.tipus = 3) AND (((UPPER(szerzo) LIKE '%KOV%') OR (UPPER(cim) LIKE "
                         "'%KOV%') OR (UPPER(targykor_nev) LIKE '%KOV%') OR (UPPER(mufaj_nev) LIKE '%KOV%') "
                         "OR (UPPER(kiado_nev) LIKE '%KOV%')))",
                         "ORDER BY cim, konyv.az;"}));
        QCOMPARE(views::ViewQuery(1).lines().last(), QStringLiteral("ORDER BY sorszam, konyv.az;"));
        // Texts are joined with + here, which in SQLite would add them as numbers. That is why
        // plainKeys() sends the text through translateSql() before running it.
        const QStringList search = {"SELECT",
                                    " konyv.az,",
                                    " konyv.tipus,",
                                    " konyv.szerzo,",
                                    " konyv.cim,",
                                    " konyv.kiado_nev,",
                                    " konyv.mufaj_nev,",
                                    " altipus.altipus_nev + ' / ' + tipus.tipus_nev altipus_nev,",
                                    " konyv.tartalom,",
                                    " konyv.polcon",
                                    "FROM konyv",
                                    "  JOIN tipus ON (konyv.tipus = tipus.tipus)",
                                    "  JOIN altipus ON (tipus.altipus = altipus.altipus)",
                                    "WHERE (1 = 1)",
                                    "ORDER BY szerzo, konyv.az"};
        views::ViewQuery all(0);
        QCOMPARE(all.lines(), search);
        // Replaces the order by szerzo instead of adding to it; DESC stands before the comma, so
        // the key stays ascending.
        all.setOrder(QStringLiteral("altipus_nev"), true);
        QCOMPARE(all.lines().last(), QStringLiteral("ORDER BY altipus_nev DESC, konyv.az;"));
        // The store gets the name's expression, not the name.
        QCOMPARE(all.select().order, QStringLiteral("altipus.altipus_nev + ' / ' + tipus.tipus_nev"));
        QVERIFY(all.select().descending);
    }

    // A slow search can be left between slices and goes on where it stopped.
    void scanRunsInSlices()
    {
        Catalogue c(5000, 3);
        // Gives 1666 of the 5000 items an author on which the pattern below has the most work.
        // arg() fills in %1 only: the "% 3" has a space after the sign and is no place marker.
        c.store.exec(QStringLiteral("UPDATE konyv SET szerzo = '%1' WHERE az % 3 = 0")
                         .arg(QString(60, QLatin1Char('A'))));
        SearchIndex index(c.store);
        index.preload(c.location);
        QVERIFY(index.waitUntilReady(20000));
        auto sliced = index.startScan(0, QStringLiteral("%A%A%A%A%A%A%Z"));
        QVERIFY(sliced);
        // A deadline of 0 has already passed, so run() must come back unfinished. That needs more
        // items than it handles before it looks at the clock, hence the large catalogue.
        QVERIFY(!sliced->run(QDeadlineTimer(0)));
        QVERIFY(!sliced->done());
        QElapsedTimer t;
        t.start();
        // The same scan object goes on. If the first call had skipped or repeated rows, the keys
        // would differ from those of the scan made in one go below.
        QVERIFY(sliced->run(QDeadlineTimer(QDeadlineTimer::Forever)));
        QVERIFY(t.elapsed() < 2000);
        auto whole = index.startScan(0, QStringLiteral("%A%A%A%A%A%A%Z"));
        QVERIFY(whole->run(QDeadlineTimer(QDeadlineTimer::Forever)));
        std::vector<qint64> a, b;
        QVERIFY(index.orderedKeys(0, QStringLiteral("szerzo"), false, sliced.get(), a));
        QVERIFY(index.orderedKeys(0, QStringLiteral("szerzo"), false, whole.get(), b));
        QCOMPARE(a, b);
        // Words that give no condition give no scan; the view shows all its rows.
        QVERIFY(!index.startScan(0, QStringLiteral(" ,; ")));
    }

    // Reading again never waits for a read under way.
    void preloadDoesNotWait()
    {
        Catalogue c(20000, 9);
        SearchIndex index(c.store);
        QElapsedTimer t;
        t.start();
        // Five calls in a row, so the later ones are likely to meet a read still going on. With
        // 20000 items, waiting for each read would soon use up the 200 ms.
        for (int i = 0; i < 5; ++i)
            index.preload(c.location);
        QVERIFY(t.elapsed() < 200);
        QVERIFY(index.waitUntilReady(60000));
        // The repeated calls must not add the items again. All items count here, those of kind 10
        // without a tipus row too.
        QCOMPARE(index.size(), 20000);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc include after it is
// required because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestViewSearch)
#include "test_viewsearch.moc"
