// Value, text and SQL-text helpers.
#include "store/helpers.h"
#include "store/storeerror.h"

#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace tekavo;

// Pins down the exact results of free helper functions that build search conditions, edit SQL line
// lists, split and clean text, convert variants and encode Hungarian text. The tests share no
// data, so they do not depend on their order; the setup just switches the standard paths to test
// mode. Search cases come from a data table, the rest are direct comparisons, and many of them fix
// what null, empty or unparsable input gives.
class TestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void searchCondition_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withAnd");
        QTest::addColumn<QString>("out");
        // Comma and blank both separate, so "kis, bela" splits into kis, an empty position and
        // bela; the empty one adds no condition. Fields are joined with OR inside a word, words
        // with AND.
        QTest::newRow("comma gives empty position")
            << "szerzo;cim"
            << "kis, bela" << true
            << " AND (((UPPER(szerzo) LIKE '%KIS%') OR (UPPER(cim) LIKE '%KIS%')) AND ((UPPER(szerzo) LIKE "
               "'%BELA%') OR (UPPER(cim) LIKE '%BELA%')))";
        QTest::newRow("one word, no AND") << "cim"
                                          << "tükör" << false << "(((UPPER(cim) LIKE '%TÜKÖR%')))";
        QTest::newRow("blanks only") << "cim"
                                     << "   " << true << "";
        // With no word left the result is empty even when the leading AND is asked for, so it can
        // be appended to a statement without harm.
        QTest::newRow("separators only") << "cim"
                                         << ",;,;" << true << "";
        QTest::newRow("apostrophe doubled") << "cim"
                                            << "o'brien" << false << "(((UPPER(cim) LIKE '%O''BRIEN%')))";
        QTest::newRow("eight words keep seven")
            << "c"
            << "a b c d e f g h" << false
            << "(((UPPER(c) LIKE '%A%')) AND ((UPPER(c) LIKE '%B%')) AND ((UPPER(c) LIKE '%C%')) AND "
               "((UPPER(c) LIKE '%D%')) AND ((UPPER(c) LIKE '%E%')) AND ((UPPER(c) LIKE '%F%')) AND "
               "((UPPER(c) LIKE '%G%')))";
        // The limit of seven counts positions, not words: a, empty, b, c, d, e, f fill it, so g
        // and h are dropped and six conditions remain.
        QTest::newRow("double blank uses a position")
            << "c"
            << "a  b c d e f g h" << false
            << "(((UPPER(c) LIKE '%A%')) AND ((UPPER(c) LIKE '%B%')) AND ((UPPER(c) LIKE '%C%')) AND "
               "((UPPER(c) LIKE '%D%')) AND ((UPPER(c) LIKE '%E%')) AND ((UPPER(c) LIKE '%F%')))";
    }
    void searchCondition()
    {
        QFETCH(QString, fields);
        QFETCH(QString, text);
        QFETCH(bool, withAnd);
        QFETCH(QString, out);
        QCOMPARE(SearchCondition(fields, text, withAnd), out);
    }

    void sqlLines()
    {
        // SetWhere() finds the lower-case where line and replaces it whole, and it changes q
        // itself: the SetOrderBy() result below still holds the new condition. The closing
        // semicolon is kept.
        QStringList q = {"SELECT *", "FROM konyv", "where (1=1)", "ORDER BY sorszam;"};
        QCOMPARE(SetWhere(q, QStringLiteral("(konyv.tipus = 2)")),
                 QStringLiteral("SELECT *\nFROM konyv\nWHERE (konyv.tipus = 2)\nORDER BY sorszam;"));
        QCOMPARE(SetOrderBy(q, QStringLiteral("cim")),
                 QStringLiteral("SELECT *\nFROM konyv\nWHERE (konyv.tipus = 2)\nORDER BY cim;"));
        // Without a where line the condition is not inserted; the text comes back as it was.
        QStringList noWhere = {"SELECT *", "FROM konyv"};
        QCOMPARE(SetWhere(noWhere, QStringLiteral("x")), QStringLiteral("SELECT *\nFROM konyv"));
    }

    void tokensAndText()
    {
        // Tokens count from 1 and neighbouring separators enclose an empty token, so b is the
        // third; a position past the end also gives an empty string.
        QCOMPARE(NthToken(QStringLiteral(";"), QStringLiteral("a;;b"), 1), QStringLiteral("a"));
        QCOMPARE(NthToken(QStringLiteral(";"), QStringLiteral("a;;b"), 2), QString());
        QCOMPARE(NthToken(QStringLiteral(";"), QStringLiteral("a;;b"), 3), QStringLiteral("b"));
        QCOMPARE(NthToken(QStringLiteral(";"), QStringLiteral("a;;b"), 4), QString());
        // The separator text is a set of characters: blank and bar each split, giving x, y and z.
        QCOMPARE(NthToken(QStringLiteral(" |"), QStringLiteral("x y|z"), 3), QStringLiteral("z"));
        QCOMPARE(JoinLines(QStringLiteral("a\r\nb\r\nc"), QStringLiteral("|")), QStringLiteral("a|b|c"));
        QCOMPARE(JoinLines(QStringLiteral("a\r\nb\r\nc\r\n"), QStringLiteral("|")), QStringLiteral("a|b|c"));
        QCOMPARE(EscapeText(QStringLiteral("a\\b\r\nc")), QStringLiteral("a\\\\b\\nc"));
        QCOMPARE(EscapeText(QVariant()), QString());
        QCOMPARE(ReplaceChar(QStringLiteral("a;b;c"), QLatin1Char(';'), QStringLiteral(",")),
                 QStringLiteral("a,b,c"));
        QCOMPARE(ReplaceChar(QVariant(), QLatin1Char(';'), QStringLiteral(",")), QString());
        // Letters are lowered, accented ones become an underscore, and blanks and punctuation a
        // hyphen, one for one, so a colon and a blank give two hyphens.
        QCOMPARE(SafeFileName(QStringLiteral("Árvíz Könyv: 1/2 #A&B'C*D+E?F@G\\H!I\"J%K")),
                 QStringLiteral("_rv_z-k_nyv--1-2--a-b-c-d-e-f-g-h-i-j-k"));
        QCOMPARE(KeepNumberChars(QStringLiteral("Ár: 1.234,5 Ft")), QStringLiteral("1.234,5"));
        QCOMPARE(KeepDigits(QStringLiteral("978-963-07")), QStringLiteral("97896307"));
        QCOMPARE(ParseIntLoose(QStringLiteral(" 12 db")), 12);
        // A fraction gives 0, not 1, while trailing text as in " 12 db" is ignored.
        QCOMPARE(ParseIntLoose(QStringLiteral("1.5")), 0);
        QCOMPARE(ParseIntLoose(QStringLiteral("nincs")), 0);
        QCOMPARE(CountChar(QLatin1Char(';'), QStringLiteral("a;b;;")), 3);
        QCOMPARE(CapitalizeWords(QStringLiteral("egri csillagok  és más")),
                 QStringLiteral("Egri Csillagok  És Más"));
    }

    void values()
    {
        QCOMPARE(VarToStrDef(QVariant(), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(VarToIntDef(QVariant(), 5), 5);
        QCOMPARE(VarToIntDef(QStringLiteral("12"), 5), 12);
        // The default stands in for null, not for bad text, which throws.
        QVERIFY_THROWS_EXCEPTION(StoreError, VarToIntDef(QStringLiteral("abc"), 5));
        QCOMPARE(VarToFloatDef(QVariant(), 1.5), 1.5);
        QCOMPARE(VarToIntText(QVariant()), QStringLiteral("0"));
        QCOMPARE(VarToIntText(42), QStringLiteral("42"));
        QCOMPARE(VarToSqlText(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
        // Null becomes an empty quoted text, not the SQL word NULL.
        QCOMPARE(VarToSqlText(QVariant()), QStringLiteral("''"));
        QCOMPARE(IifVar(true, 1, 2).toInt(), 1);
    }

    void labelCodePage()
    {
        const QByteArray out = ToLabelCodePage(QStringLiteral("ÁÉÍÓŐÖÚŰÜáéíóőöúüű\tx"));
        QCOMPARE(out.toHex(' '), QByteArray("b5 90 d6 e0 8a 99 e9 eb 9a a0 82 a1 a2 8b 94 a3 81 fb 20 78"));
    }

    void utf8ToHungarian()
    {
        const QString phrase = QStringLiteral("Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
        QStringEncoder enc("windows-1250");
        QCOMPARE(Utf8ToHungarian(phrase.toUtf8()), QByteArray(enc(phrase)));
        QCOMPARE(Utf8ToHungarianText(phrase.toUtf8()), phrase);
        // combining acute accent, also as the last character
        QCOMPARE(Utf8ToHungarian(QByteArray("ka\xCC\x81ve\xCC\x81 pa\xCC\x81")),
                 QByteArray("k\xE1v\xE9 p\xE1"));
        // Latin-1 õ and û read as ő and ű
        QCOMPARE(Utf8ToHungarian(QByteArray("\xC3\xB5\xC3\xBB")), QByteArray("\xF5\xFB"));
    }

    void dates()
    {
        // The year stays the calendar year, 2024, although the week number of the same day is 1,
        // so the two can't be paired to name a week.
        QCOMPARE(YearOfDate(QDate(2024, 12, 30)), 2024);
        QCOMPARE(MonthOfDate(QDate(2024, 12, 30)), 12);
        QCOMPARE(WeekOfDate(QDate(2024, 12, 30)), 1); // ISO: belongs to 2025's first week
        QCOMPARE(WeekOfDate(QDate(2021, 1, 3)), 53);
        QCOMPARE(WeekOfDate(QDate(2026, 12, 13)), 50);
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
