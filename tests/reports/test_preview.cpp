// The preview window: the first page at once while the rest is laid out, page count,
// navigation by keys and buttons, zoom, save as PDF and print (both scripted).
#include "reports/engine/furniture.h"
#include "reports/engine/rowsource.h"
#include "reports/gui/preview.h"
#include "store/store.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tekavo;
using namespace tekavo::reports;

namespace {
// The detail field reads the column "cim", the key that rows() fills, so the two must change
// together. The band heights also fix the page counts expected below: 24 rows go on a page, so
// 2000 rows make 83 full pages and one with 8 rows, 84 in all.
ReportLayout layout()
{
    ReportLayout r;
    r.title = QStringLiteral("Előnézet próba");
    r.bands << pageHeader(QStringLiteral("Fejléc"), 20);
    Band d;
    d.kind = BandKind::Detail;
    d.height = 10;
    d.elements << field(0, 1, 80, QStringLiteral("cim"), arial(9));
    r.bands << d;
    r.bands << pageFooter(8, standardFooterLeft(), {});
    return r;
}

// Numbering starts at 1, so rows(3) holds "Sor 1" to "Sor 3".
MemorySource rows(int n)
{
    MemorySource m;
    for (int i = 0; i < n; ++i)
        m.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("Sor %1").arg(i + 1)}};
    return m;
}
} // namespace

