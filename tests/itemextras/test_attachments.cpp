// The attachment window of an item: list, attach, remove, open, preview, geometry.
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "itemextras/core/attachments.h"
#include "itemextras/gui/tfrm_megj.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTableView>

using namespace tekavo;

// Drives the attachment window and the command-line program against a throwaway catalogue,
// comparing grid rows, labels, messages and stored rows. A test queues the answers of coming
// dialogs in TestSeam, triggers an action of the window, then takes back what the dialogs, message
// boxes and shell calls recorded. Queued answers and recordings are shared state: answers go in
// before the trigger, and taking a recording empties it. The fixture is rebuilt before each test,
// so tests may change the catalogue and the files beside it freely.
class TestAttachments : public QObject
{
    Q_OBJECT
    CatalogueFixture* m_fx = nullptr;
    // Texts passed to the application error handler. Tests that expect a polite refusal check that
    // this stays empty, which tells a message to the user apart from a reported error.
    QStringList m_errors;

    // Creates a file below the fixture's folder and returns its full path. The name may hold
    // folders, as in "b/hátsó.jpg", so they are made first. The content is on disk when the caller
    // gets the path, because the local QFile closes as it goes out of scope.
    QString file(const QString& name, const QByteArray& data = "x")
    {
        const QString path = m_fx->dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    // Writes a real PNG of the given pixel size, for tests where the content must decode as an
    // image; file() writes only plain bytes.
    QString picture(const QString& name, const QSize& size)
    {
        const QString path = m_fx->dir.filePath(name);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path, "PNG");
        return path;
    }

    // Runs one whole attach. Both answers have to be queued before the trigger, since the dialogs
    // are answered while the action runs. If the window refuses the file before asking for a
    // description, that queued text stays behind until TestSeam::reset().
    void attach(Tfrm_Megj& w, const QString& path, const QString& description)
    {
        TestSeam::nextFileName(path);
        TestSeam::nextText(description);
        w.aUj->trigger();
    }

    // Flattens the grid to "description|date" strings in display order, so that one comparison
    // covers content, order and row count.
    QStringList gridRows(Tfrm_Megj& w)
    {
        QStringList rows;
        auto* m = w.grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        // The handler captures this object and stays installed for the whole run; init() empties
        // the list, so one test's errors do not show up in the next.
        SetAppErrorHandler([this](const QString& t) { m_errors << t; });
    }

    void init()
    {
        TestSeam::reset();
        // The previous test's fixture is deleted here and not in cleanup(), so cleanupTestCase()
        // is left with just the last one to delete. Each test therefore starts with items 7 and 8
        // and no attachments from an earlier test.
        delete m_fx;
        m_fx = new CatalogueFixture;
        InitBasicServices(m_fx->dir.filePath(QStringLiteral("prog")),
                          m_fx->dir.filePath(QStringLiteral("common")));
        m_fx->addItem(7, 1, QStringLiteral("Egri csillagok"));
        m_fx->addItem(8, 1, QStringLiteral("Más könyv"));
        // Drains whatever the setup itself recorded, so the first take in a test returns only what
        // that test caused. The checks on exact counts and on value(0) depend on this.
        TestSeam::takeShown();
        TestSeam::takeLines(TestSeam::Kind::Shell);
        TestSeam::takeLines(TestSeam::Kind::FileName);
        TestSeam::takeLines(TestSeam::Kind::Text);
        m_errors.clear();
    }

    void cleanup() { TestSeam::reset(); }

    void cleanupTestCase() { delete m_fx; }

