// The ISBN lookup's request and answer, without a window.
#include "tests/store/testutil.h"

#include "editors/core/isbnlookup.h"
#include "store/dataset.h"
#include "store/storeerror.h"

using namespace tekavo;

// Checks the path of an ISBN lookup in three steps that need no network: the typed number becomes
// a request address, the answer's INI-like bytes become a list of column and text pairs, and that
// list is written into a table row. The first two run from data rows, each compared with an exact
// expected result. The last feeds parsed answers to a real table, so it depends on the parser's
// column order as well as on its texts.
class TestIsbnLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before the first test and turns the standard paths to test locations, away from the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void requestUrl_data()
    {
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("url");
        QTest::newRow("hyphens and check X dropped") << "963-07-5040-X"
                                                     << "http://h/qz.php?isbn=963075040";
        QTest::newRow("blanks dropped") << "978 963 07 5040 1"
                                        << "http://h/qz.php?isbn=9789630750401";
        QTest::newRow("empty") << ""
                               << "http://h/qz.php?isbn=";
        // Left in, & would begin a second parameter and # would cut off the rest as a fragment;
        // here just 1, 2 and 3 remain, giving 123.
        QTest::newRow("nothing but the digits goes out") << "1&x=2#3"
                                                         << "http://h/qz.php?isbn=123";
    }
    void requestUrl()
    {
        QFETCH(QString, isbn);
        QFETCH(QString, url);
        QCOMPARE(IsbnRequestUrl(QStringLiteral("http://h"), isbn), url);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("values"); // column=text, in order
        // This answer ends its lines with CRLF and the later rows with LF, so both endings are
        // covered.
        const QByteArray full =
            "[konyv]\r\ntalalat=1\r\nszerzo=Gárdonyi Géza\r\ncim=Egri csillagok\r\noldal=528\r\n"
            "kiado=abc könyvkiadó\r\nnyelv=magyar\r\nkiadas=2005\r\nmufaj=történelmi regény\r\n";
        // Values come out in column order, not file order. Publisher, language and genre get a
        // capital on each word, while the title keeps its small "csillagok".
        QTest::newRow("every key, UTF-8, capitals")
            << full << true << QStringList{"szerzo=Gárdonyi Géza",       "cim=Egri csillagok",  "hossz=528",
                                           "kiado_nev=Abc Könyvkiadó",   "prgtipus_nev=Magyar", "kiadas=2005",
                                           "mufaj_nev=Történelmi Regény"};
        // A count of 2 is a hit too. Missing keys still yield their columns, with empty text
        // except for the year, which becomes 0.
        QTest::newRow("capital inside a word stays; section and keys any case")
            << QByteArray("[Konyv]\nTalalat=2\nKIADO=ABC kiadó\nCim=Ő\n") << true
            << QStringList{"szerzo=",       "cim=Ő",    "hossz=",    "kiado_nev=ABC Kiadó",
                           "prgtipus_nev=", "kiadas=0", "mufaj_nev="};
        // Without a hit the list stays empty, even though a title was sent.
        QTest::newRow("talalat 0") << QByteArray("[konyv]\ntalalat=0\ncim=X\n") << false << QStringList{};
        QTest::newRow("talalat missing") << QByteArray("[konyv]\ncim=X\n") << false << QStringList{};
        QTest::newRow("talalat not a number")
            << QByteArray("[konyv]\ntalalat=igen\n") << false << QStringList{};
        QTest::newRow("other section") << QByteArray("[mas]\ntalalat=1\n") << false << QStringList{};
        QTest::newRow("empty file") << QByteArray() << false << QStringList{};
        // Unlike a missing year, which gives 0, an empty one stays empty text.
        QTest::newRow("year present but empty")
            << QByteArray("[konyv]\ntalalat=1\nkiadas=\n") << true
            << QStringList{
                   "szerzo=", "cim=", "hossz=", "kiado_nev=", "prgtipus_nev=", "kiadas=", "mufaj_nev="};
    }
    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, found);
        QFETCH(QStringList, values);
        const IsbnAnswer a = ParseIsbnAnswer(file);
        QCOMPARE(a.found, found);
        QStringList got;
        // Joining column and text lets one comparison check names, texts and order together.
        for (const IsbnAnswer::Value& v : a.values)
            got << v.column + QLatin1Char('=') + v.text;
        QCOMPARE(got, values);
    }

    // A found answer replaces the columns; a bad year stops after what came before it.
    void apply()
    {
        CatalogueFixture f;
        Table tbl(&f.store);
        tbl.setTableName(QStringLiteral("konyv"));
        tbl.open();
        tbl.insert();
        tbl.setValue(QStringLiteral("szerzo"), QStringLiteral("Régi, Szerzők"));
        tbl.setValue(QStringLiteral("mufaj_nev"), QStringLiteral("Régi műfaj"));
        tbl.setValue(QStringLiteral("kiadas"), 1999);
        // Only the title is sent, so the old author and genre must go, and 1999 becomes the 0 that
        // parsing gives a missing year.
        ApplyIsbnAnswer(tbl, ParseIsbnAnswer("[konyv]\ntalalat=1\ncim=Új cím\n"));
        QCOMPARE(tbl.value(QStringLiteral("cim")).toString(), QStringLiteral("Új cím"));
        QVERIFY(tbl.value(QStringLiteral("szerzo")).toString().isEmpty()); // missing keys empty their columns
        QVERIFY(tbl.value(QStringLiteral("mufaj_nev")).toString().isEmpty());
        QCOMPARE(tbl.value(QStringLiteral("kiadas")).toInt(), 0);

        // The first answer emptied the genre; it is filled again so that its survival can be seen
        // below.
        tbl.setValue(QStringLiteral("mufaj_nev"), QStringLiteral("Régi műfaj"));
        bool thrown = false;
        try {
            // The year "kétezer" is not a number. It comes sixth in the list, so the five columns
            // before it are already written when the error is thrown, and the genre, seventh, is
            // not reached.
            ApplyIsbnAnswer(tbl,
                            ParseIsbnAnswer("[konyv]\ntalalat=1\nszerzo=A\ncim=B\noldal=3\nkiado=k\nnyelv=n\n"
                                            "kiadas=kétezer\nmufaj=m\n"));
        } catch (const StoreError&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(tbl.value(QStringLiteral("szerzo")).toString(), QStringLiteral("A"));
        // The capital comes from parsing: "n" was sent.
        QCOMPARE(tbl.value(QStringLiteral("prgtipus_nev")).toString(), QStringLiteral("N"));
        QCOMPARE(tbl.value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("Régi műfaj"));
        QCOMPARE(tbl.value(QStringLiteral("kiadas")).toInt(), 0);
    }
};

// Starts the tests with a core application and no display, so nothing here may create a widget.
QTEST_GUILESS_MAIN(TestIsbnLookup)
#include "test_isbnlookup.moc"
