// The grids' default column widths: shares of the width, but every title in full and
// a 13-digit ISBN in full, at every font size.
#include "app/gui/tfrm_main.h"
#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/viewlogic.h"
#include "store/store.h"
#include "tests/common/testhome.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

// Checks how grid column widths are shared out, first as plain arithmetic and then in a live main
// window. The data-driven arithmetic test calls views::columnWidths with fixed numbers and needs
// no window. The window test stores one item and a font size, opens the window on them and
// measures the header sections of two views. TestSeam is reset around each test, so nothing queued
// or recorded there passes to the next.
class TestColumnWidths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    void init() { TestSeam::reset(); }

    void cleanup() { TestSeam::reset(); }

    void sharesAndMinimums_data()
    {
        QTest::addColumn<QList<double>>("shares");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("minimums");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("shares when room")
            << QList<double>{0.25, 0.75} << 400 << QList<int>{50, 50} << QList<int>{100, 300};
        // 5% of 400 is 20, which is 40 short of the minimum 60. The other two give up that 40,
        // going from 180 and 200 to 161 and 178. Rounding down leaves the sum at 399.
        QTest::newRow("a minimum taken from the wide")
            << QList<double>{0.05, 0.45, 0.5} << 400 << QList<int>{60, 20, 20} << QList<int>{60, 161, 178};
        // Half of 50 is 25, so both columns stay at 40 and the sum of 80 exceeds the available
        // width.
        QTest::newRow("minimums kept when nothing fits")
            << QList<double>{0.5, 0.5} << 50 << QList<int>{40, 40} << QList<int>{40, 40};
    }
    void sharesAndMinimums()
    {
        QFETCH(QList<double>, shares);
        QFETCH(int, available);
        QFETCH(QList<int>, minimums);
        QFETCH(QList<int>, expected);
        const QList<int> w = views::columnWidths(shares, available, minimums);
        QCOMPARE(w, expected);
        int sum = 0;
        for (int i = 0; i < w.size(); ++i) {
            QVERIFY(w.at(i) >= minimums.at(i));
            sum += w.at(i);
        }
        int minSum = 0;
        for (int m : minimums)
            minSum += m;
        // When the minimums alone are wider than the grid, their sum is the limit: 80, not 50, in
        // the last row.
        QVERIFY(sum <= std::max(available, minSum));
    }

    // The real window at the smallest and the largest font size, on a narrow screen.
    void titlesAndIsbnInFull_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("8") << 8;
        QTest::newRow("11") << 11;
    }
    void titlesAndIsbnInFull()
    {
        QFETCH(int, fontSize);
        TestHome home;
        home.exec(QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, isbn, sorszam, polcon) VALUES "
                                 "(1, 1, 'Kovács János', 'Egri csillagok', '9789635041234', 1, 1)"));
        // The font size must be in the settings before the window is built, and Beall is reset so
        // that the previous row's size does not remain.
        QVERIFY(home.writeSettings("FontSize=" + QByteArray::number(fontSize) + "\r\n"));
        Beall = TBeall();
        Tfrm_Main w;
        w.show();
        w.resize(700, 500);
        // Pending resize and layout events have to be handled before sections are measured.
        QApplication::processEvents();
        for (const char* view : {"aKonyvek", "aKereso"}) {
            w.action(QString::fromLatin1(view))->trigger();
            QApplication::processEvents();
            QTableView* g = w.currentGrid();
            QCOMPARE(g->font().pointSize(), fontSize);
            QHeaderView* h = g->horizontalHeader();
            for (int c = 0; c < h->count(); ++c) {
                const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(h->sectionSize(c) >= h->sectionSizeHint(c), qPrintable(title));
                QVERIFY2(h->sectionSize(c) >= h->fontMetrics().horizontalAdvance(title), qPrintable(title));
                if (title == QLatin1String("ISBN")) {
                    const QString isbn = g->model()->index(0, c).data().toString();
                    QCOMPARE(isbn, QStringLiteral("9789635041234"));
                    // Cell text is drawn in the grid's font, so that font is measured here, not
                    // the header's.
                    QVERIFY(h->sectionSize(c) > g->fontMetrics().horizontalAdvance(isbn) + 4);
                }
            }
        }
    }
};

QTEST_MAIN(TestColumnWidths)
#include "test_columnwidths.moc"