    void attachListSortedByPathWithTitle()
    {
        // A row of the other item, put in before the window loads. It must stay out of the grid,
        // and the count at the end shows that attaching to item 7 added nothing to item 8.
        m_fx->store.exec(QStringLiteral("INSERT INTO megj (konyv, doknev, doknev_rovid, datum) VALUES "
                                        "(8, '/x/masik.jpg', 'másik tétel', '2020-01-01')"));
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        QCOMPARE(w.windowTitle(), QStringLiteral("Képek, egyebek"));
        QCOMPARE(w.titleLabel->text(), QStringLiteral("Egri csillagok"));
        QCOMPARE(w.grid->model()->rowCount(), 0); // only this item's rows
        QCOMPARE(w.statusText(), QStringLiteral("0: 0"));
        // The names are picked so that the possible orders differ: "b/hátsó.jpg" is attached
        // first, and comes first by bare file name and by description too. Only ordering by the
        // full path puts "a/zzz.jpg" on top.
        const QString b = file(QStringLiteral("b/hátsó.jpg"));
        const QString a = file(QStringLiteral("a/zzz.jpg"));
        attach(w, b, QStringLiteral("Hátsó borító"));
        // The recorded request reads "title|start folder|filter". The start folder is left
        // unchecked here, as nothing is attached yet; the second request below checks it as
        // section 1.
        const QString request = TestSeam::takeLines(TestSeam::Kind::FileName).value(0);
        QVERIFY(request.startsWith(QStringLiteral("Dokumentum csatolás|")));
        QVERIFY(request.endsWith(QStringLiteral("|JPEG képek (*.jpg *.jpeg);;Minden file (*)")));
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Text),
                 QStringList{QStringLiteral("Rövid leírás|Add meg a rövid leírást")});
        // 61 characters, which is over the limit of 50 for a description: the window shortens it
        // and does not refuse it.
        attach(w, a, QString(61, QLatin1Char('h')));
        // The second dialog opened in the folder of the current attachment.
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName).value(0).section(QLatin1Char('|'), 1, 1),
                 QFileInfo(b).absolutePath());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
        // Sorted by the full path, not by the description; the description cut at 50.
        QCOMPARE(gridRows(w), QStringList({QString(50, QLatin1Char('h')) + QLatin1Char('|') + today,
                                           QStringLiteral("Hátsó borító|") + today}));
        QCOMPARE(w.pathLabel->text(), QDir::toNativeSeparators(a)); // the new row is current
        // Number of rows, then the one-based position of the current row. The new row sorted to
        // index 0, hence "2: 1"; an empty list gives "0: 0".
        QCOMPARE(w.statusText(), QStringLiteral("2: 1"));
        QCOMPARE(w.grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), HighlightColor());
        Statement s(m_fx->store, QStringLiteral("SELECT COUNT(*) FROM megj WHERE konyv = 8"));
        s.step();
        QCOMPARE(s.int64(0), 1);
    }

    // Covers the three ways an attach ends without a new row: cancelled file dialog, cancelled
    // description, and a file already attached to the item.
    void cancelsAddNothingAndTheSameFileOnlyOnce()
    {
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        TestSeam::nextFileName(QString());
        w.aUj->trigger();
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Text).isEmpty()); // no prompt after a cancelled dialog
        const QString a = file(QStringLiteral("a.jpg"));
        TestSeam::nextFileName(a);
        TestSeam::nextText(QString()); // cancel the description
        w.aUj->trigger();
        QCOMPARE(w.grid->model()->rowCount(), 0);
        attach(w, a, QStringLiteral("első"));
        // Another description does not make it another attachment: the path decides. The grid
        // keeps its single row and the user gets one message.
        attach(w, a, QStringLiteral("második"));
        QCOMPARE(gridRows(w).size(), 1);
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("Ez a fájl már csatolva van")));
        QVERIFY(m_errors.isEmpty());
    }

    // Removing takes away the catalogue row only; the file on disk has to survive. The test goes
    // through no row, a refused question, a row that has vanished meanwhile, and a normal removal.
    void deleteKeepsTheFileAndAsksFirst()
    {
        const QString a = file(QStringLiteral("a.jpg"));
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        w.aTorol->trigger(); // empty list: nothing, no question
        QVERIFY(TestSeam::takeShown().isEmpty());
        attach(w, a, QStringLiteral("a"));
        TestSeam::nextAnswer(false);
        w.aTorol->trigger();
        QCOMPARE(w.grid->model()->rowCount(), 1);
        auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Megerősítés"));
        QCOMPARE(shown.first().text, QStringLiteral("Valóban töröljem a sort?"));
        // Another program removed the row meanwhile: told, not an error.
        m_fx->store.exec(QStringLiteral("DELETE FROM megj"));
        // The window still shows the row that was deleted behind its back. Two messages follow,
        // the question and then the notice about the other program, and the stale row leaves the
        // grid.
        TestSeam::nextAnswer(true);
        w.aTorol->trigger();
        shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.last().text.contains(QStringLiteral("másik program")));
        QCOMPARE(w.grid->model()->rowCount(), 0);
        // Attaching the same file again works, because the earlier row is gone and the once-only
        // rule no longer applies.
        attach(w, a, QStringLiteral("a"));
        TestSeam::nextAnswer(true);
        w.aTorol->trigger();
        QCOMPARE(w.grid->model()->rowCount(), 0);
        QCOMPARE(w.statusText(), QStringLiteral("0: 0"));
        QVERIFY(QFileInfo::exists(a));
    }

    // The shell receives the path with forward slashes, as file() built it, while the message to
    // the user shows it with native separators. Clicking the path line does the same as the open
    // action.
    void openThroughTheShellOrSayWhatIsMissing()
    {
        const QString a = file(QStringLiteral("dok/leírás.pdf"));
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        w.aMegnyit->trigger(); // no row: nothing is handed over
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty());
        attach(w, a, QStringLiteral("leírás"));
        w.aMegnyit->trigger();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell), QStringList{a});
        QTest::mouseClick(w.pathLabel, Qt::LeftButton);
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell), QStringList{a});
        // The file disappears after it was attached, so the row is still there but opening must
        // stop at a message and hand nothing to the shell.
        QFile::remove(a);
        w.aMegnyit->trigger();
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty());
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("A csatolt fájl nem található:\r\n") + QDir::toNativeSeparators(a));
    }

    void picturePreviewLoadsInTheBackground()
    {
        const QString big = picture(QStringLiteral("nagy.png"), QSize(2000, 1000));
        const QString text = file(QStringLiteral("jegyzet.txt"), "nem kép");
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        attach(w, big, QStringLiteral("kép"));
        // The picture is loaded off the main flow, so the check keeps the event loop running until
        // loading ends. Reading previewImage() straight after attach() could find nothing yet.
        QTRY_VERIFY(!w.previewLoading());
        // The ratio is kept: 2000 wide shrinks to 240, a factor of 0.12, and 1000 high becomes
        // 120.
        QCOMPARE(w.previewImage().size(), QSize(240, 120)); // scaled into the pane
        attach(w, text, QStringLiteral("szöveg"));
        QTRY_VERIFY(!w.previewLoading());
        // The new current row is not a picture, so the image of the previous row must be gone and
        // not linger beside the wrong file.
        QVERIFY(w.previewImage().isNull());
        QCOMPARE(w.Preview->text(), QStringLiteral("Nincs előnézet"));
        QVERIFY(!IsPicture(text));
        QVERIFY(IsPicture(big));
    }

    void geometryAndColumns()
    {
        // The stored geometry has to be in place before the window is built, or the window would
        // open at its own size.
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Left"), QStringLiteral("40"));
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Top"), QStringLiteral("30"));
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Width"), QStringLiteral("700"));
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Height"), QStringLiteral("500"));
        {
            Tfrm_Megj w(m_fx->store, 7);
            w.load();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.size(), QSize(700, 500));
            // The columns share the grid width less 44 pixels as 67 to 33. For a grid 600 wide,
            // 556 remain: 372.52 rounds to 373 and 183.48 to 183.
            const int avail = w.grid->width() - 44;
            QCOMPARE(w.grid->columnWidth(0), int(std::lround(avail * 0.67)));
            QCOMPARE(w.grid->columnWidth(1), int(std::lround(avail * 0.33)));
            w.resize(640, 480);
            w.aBezar->trigger();
        }
        // Read after the inner block, when the window has been closed and destroyed, so the new
        // width had its chance to be saved.
        QCOMPARE(IniReadStr(QStringLiteral("frm_Megj"), QStringLiteral("Width"), QString()),
                 QStringLiteral("640"));
    }

    // The command line lists, attaches and removes through the same rules.
    void commandLine()
    {
        // Runs the program on the fixture's own database and returns its exit code. Standard
        // output is read only when the caller passes a buffer; the calls that add or remove need
        // just the code.
        auto run = [this](const QStringList& args, QByteArray* out = nullptr) {
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                    QStringList{QStringLiteral("--db"), m_fx->location, QStringLiteral("megj")} + args);
            p.waitForFinished(30000);
            if (out)
                *out = p.readAllStandardOutput();
            return p.exitCode();
        };
        const QString a = file(QStringLiteral("k/borító.jpg"));
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7"), QStringLiteral("--add"), a,
                      QStringLiteral("--desc"), QString(60, QLatin1Char('d'))}),
                 0);
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7"), QStringLiteral("--add"), a}),
                 1); // once only
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7"), QStringLiteral("--add"),
                      m_fx->dir.filePath(QStringLiteral("nincs.jpg"))}),
                 1);
        QByteArray out;
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7")}, &out), 0);
        // One row after three add calls shows that the two failed ones stored nothing. The
        // description is cut from 60 to 50 as in the window, but the date is printed in ISO form
        // and not as yyyy.MM.dd.
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("doknev\tdoknev_rovid\tdatum\n") +
                                             QDir::toNativeSeparators(a) + QLatin1Char('\t') +
                                             QString(50, QLatin1Char('d')) + QLatin1Char('\t') +
                                             QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('\n'));
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7"), QStringLiteral("--remove"), a}), 0);
        // The second removal finds no such row and reports it through exit code 1.
        QCOMPARE(run({QStringLiteral("--item"), QStringLiteral("7"), QStringLiteral("--remove"), a}), 1);
        QVERIFY(QFileInfo::exists(a));
    }

    // A path longer than the catalogue holds is refused with the reason before anything is
    // asked or stored; it is never stored cut (which would name a folder or another file).
    void tooLongPathIsRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        // 255 and 256 stand on either side of the limit, so a comparison that is off by one fails
        // in one of the two rows.
        QTest::newRow("255: fits") << 255 << true;
        QTest::newRow("256") << 256 << false;
        QTest::newRow("273") << 273 << false;
    }
    void tooLongPathIsRefused()
    {
        QFETCH(int, length);
        QFETCH(bool, stored);
        // Folders of 40 characters down to the wanted length of the whole path.
        QString path = QDir(m_fx->dir.path()).absolutePath();
        // Stops while there is room for a file name. With a start of 60 and a length of 255 it
        // adds four folders and ends at 224; the name then gets 255 - 224 - 5 = 26 letters, and
        // 224 + 1 + 26 + 4 makes 255.
        while (path.size() + 41 < length - 8)
            path += QLatin1Char('/') + QString(40, QLatin1Char('m'));
        path += QLatin1Char('/') + QString(length - int(path.size()) - 5, QLatin1Char('k')) +
                QStringLiteral(".jpg");
        QCOMPARE(path.size(), length);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile(path).open(QIODevice::WriteOnly);
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        for (int attempt = 0; attempt < 2; ++attempt) {
            attach(w, path, QStringLiteral("borító"));
            const QList<TestSeam::Shown> shown = TestSeam::takeShown();
            if (stored) {
                // The attempt number doubles as the expected message count: 0 when the path is
                // first stored, 1 when the repeat is turned down.
                QCOMPARE(shown.size(), attempt); // the second time: already attached
                continue;
            }
            QCOMPARE(shown.size(), 1);
            QVERIFY2(
                shown.first().text.startsWith(
                    QStringLiteral("A fájl teljes elérési útja %1 karakter hosszú, a katalógus legfeljebb "
                                   "255 karakteres utat tud tárolni, ezért nem csatoltam:")
                        .arg(length)),
                qPrintable(shown.first().text));
            QVERIFY(TestSeam::takeLines(TestSeam::Kind::Text).isEmpty()); // refused before the description
            TestSeam::reset(); // drops the description that was not asked for
        }
        Statement s(m_fx->store, QStringLiteral("SELECT doknev FROM megj"));
        // step() is true only if a row came back, so this one line checks both outcomes: stored
        // when it fits, an empty table when it does not.
        QCOMPARE(s.step(), stored);
        if (stored)
            QCOMPARE(s.value(0).toString(), QDir::toNativeSeparators(path));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        // The same rule below the window.
        if (!stored)
            QVERIFY_THROWS_EXCEPTION(StoreError,
                                     attachments::add(w.table(), 7, path, QString(), QDate(2020, 1, 1)));
    }

    // A long path does not widen the window: the path line shows it shortened in the middle
    // and holds it whole.
    void longPathKeepsTheWindowWidth()
    {
        QString path = QDir(m_fx->dir.path()).absolutePath();
        // Each round adds 31 characters and the last one starts at 199 or less, so the folders end
        // at 230 at most. With the 11 characters of the file name that is 241, within the limit of
        // 255 checked below.
        while (path.size() < 200)
            path += QLatin1Char('/') + QString(30, QLatin1Char('m'));
        path += QStringLiteral("/borító.jpg");
        QVERIFY(path.size() <= 255);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile(path).open(QIODevice::WriteOnly);
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Width"), QStringLiteral("591"));
        IniWriteStr(QStringLiteral("frm_Megj"), QStringLiteral("Height"), QStringLiteral("489"));
        Tfrm_Megj w(m_fx->store, 7);
        w.load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        attach(w, path, QStringLiteral("borító"));
        // Gives the layout time to react to the new label text; a window that grows would do so
        // only once its events are handled.
        QTest::qWait(50);
        QCOMPARE(w.pathLabel->text(), QDir::toNativeSeparators(path));
        QCOMPARE(w.width(), 591);
        // A long path must not raise the minimum width either, or the user could no longer make
        // the window narrower, as the resize to 560 does.
        QVERIFY(w.minimumSizeHint().width() < 591);
        // Makes sure the case is a real one: the full text is wider than the label, so it cannot
        // be shown there without shortening.
        QVERIFY(w.pathLabel->fontMetrics().horizontalAdvance(path) > w.pathLabel->width());
        w.resize(560, 489);
        QCOMPARE(w.width(), 560);
        w.aBezar->trigger();
        QCOMPARE(IniReadStr(QStringLiteral("frm_Megj"), QStringLiteral("Width"), QString()),
                 QStringLiteral("560"));
    }

    // 999 is not among the items init() adds. The window must load without a title, rows or a
    // current path.
    void unknownItemOpensEmpty()
    {
        Tfrm_Megj w(m_fx->store, 999);
        w.load();
        QCOMPARE(w.titleLabel->text(), QString());
        QCOMPARE(w.grid->model()->rowCount(), 0);
        QCOMPARE(w.pathLabel->text(), QString());
    }
};

// Supplies main() with an application object, which the windows need. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAttachments)
#include "test_attachments.moc"
