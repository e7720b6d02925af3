// The search box's rows: from memory they must be exactly those of the plain condition.
#include "dataset.h"
#include "searchindex.h"
#include "store.h"
#include "viewlogic.h"
#include "views.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace tekavo;

class TestViewSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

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
        QTest::newRow("percent inside") << "KOVÁCS JÁNOS"
                                        << "KOV%JÁN" << true;
        QTest::newRow("percent order") << "JÁNOS KOVÁCS"
                                       << "KOV%JÁN" << false;
        QTest::newRow("absent") << "TÜKÖR"
                                << "TÜKÖRÖK" << false;
    }
    void likeSemantics()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, match);
        QCOMPARE(SearchIndex::likeContains(text, word), match);
    }

    // Random items and random words: the rows and their order agree with the plain SQL.
    void sameRowsAsThePlainCondition()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store store;
        store.open(dir.path());
        std::mt19937 rng(11);
        const QStringList parts = {"kov",   "Kovács", "ács",   "Éva",  "éva", "O'Brien", "tükör",
                                   "TÜKÖR", "cs",     "zs",    "Ödön", "ő",   "ű",       "a_b",
                                   "50%",   "Film",   "könyv", "",     "dal"};
        auto pick = [&] { return parts[int(rng() % parts.size())]; };
        store.exec(QStringLiteral("BEGIN"));
        for (int az = 1; az <= 600; ++az) {
            Statement s(store,
                        QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, targykor_nev, mufaj_nev, "
                                       "kiado_nev, sorszam, polcon) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,1)"));
            s.bind(1, az);
            s.bind(2, 1 + int(rng() % 10)); // type 10 has no tipus row
            for (int f = 3; f <= 7; ++f) {
                const QString v = pick() + QLatin1Char(' ') + pick();
                s.bind(f, (rng() % 6) ? QVariant(v) : QVariant());
            }
            s.bind(8, int(rng() % 100));
            s.step();
        }
        store.exec(QStringLiteral("COMMIT"));
        SearchIndex index(store);
        const QStringList texts = {"kov",
                                   "KOV éva",
                                   "tükör, cs",
                                   "o'brien",
                                   "a_b",
                                   "50%",
                                   "film",
                                   "zs;ő ű",
                                   "nincsilyen",
                                   "  ",
                                   "kov  éva dal cs zs a b c",
                                   "könyv"};
        for (int type : {0, 1, 3}) {
            for (const QString& text : texts) {
                Query fast(&store), plain(&store);
                for (Query* q : {&fast, &plain}) {
                    if (type == 0)
                        views::setUpSearchQuery(*q);
                    else
                        views::setUpItemQuery(*q);
                    views::applySort(*q, type == 0 ? QStringLiteral("szerzo, konyv.az")
                                                   : QStringLiteral("sorszam, konyv.az"));
                }
                views::applySearch(fast, type, text, &index);
                views::applySearch(plain, type, text, nullptr);
                QCOMPARE(fast.sqlText(), plain.sqlText()); // the text is the same either way
                fast.open();
                plain.open();
                QCOMPARE(fast.recordCount(), plain.recordCount());
                const int col = fast.fieldIndex(QStringLiteral("az"));
                for (int r = 0; r < plain.recordCount(); ++r)
                    QCOMPARE(fast.valueAt(r, col), plain.valueAt(r, col));
            }
        }
        // A change is seen at the next search.
        store.exec(QStringLiteral("UPDATE konyv SET cim = 'Egyedülálló', tipus = 1 WHERE az = 5"));
        Query q(&store);
        views::setUpItemQuery(q);
        views::applySearch(q, 1, QStringLiteral("egyedülálló"), &index);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), 5);
        // A reopen of the same search sees the catalogue as it is then.
        store.exec(QStringLiteral("UPDATE konyv SET cim = 'Egyedülálló', tipus = 1 WHERE az = 6"));
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestViewSearch)
#include "test_viewsearch.moc"
