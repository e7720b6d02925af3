// The main window's "Új sor", "Szerkeszt" and double click with the real editors.
#include "app/gui/tfrm_main.h"
#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "editors/gui/itemeditor.h"
#include "masterdata/gui/picklookup.h"
#include "store/queryhelpers.h"
#include "store/store.h"
#include "tests/common/testhome.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tekavo;

// Drives a real main window and the real item editors through the actions for adding and editing.
// Before each test a new home folder is filled with two books and one record, and the global
// settings object is replaced. A test hands TestSeam a handler for the next editor and then
// triggers the action, in that order, as the handler does the typing and closing while the action
// runs. Outcomes are read from the settings counter, the window's queries and SQL on its store.
class TestMainEdit : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that init() can drop and rebuild it. The windows are locals of the tests
    // and are gone before that happens.
    std::unique_ptr<TestHome> m_home;

    // Gives null when the column's control is not a line edit, and callers use the result
    // unchecked, so pass only columns edited in one.
    static QLineEdit* box(ItemEditor& e, const char* column)
    {
        return qobject_cast<QLineEdit*>(e.controlFor(QString::fromLatin1(column)));
    }
    // Sends real key events instead of setting the text, so the editor sees the change as typing.
    // The old text is removed first.
    static void retype(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    int scalar(Tfrm_Main& w, const QString& sql)
    {
        Query q(&w.store());
        return QueryInt(q, sql, -99);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    void init()
    {
        // Both tests finish with a handler that must not run, so the seam is cleared on both sides
        // of a test.
        TestSeam::reset();
        m_home.reset(); // the last test's folders go before the next are made
        m_home = std::make_unique<TestHome>();
        m_home->exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam, azonosito, polcon) VALUES "
                                    "(1, 1, 'Alfa', 1, 'K-00001', 1), (2, 1, 'Omega', 2, 'K-00002', 1),"
                                    "(3, 5, 'Lemez', 1, 'K-00003', 1)"));
        // With the counter at 4 and this mask the next book must get 'K-00004', following the
        // three identifiers above.
        m_home->exec(QStringLiteral("UPDATE beallit SET leltszam = 4, leltszammaszk = 'K-00000'"));
        QVERIFY(m_home->writeSettings());
        // The object is global and outlives a test; without this the counter stepped to 5 by one
        // test would be visible in the next.
        Beall = TBeall();
    }

    void cleanup() { TestSeam::reset(); }
    void cleanupTestCase() { m_home.reset(); }

    // Ins on the books tab: the new book is saved, shown and current; the counter stepped.
    // A cancelled one gives its number back.
    void newItem()
    {
        std::unique_ptr<Tfrm_Main> w(new Tfrm_Main);
        w->show();
        QVERIFY(w->action(QStringLiteral("aUj"))->isEnabled());
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
            QCOMPARE(e.objectName(), QStringLiteral("frm_Szerk_Konyv"));
            retype(box(e, "cim"), QStringLiteral("Gamma"));
            QTest::keyClick(box(e, "cim"), Qt::Key_Escape);
        });
        w->action(QStringLiteral("aUj"))->trigger();
        QCOMPARE(Beall.Leltszam, 4);
        // The flag is set although the editor was cancelled, so it is no proof of a saved row; the
        // count below is.
        QVERIFY(Beall.ItemCreated);
        QCOMPARE(scalar(*w, QStringLiteral("SELECT COUNT(*) FROM konyv")), 3);
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
            retype(box(e, "cim"), QStringLiteral("Gamma"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        w->action(QStringLiteral("aUj"))->trigger();
        QCOMPARE(Beall.Leltszam, 5);
        // The running number is counted within the type: the books have 1 and 2, so the new one
        // gets 3, while its key 4 follows the highest key of the whole table.
        QCOMPARE(
            scalar(*w, QStringLiteral("SELECT COUNT(*) FROM konyv WHERE az = 4 AND azonosito = 'K-00004' "
                                      "AND sorszam = 3 AND tipus = 1")),
            1);
        // The table now has four rows, but the books tab leaves out the record.
        QCOMPARE(w->itemQuery().recordCount(), 3);
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 4); // the new row is current
        // Grid rows count from 0 and recNo() from 1, hence the added one.
        QCOMPARE(w->currentGrid()->currentIndex().row() + 1, w->itemQuery().recNo());
        // The search box finds it at once.
        w->searchBox()->setText(QStringLiteral("gamma"));
        QCOMPARE(w->itemQuery().recordCount(), 1);
        // Nothing to add on the search tab.
        w->action(QStringLiteral("aKereso"))->trigger();
        bool opened = false;
        // The handler only raises the flag, so a false value afterwards means no editor was shown.
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor&) { opened = true; });
        w->action(QStringLiteral("aUj"))->trigger();
        QVERIFY(!opened);
    }

    // F2 and double click: the search view opens the row's own editor; the edit shows on its row.
    void editItem()
    {
        std::unique_ptr<Tfrm_Main> w(new Tfrm_Main);
        w->show();
        w->action(QStringLiteral("aKereso"))->trigger();
        QVERIFY(w->searchQuery().locate(QStringLiteral("az"), 3));
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
            // Item 3 has type 5, and the editor follows the row's type even though the view mixes
            // types.
            QCOMPARE(e.objectName(), QStringLiteral("frm_Szerk_Bakelit"));
            retype(box(e, "cim"), QStringLiteral("Zongoralemez"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        w->action(QStringLiteral("aSzerkeszt"))->trigger();
        QCOMPARE(w->searchQuery().value(QStringLiteral("az")).toInt(), 3);
        QCOMPARE(w->searchQuery().value(QStringLiteral("cim")).toString(), QStringLiteral("Zongoralemez"));
        w->searchBox()->setText(QStringLiteral("zongora"));
        QCOMPARE(w->searchQuery().recordCount(), 1);

        // A double click on the books grid edits that row.
        w->searchBox()->clear();
        w->action(QStringLiteral("aKonyvek"))->trigger();
        QTableView* g = w->currentGrid();
        // Row 1 is the second book, as the handler confirms by its title. The rectangle is in
        // viewport coordinates, so the click below goes to the viewport and not to the grid.
        const QRect r = g->visualRect(g->model()->index(1, 1));
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
            QCOMPARE(box(e, "cim")->text(), QStringLiteral("Omega"));
            QTest::mouseClick(e.cancelButton(), Qt::LeftButton);
        });
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 2);
        QCOMPARE(scalar(*w, QStringLiteral("SELECT COUNT(*) FROM konyv")), 3);
        // An item deleted elsewhere meanwhile: nothing opens.
        w->store().exec(QStringLiteral("DELETE FROM konyv WHERE az = 2"));
        bool opened = false;
        TestSeam::nextWindow<ItemEditor>([&](ItemEditor&) { opened = true; });
        w->action(QStringLiteral("aSzerkeszt"))->trigger();
        QVERIFY(!opened);
    }
};

QTEST_MAIN(TestMainEdit)
#include "test_mainedit.moc"