// Each test builds its own window over a memory source, so no test depends on the page or zoom
// another one left. File names and printer settings come from TestSeam, which must be given the
// answer before the save or print that uses it.
class TestPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Makes QStandardPaths answer with its separate test folders instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    // A failed check returns from the test at once and can leave a scripted answer unused, so the
    // seam is emptied both before and after a test.
    void init() { TestSeam::reset(); }

    void cleanup() { TestSeam::reset(); }

    void firstPageShowsWhileTheRestIsLaidOut()
    {
        // The source and the layout are declared before the window here and in the other tests, so
        // they are destroyed after it.
        const MemorySource src = rows(2000); // about 80 pages
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(w.layingOut());
        // The constructor must have laid out the first page but not much more: 10 pages or over
        // out of 84 would mean that the user waits for the layout.
        QVERIFY(w.pageCount() >= 1 && w.pageCount() < 10);
        const QString first = w.findChild<QLabel*>(QStringLiteral("lblOldal"))->text();
        // The plus sign marks a count that is still growing; the finished label below is exactly
        // "1 / 84".
        QVERIFY2(first.endsWith(QLatin1Char('+')), qPrintable(first));
        // The macro keeps processing events while it waits, so the layout can go on; a plain loop
        // here would block the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!w.layingOut(), 20000);
        QCOMPARE(w.pageCount(), 84);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblOldal"))->text(), QStringLiteral("1 / 84"));
        QVERIFY(w.statusText().contains(QStringLiteral("2000 sor")));
    }

    void navigationByKeysAndButtons()
    {
        const MemorySource src = rows(100);
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        // Completes the layout before going on, so the last page is known to be page 5: four pages
        // of 24 rows and one with 4.
        QVERIFY(w.finishLayout());
        QCOMPARE(w.pageCount(), 5);
        auto* prev = w.findChild<QToolButton*>(QStringLiteral("btnElozo"));
        auto* next = w.findChild<QToolButton*>(QStringLiteral("btnKovetkezo"));
        QVERIFY(!prev->isEnabled());
        next->click();
        QCOMPARE(w.currentPage(), 2);
        QTest::keyClick(&w, Qt::Key_PageDown);
        QCOMPARE(w.currentPage(), 3);
        QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w.currentPage(), 5);
        QVERIFY(!next->isEnabled());
        // Paging past the end must leave the page where it is, neither wrapping to 1 nor moving to
        // 6.
        QTest::keyClick(&w, Qt::Key_PageDown);
        QCOMPARE(w.currentPage(), 5);
        QTest::keyClick(&w, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w.currentPage(), 1);
        w.findChild<QToolButton*>(QStringLiteral("btnUtolso"))->click();
        QCOMPARE(w.currentPage(), 5);
        QTest::keyClick(&w, Qt::Key_PageUp);
        QCOMPARE(w.currentPage(), 4);
    }

    void zoomScalesThePage()
    {
        const MemorySource src = rows(3);
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        // The two fitting modes depend on the window's size, so it is fixed and the window is
        // really shown before anything is measured.
        w.resize(800, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setZoom(100);
        const double k100 = w.dotsPerMm();
        w.setZoom(200);
        QCOMPARE(w.dotsPerMm(), 2 * k100);
        w.setZoom(0); // whole page: the page fits the window
        const double whole = w.dotsPerMm();
        // An A4 page is 297 mm high and 210 mm wide. In 800 by 900 pixels the height allows at
        // most about 3.03 dots per mm and the width about 3.81, so fitting the width can't give a
        // smaller scale than fitting the whole page.
        QVERIFY(297 * whole <= 900);
        w.setZoom(-1); // page width
        QVERIFY(w.dotsPerMm() * 210 <= 800);
        QVERIFY(w.dotsPerMm() >= whole);
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("cbNagyitas"))->currentText(),
                 QStringLiteral("Oldalszélesség"));
        // Zooming in from a fitting mode has to turn the mode, stored as 0 or -1, into a real
        // percentage above 0.
        QTest::keyClick(&w, Qt::Key_Plus);
        QVERIFY(w.zoom() > 0);
    }

    void savesAndPrintsEveryPage()
    {
        QTemporaryDir dir;
        const MemorySource src = rows(60);
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        const QString pdf = dir.filePath(QStringLiteral("mentett.pdf"));
        TestSeam::nextFileName(pdf);
        // No finishLayout() call comes first, yet the file must hold the three pages that 60 rows
        // need.
        w.findChild<QToolButton*>(QStringLiteral("btnPdf"))->click();
        QVERIFY(QFile::exists(pdf));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString text = QString::fromLatin1(bytes);
        // Counts page objects in the raw file. The lookahead leaves out "/Type /Pages", the node
        // of the page tree, which would otherwise add to the count. Reading as Latin-1 gives one
        // character per byte, so binary parts do no harm.
        QCOMPARE(int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")))), 3);

        TestSeam::nextFileName(QString()); // cancelled: nothing written, no message
        QVERIFY(!w.savePdf());
        TestSeam::nextFileName(dir.filePath(QStringLiteral("nincs/ilyen.pdf")));
        QVERIFY(!w.savePdf());
        const auto shown = TestSeam::takeShown();
        // One message for three saves: the successful one and the cancelled one were silent, and
        // only the missing folder was reported.
        QCOMPARE(int(shown.size()), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("A fájl nem írható")));

        const QString printed = dir.filePath(QStringLiteral("nyomtato.pdf"));
        // The callback takes the place of the print dialog. It sends the output to a PDF file, so
        // the test needs no printer.
        TestSeam::nextPrint([printed](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(printed);
        });
        QVERIFY(w.printReport());
        QVERIFY(QFileInfo(printed).size() > 1000);
        TestSeam::nextPrint({});
        QVERIFY(!w.printReport());
    }

    // Save as PDF and print into a file never write over an open catalogue's files.
    void neverOverwritesCatalogue()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Data"));
        Store::createCatalogue(folder);
        Store store;
        store.open(folder);
        const QString db = store.databaseFile();
        const QString link = dir.filePath(QStringLiteral("lista.pdf"));
        QVERIFY(QFile::link(db, link));
        const auto bytes = [&db] {
            QFile f(db);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        const MemorySource src = rows(5);
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        TestSeam::takeShown();
        // Three ways to reach the catalogue: the database itself, a link to it with a harmless
        // name in another folder, and a journal name that doesn't exist yet. Comparing the chosen
        // path with the database's path would catch only the first.
        for (const QString& name : {db, link, QDir(folder).filePath(QStringLiteral("tekavo.db-journal"))}) {
            TestSeam::nextFileName(name);
            QVERIFY(!w.savePdf());
            TestSeam::nextPrint([name](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(name);
            });
            QVERIFY(!w.printReport());
            const auto shown = TestSeam::takeShown();
            // One refusal from the save and one from the print; taking the list in each round
            // keeps the rounds apart.
            QCOMPARE(int(shown.size()), 2);
            for (const auto& m : shown)
                QVERIFY2(m.text.contains(QStringLiteral("a katalógus saját fájlja")), qPrintable(m.text));
        }
        QCOMPARE(bytes(), before);
        // Hidden files are listed too, so a journal or a partly written file left in the folder
        // would fail the comparison.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("tekavo.db")});
    }

    void emptySourceStillGivesOnePage()
    {
        const MemorySource src;
        const ReportLayout r = layout();
        Tfrm_Preview w(r, src);
        QVERIFY(w.finishLayout());
        QCOMPARE(w.pageCount(), 1);
        // page() counts from 1. With no rows the footer still has to be printed, with a count of
        // 0.
        QVERIFY(w.page(1)->texts().contains(QStringLiteral("sorok száma: 0")));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after the class.
QTEST_MAIN(TestPreview)
#include "test_preview.moc"
