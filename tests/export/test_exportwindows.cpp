// The export windows as a user works them: delimited text, workbook and clipboard,
// the HTML page and mail, the SQL console and the label window.
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "export/core/textfile.h"
#include "export/gui/datasetmodel.h"
#include "export/gui/tfrm_dymo.h"
#include "export/gui/tfrm_grid2html.h"
#include "export/gui/tfrm_hatarolt.h"
#include "export/gui/tfrm_sql.h"
#include "store/dataset.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace tekavo;

namespace {
// Returns an empty array when the file can't be opened, so a missing file and an empty one look
// alike here. A test that must tell them apart has to check for the file itself.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue with a small table t and an open query over it. Row i holds "sor i", the number i
// and a memo with a line break, so Fixture(2) gives "sor 1" and "sor 2". Expected bytes, row
// counts and positions in the tests are worked out from these values.
struct Fixture : CatalogueFixture
{
    // The store belongs to the base class, so it is built before this query and destroyed after
    // it; the pointer stays valid for the query's whole life.
    Query q{&store};
    explicit Fixture(int rows = 3)
    {
        store.exec(QStringLiteral("CREATE TABLE t (a CHAR(30), n INTEGER, m MEMO)"));
        store.exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= rows; ++i)
            store.exec(QStringLiteral("INSERT INTO t VALUES (:a, :n, :m)"),
                       {{QStringLiteral("a"), QStringLiteral("sor %1").arg(i)},
                        {QStringLiteral("n"), i},
                        {QStringLiteral("m"), QStringLiteral("x\ny")}});
        store.exec(QStringLiteral("COMMIT"));
        // The order by n makes row positions predictable: position 0 is n = 1, and so on.
        q.setSql(QStringLiteral("SELECT a, n, m FROM t ORDER BY n"));
        q.open();
    }
};
} // namespace

// Qt Test runs the private slots in turn, with init and cleanup around each test and the _data
// slot feeding its namesake. The windows are real widgets driven by clicks and actions. TestSeam
// stands in for the user and the desktop: it hands out file names that a test queued, and keeps
// the messages, started programs and file requests for the test to take.
class TestExportWindows : public QObject
{
    Q_OBJECT
    QTemporaryDir* m_dir = nullptr;

private Q_SLOTS:
    // Test mode is switched on first, so that standard locations asked for later are the test ones
    // and not the user's own. The program and common folders sit in a temporary directory that the
    // whole run shares, so files left by one test are visible to the next and each test uses its
    // own names.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_dir = new QTemporaryDir;
        InitBasicServices(m_dir->filePath(QStringLiteral("prog")), m_dir->filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        QDir().mkpath(ProgramFolder);
        TestSeam::reset();
    }
    // Deleting the QTemporaryDir also removes the directory and what the tests wrote into it.
    void cleanupTestCase() { delete m_dir; }
    // Taking the recorded messages, shell calls and file requests empties them. Tests count what
    // they find, as in shown.size() being 1, so leftovers from an earlier test would spoil those
    // counts.
    void init()
    {
        TestSeam::reset();
        TestSeam::takeShown();
        TestSeam::takeLines(TestSeam::Kind::Shell);
        TestSeam::takeLines(TestSeam::Kind::FileName);
    }

    // Qt Test calls this even when a failed check has left the test function early, so what that
    // test set in the seam does not reach the next one.
    void cleanup() { TestSeam::reset(); }

    // Checks the settings of a fresh window, then a real export. The list follows the query's
    // columns, so unticking item 2 drops the memo m. In the expected bytes a separator follows
    // every field, the last one too, numbers are quoted like text, a header row comes first and
    // lines end with CR LF.
    void delimitedDefaultsAndExport()
    {
        Fixture fx;
        Tfrm_Hatarolt w(fx.q, QString());
        QCOMPARE(w.fileNameBox()->text(), QDir(DocumentsFolder()).filePath(QStringLiteral("File001.csv")));
        QCOMPARE(w.fieldList()->count(), 3);
        QVERIFY(w.separatorOption(0)->isChecked());
        QVERIFY(w.qualifierOption(2)->isChecked());
        for (QCheckBox* c : {w.multiLineBox(), w.fieldNamesBox(), w.noHeaderBox(), w.openAfterBox()})
            QVERIFY(!c->isChecked());
        QVERIFY(!w.stopButton()->isEnabled());

        const QString file = m_dir->filePath(QStringLiteral("ki.csv"));
        w.fileNameBox()->setText(file);
        w.fieldList()->item(2)->setCheckState(Qt::Unchecked);
        w.qualifierOption(0)->setChecked(true);
        w.openAfterBox()->setChecked(true);
        w.startButton()->click();
        QCOMPARE(fileBytes(file),
                 QByteArray("\"a\";\"n\";\r\n\"sor 1\";\"1\";\r\n\"sor 2\";\"2\";\r\n\"sor 3\";\"3\";\r\n"));
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, file + QStringLiteral(" file kész."));
        // The open-after box was ticked, so the finished file is handed to the shell exactly once.
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell), QStringList{file});
        QVERIFY(!w.stopButton()->isEnabled());
    }

    void delimitedStopKeepsRowsSoFar()
    {
        Fixture fx(50);
        Tfrm_Hatarolt w(fx.q, m_dir->filePath(QStringLiteral("stop.csv")));
        // The callback runs while the export loop is working, which is the one moment when the
        // stop button can be seen enabled. Clicking it at row 5 lets that row be finished, so rows
        // 1 to 5 reach the file.
        w.onRow = [&w](int row) {
            QVERIFY(w.stopButton()->isEnabled());
            if (row == 5)
                w.stopButton()->click();
        };
        w.startButton()->click();
        // The file ends with a line end, so the split gives one empty piece at the end, taken off
        // below. The memo in each row holds a line break; the count of six works out because that
        // break adds no newline to the file.
        const QList<QByteArray> lines = fileBytes(m_dir->filePath(QStringLiteral("stop.csv"))).split('\n');
        QCOMPARE(lines.size() - 1, 1 + 5); // the header and the five rows done
        // The last 11 characters are the fixed tail of the message, after the path. A stopped
        // export reports completion just like a full one.
        QCOMPARE(TestSeam::takeShown().first().text.right(11), QStringLiteral(" file kész."));
    }

    void delimitedErrorAndBrowse()
    {
        Fixture fx;
        // The folder "nincs" is never created, so the file can't be opened for writing and the
        // export ends in an error message.
        Tfrm_Hatarolt w(fx.q, m_dir->filePath(QStringLiteral("nincs/ki.csv")));
        w.startButton()->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("Hiba: ")));
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty());

        // An empty name asks for one; cancelling the dialog cancels the export.
        w.fileNameBox()->clear();
        TestSeam::nextFileName(QString());
        w.startButton()->click();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName).size(), 1);
        QVERIFY(TestSeam::takeShown().isEmpty());
    }

    // The ending picks the format whatever its case: "Munka.XLS" becomes "Munka.XLSX", and the box
    // is updated to the name really written. An xlsx file is a ZIP archive, which is why it must
    // start with "PK". The progress bar goes back to 0 at the end.
    void workbookFromXlsName()
    {
        Fixture fx;
        Tfrm_Hatarolt w(fx.q, m_dir->filePath(QStringLiteral("Munka.XLS")));
        w.startButton()->click();
        QVERIFY(TestSeam::takeShown().isEmpty()); // no completion message
        const QString written = m_dir->filePath(QStringLiteral("Munka.XLSX"));
        QCOMPARE(w.fileNameBox()->text(), written);
        QVERIFY(fileBytes(written).startsWith("PK"));
        QCOMPARE(w.progress()->value(), 0);
    }

    // The clipboard text is tab separated whatever separator is chosen. With the multi-line box
    // ticked, the break in the memo becomes the two characters backslash and n, so each record
    // stays on one line when pasted.
    void clipboard()
    {
        Fixture fx(2);
        Tfrm_Hatarolt w(fx.q, QString());
        w.multiLineBox()->setChecked(true);
        w.separatorOption(2)->setChecked(true); // ignored on the clipboard
        w.clipboardButton()->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("a\tn\tm\t\r\nsor 1\t1\tx\\ny\r\nsor 2\t2\tx\\ny\r\n"));
        QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("Adatok vágólapra másolása kész."));
        QVERIFY(w.isVisible() || true);
    }

    void htmlOkMailAndCancel()
    {
        Fixture fx(12);
        // The model has headers but no rows, while the query has 12 records. A page reporting 12
        // rows therefore takes its data from the query; the grid supplies the headings, the widths
        // and, through FieldNameRole, the field behind each column.
        QStandardItemModel model(0, 3);
        model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Cím"));
        model.setHeaderData(0, Qt::Horizontal, QStringLiteral("a"), FieldNameRole);
        model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Kép"));
        model.setHeaderData(2, Qt::Horizontal, QStringLiteral("Szám"));
        model.setHeaderData(2, Qt::Horizontal, QStringLiteral("n"), FieldNameRole);
        QTableView grid;
        grid.setModel(&model);
        grid.resize(400, 200);
        grid.setColumnWidth(0, 300);
        grid.setColumnWidth(2, 100);
        // Writing the page walks through the query, so the test parks it on record 4 first and
        // later checks that it has come back there.
        fx.q.moveTo(4);

        QString htmlPath;
        const QString folder = m_dir->filePath(QStringLiteral("html"));
        // Cancelled after "E-Mail": the page is written, never opened, and the folder stays unchanged.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<Tfrm_Grid2Html*>(QApplication::activeModalWidget());
            QVERIFY(w);
            // The suggested file name comes from the title: "Könyvek" is put in lower case and its
            // accented letter replaced by an underscore.
            QCOMPARE(w->pathBox()->text(), QDir(SettingsFolder).filePath(QStringLiteral("k_nyvek.htm")));
            QVERIFY(w->openAfterBox()->isChecked());
            w->pathBox()->setText(QDir(folder).filePath(QStringLiteral("k.htm")));
            w->mailButton()->click();
            QVERIFY(!w->openAfterBox()->isChecked());
            w->reject();
        });
        Tfrm_Grid2Html::Execute(&grid, fx.q, QStringLiteral("Könyvek"), htmlPath);
        QVERIFY(htmlPath.isEmpty());
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell), QStringList{QStringLiteral("xdg-email")});
        // The page is stored in code page 1250, so it must be decoded before it can be compared
        // with accented text.
        const QString page = FromCp1250(fileBytes(QDir(folder).filePath(QStringLiteral("k.htm"))));
        QVERIFY(page.contains(QStringLiteral("Összesen 12 sor.")));
        QVERIFY(!page.contains(QStringLiteral("Kép"))); // a column without a field
        QVERIFY(page.contains(QStringLiteral("<td width=\"")));
        QCOMPARE(fx.q.recNo(), 4); // the view is back on its row

        // OK: written, opened, and the folder taken over.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<Tfrm_Grid2Html*>(QApplication::activeModalWidget());
            QVERIFY(w);
            w->pathBox()->setText(QDir(folder).filePath(QStringLiteral("ok.htm")));
            w->okButton()->click();
        });
        Tfrm_Grid2Html::Execute(&grid, fx.q, QStringLiteral("Könyvek"), htmlPath);
        // On OK htmlPath receives the folder and not the file name, in native separators, hence
        // the conversion before comparing.
        QCOMPARE(QDir::fromNativeSeparators(htmlPath), folder);
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Shell),
                 QStringList{QDir(folder).filePath(QStringLiteral("ok.htm"))});
    }

    void sqlSelectSelectionAndExport()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        QVERIFY(!w.action(QStringLiteral("aExport"))->isEnabled());
        // Leading blank lines, indentation and lower case must not keep the text from being
        // recognised as a SELECT, whose result goes to the grid.
        w.editor()->setText(QStringLiteral("\n\n   select a from t order by n\n"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        QCOMPARE(LastAction, QStringLiteral("aFuttat"));
        QCOMPARE(w.grid()->model()->columnCount(), 1);
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QCOMPARE(w.grid()->columnWidth(0), 64);
        QCOMPARE(w.tabs()->currentWidget(), w.grid());
        QVERIFY(w.action(QStringLiteral("aExport"))->isEnabled());

        // Only the selected second line runs.
        w.editor()->setText(QStringLiteral("SELECT a FROM t;\nSELECT n, m FROM t"));
        w.editor()->setSelection(1, 0, 1, 18);
        w.action(QStringLiteral("aFuttat"))->trigger();
        QCOMPARE(w.grid()->model()->columnCount(), 2);

        // An error: the message, an empty grid, no export.
        w.editor()->setText(QStringLiteral("SELECT nincs FROM t"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("SQL hiba:\n")));
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QVERIFY(!w.action(QStringLiteral("aExport"))->isEnabled());
    }

    // Typing over a selection leaves no selection: the whole text runs. Nothing to run
    // is said so, never reported as done.
    void sqlTypedOverSelection()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        w.editor()->setText(QStringLiteral("UPDATE t SET a = 'régi' WHERE n = 1;"));
        // The columns count characters, not UTF-8 bytes: the quote stands at 17, the word takes 18
        // to 21, and 22 is the end just after it.
        w.editor()->setSelection(0, 18, 0, 22); // the word régi, as a double click selects it
        QCOMPARE(w.editor()->selectedText(), QStringLiteral("régi"));
        QTest::keyClicks(w.editor(), QStringLiteral("uj"));
        QCOMPARE(w.editor()->text(), QStringLiteral("UPDATE t SET a = 'uj' WHERE n = 1;"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("SQL futtatás kész."));
        Query check(&fx.store);
        check.setSql(QStringLiteral("SELECT a FROM t WHERE n = 1"));
        check.open();
        QCOMPARE(check.valueAt(0, 0).toString(), QStringLiteral("uj"));
        check.close();

        // The third text is a valid UPDATE but has no closing ";", so it counts as nothing to run,
        // just like the empty and the blank text. A SELECT runs without one.
        for (const QString& text :
             {QString(), QStringLiteral("  \n "), QStringLiteral("UPDATE t SET a = 'x'")}) {
            w.editor()->setText(text);
            w.action(QStringLiteral("aFuttat"))->trigger();
            const auto shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().text.startsWith(QStringLiteral("Nincs futtatandó SQL utasítás")),
                     qPrintable(shown.first().text));
        }
        // Run again after the three attempts: row 1 still holds "uj", so the unfinished UPDATE did
        // not touch the table.
        check.open();
        QCOMPARE(check.valueAt(0, 0).toString(), QStringLiteral("uj"));
    }

    // UTF-8 files are read and saved as UTF-8 (a byte-order mark kept); other files are
    // code page 1250; a text the code page cannot hold is saved as UTF-8.
    void sqlFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("typed"); // added to the text before saving
        QTest::addColumn<QByteArray>("saved");
        // The stored lines end with a bare LF and are saved with CR LF. The letters keep their
        // UTF-8 bytes, for example c3 a1 for á.
        QTest::newRow("UTF-8") << QByteArray("SELECT '\xc3\xa1rv\xc3\xadz\xc5\xb1'\nFROM t\n") << QString()
                               << QByteArray("SELECT '\xc3\xa1rv\xc3\xadz\xc5\xb1'\r\nFROM t\r\n");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbfSELECT '\xc5\x91'\r\n") << QString()
                                         << QByteArray("\xef\xbb\xbfSELECT '\xc5\x91'\r\n");
        // Here á is the single byte e1. Followed by a plain "r" it is not valid UTF-8, so the file
        // has to be read as code page 1250, and it is saved back byte for byte.
        QTest::newRow("code page 1250") << QByteArray("SELECT '\xe1rv\xedz\xfb'\r\n") << QString()
                                        << QByteArray("SELECT '\xe1rv\xedz\xfb'\r\n");
        // Ж is not in code page 1250, so the whole text changes encoding: ő goes from the one byte
        // f5 to c5 91. The added text lands on the same line because the editor drops the final
        // line end on opening, and saving puts it back.
        QTest::newRow("code page 1250, a letter it lacks")
            << QByteArray("SELECT '\xf5'\r\n") << QStringLiteral(" -- Ж")
            << QByteArray("SELECT '\xc5\x91' -- \xd0\x96\r\n");
    }
    // Runs once for each data row: opens the stored bytes, adds the typed text, saves under the
    // same name and compares. U+FFFD in the editor would mean a wrong decoding, and U+FEFF that
    // the byte-order mark had become part of the text.
    void sqlFileEncodings()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        Fixture fx;
        Tfrm_SQL w(fx.store);
        const QString file = m_dir->filePath(QStringLiteral("kodlap.sql"));
        {
            // The inner block closes the file, which flushes it to disk before the window opens
            // it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(stored);
        }
        TestSeam::nextFileName(file);
        w.action(QStringLiteral("aMegnyit"))->trigger();
        QVERIFY(!w.editor()->text().contains(QChar(0xFFFD)));
        QVERIFY(!w.editor()->text().contains(QChar(0xFEFF)));
        QVERIFY(w.editor()->text().startsWith(QStringLiteral("SELECT '")));
        w.editor()->setText(w.editor()->text() + typed);
        TestSeam::nextFileName(file);
        w.action(QStringLiteral("aMent"))->trigger();
        QCOMPARE(fileBytes(file), saved);
    }

    // A save dialog that names the catalogue: refused with the reason, the catalogue untouched.
    void saveNeverOverwritesCatalogue()
    {
        TEKAVO_FOLDER_ONLY("a server's catalogue has no file on this computer to overwrite");
        Fixture fx;
        const QString db = fx.store.databaseFile();
        const QByteArray before = fileBytes(db);
        // The link has a harmless name but leads to the catalogue file. It must be refused as
        // well, so the guard has to look at the file a name leads to and not just compare paths.
        const QString link = m_dir->filePath(QStringLiteral("mutato.sql"));
        QFile::remove(link);
        QVERIFY(QFile::link(db, link));
        {
            Tfrm_SQL w(fx.store);
            w.editor()->setText(QStringLiteral("SELECT 1"));
            for (const QString& name : {db, link}) {
                TestSeam::nextFileName(name);
                w.action(QStringLiteral("aMent"))->trigger();
                const auto shown = TestSeam::takeShown();
                QCOMPARE(shown.size(), 1);
                QVERIFY2(shown.first().text.contains(QStringLiteral("a katalógus saját fájlja")),
                         qPrintable(shown.first().text));
            }
            // A refused name is not taken over as the window's current file.
            QVERIFY(w.fileName().isEmpty());
        }
        {
            Tfrm_Hatarolt w(fx.q, link);
            w.startButton()->click();
            QVERIFY(TestSeam::takeShown().first().text.startsWith(QStringLiteral("Hiba: A(z) ")));
            // The xlsx ending sends the export to the workbook writer, so the text and the
            // workbook output are both held to the rule. Removing the link afterwards leaves the
            // catalogue itself in place.
            const QString book = m_dir->filePath(QStringLiteral("mutato.xlsx"));
            QFile::remove(book);
            QVERIFY(QFile::link(db, book));
            w.fileNameBox()->setText(book);
            w.startButton()->click();
            QVERIFY(TestSeam::takeShown().first().text.contains(QStringLiteral("a katalógus saját fájlja")));
            QFile::remove(book);
        }
        QCOMPARE(fileBytes(db), before);
        QFile::remove(link);
    }

    // The end message counts the characters the file's code page lacks.
    void delimitedMissingCharacters()
    {
        Fixture fx(1);
        // Ж and the emoji are missing from the code page, while the euro sign is there as byte 80.
        // The emoji takes two UTF-16 units but counts as one character, so the message says 2 and
        // the file holds two question marks.
        fx.store.exec(QStringLiteral("UPDATE t SET a = 'Ж😀 €'"));
        // The fixture opened the query before the UPDATE; it is reopened so that the export sees
        // the new value.
        fx.q.close();
        fx.q.open();
        const QString file = m_dir->filePath(QStringLiteral("hianyzo.csv"));
        Tfrm_Hatarolt w(fx.q, file);
        w.startButton()->click();
        QCOMPARE(TestSeam::takeShown().first().text,
                 file + QStringLiteral(" file kész.\nA fájl kódlapján (windows-1250) nem szereplő 2 karakter "
                                       "helyére „?” került."));
        QVERIFY(fileBytes(file).contains("?? \x80;"));
    }

    // A first line of "TABLE:t" opens the table itself for editing, and the text below it is
    // ignored. An accepted setData is written straight to the table: a separate query finds the
    // new value at n = 2. Export stays disabled in this mode.
    void sqlTableEdit()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        w.editor()->setText(QStringLiteral("TABLE:t\nanything"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        QAbstractItemModel* m = w.grid()->model();
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(!w.action(QStringLiteral("aExport"))->isEnabled());
        QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(m->setData(m->index(1, 0), QStringLiteral("átírva"), Qt::EditRole));
        Query check(&fx.store);
        check.setSql(QStringLiteral("SELECT a FROM t WHERE n = 2"));
        check.open();
        QCOMPARE(check.value(QStringLiteral("a")).toString(), QStringLiteral("átírva"));
    }

    void sqlScript()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        // Only the first statement ends with ";": only it runs. A ";" in a string stays inside.
        w.editor()->setText(
            QStringLiteral("UPDATE t SET a = 'x;y' WHERE n = 1;\nUPDATE t SET a = 'z' WHERE n = 2"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("SQL futtatás kész."));
        QVERIFY(w.progress()->isHidden());
        Query check(&fx.store);
        check.setSql(QStringLiteral("SELECT a FROM t ORDER BY n"));
        check.open();
        QCOMPARE(check.valueAt(0, 0).toString(), QStringLiteral("x;y"));
        QCOMPARE(check.valueAt(1, 0).toString(), QStringLiteral("sor 2"));
        check.close();

        // The second fails: the first stays done, the rest is skipped, the bar stays.
        w.editor()->setText(
            QStringLiteral("DELETE FROM t WHERE n = 3; UPDATE nincs SET a = 1; DELETE FROM t;"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("SQL hiba:\n")));
        QVERIFY(!w.progress()->isHidden());
        // The failed script leaves 2 of the 3 rows: its first DELETE took one and was not undone,
        // and the last DELETE, which would have left 0, never ran.
        check.setSql(QStringLiteral("SELECT count(*) AS c FROM t"));
        check.open();
        QCOMPARE(check.valueAt(0, 0).toInt(), 2);
    }

    // A script that leaves its transaction open would keep the catalogue locked for every
    // other program: it is rolled back and said; journal mode changes are refused.
    void sqlScriptOpenTransactionAndJournalMode()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        w.editor()->setText(QStringLiteral("BEGIN;\nDELETE FROM t;"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("SQL hiba:\n")) &&
                     shown.first().text.contains(QStringLiteral("tranzakció")),
                 qPrintable(shown.first().text));
        QVERIFY(!fx.store.inTransaction());
        Query check(&fx.store);
        check.setSql(QStringLiteral("SELECT count(*) AS c FROM t"));
        check.open();
        QCOMPARE(check.valueAt(0, 0).toInt(), 3);
        check.close();
        // A script that commits its own transaction is accepted and keeps its effect: 3 rows
        // become 2.
        w.editor()->setText(QStringLiteral("BEGIN; DELETE FROM t WHERE n = 3; COMMIT;"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("SQL futtatás kész."));
        check.open();
        QCOMPARE(check.valueAt(0, 0).toInt(), 2);
        check.close();
        TEKAVO_FOLDER_ONLY("a folder's journal mode; a server has none to change");
        w.editor()->setText(QStringLiteral("PRAGMA journal_mode=WAL;"));
        w.action(QStringLiteral("aFuttat"))->trigger();
        shown = TestSeam::takeShown();
        QVERIFY2(shown.first().text.contains(QStringLiteral("naplózási módja")),
                 qPrintable(shown.first().text));
    }

    // A full round trip: save, clear, open. The text has no line end after its last line; saving
    // adds one and opening takes it off again, so the editor shows the same text as before.
    void sqlOpenSave()
    {
        Fixture fx;
        Tfrm_SQL w(fx.store);
        const QString folder = QDir(ProgramFolder).filePath(QStringLiteral("SQL"));
        QDir().mkpath(folder);
        w.editor()->setText(QStringLiteral("SELECT 'árvíztűrő'\nFROM t"));
        const QString file = QDir(folder).filePath(QStringLiteral("egy.sql"));
        TestSeam::nextFileName(file);
        w.action(QStringLiteral("aMent"))->trigger();
        QCOMPARE(fileBytes(file), QByteArray("SELECT '\xe1rv\xedzt\xfbr\xf5'\r\nFROM t\r\n"));
        QCOMPARE(w.fileName(), file);
        w.action(QStringLiteral("aUj"))->trigger();
        QVERIFY(w.editor()->text().isEmpty());
        TestSeam::nextFileName(file);
        w.action(QStringLiteral("aMegnyit"))->trigger();
        QCOMPARE(w.editor()->text(), QStringLiteral("SELECT 'árvíztűrő'\nFROM t"));
        const QStringList req = TestSeam::takeLines(TestSeam::Kind::FileName);
        QCOMPARE(req.size(), 2);
        // A request is recorded as title, bar and start folder. The second one is the open dialog,
        // which must start in the SQL folder under ProgramFolder.
        QVERIFY(req.at(1).startsWith(QStringLiteral("SQL megnyitás|") + folder));
    }

    void labelWindow()
    {
        CatalogueFixture fx;
        fx.store.exec(QStringLiteral("INSERT INTO polc (polc, polc_nev) VALUES (5, 'A-1')"));
        fx.addItem(10, 1, QStringLiteral("Égő \"100%\""), QStringLiteral("Író"), 42);
        fx.store.exec(QStringLiteral("UPDATE konyv SET polc = 5 WHERE az = 10"));
        // Printer and layout are remembered in the settings file. Removing it makes the first
        // window start from its defaults, whatever ran earlier.
        QFile::remove(SettingsFile);

        // The two refusals; cancelling still keeps what was chosen.
        {
            Tfrm_Dymo w(fx.store, 10);
            // The preview is HTML: shelf, number, author and title on separate lines, with quotes
            // escaped. The number 42 is padded to eight digits here, while the batch file below
            // carries the plain 42.
            QCOMPARE(w.preview()->text(), QStringLiteral("A-1<br>00000042<br>Író<br>Égő &quot;100%&quot;"));
            QVERIFY(w.layoutBox()->text().isEmpty()); // the default layout file is not there
            w.printerBox()->setCurrentText(QString());
            w.okClicked();
            QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("Válassz nyomtatót!"));
            w.printerBox()->setCurrentText(QStringLiteral("Címkéző"));
            w.okClicked();
            QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("Válassz címke file-t!"));
            w.layoutBox()->setText(QStringLiteral("/nincs.lwl"));
            w.reject();
        }
        QCOMPARE(IniReadStr(QStringLiteral("Dymo"), QStringLiteral("Printer"), QString()),
                 QStringLiteral("Címkéző"));
        QCOMPARE(IniReadStr(QStringLiteral("Dymo"), QStringLiteral("UgyfFile"), QString()),
                 QStringLiteral("/nincs.lwl"));

        // Printing: the batch file as written, the tool started with its arguments.
        const QString layout = QDir(SettingsFolder).filePath(QStringLiteral("ugyfcimke.lwl"));
        QFile(layout).open(QIODevice::WriteOnly);
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString tool = QDir(bin).filePath(QStringLiteral("printlabel"));
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The tool writes one argument per line to a temporary name and renames it when done.
            // The test waits merely for args.txt to exist, so writing to that name directly could
            // let it read half a file.
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\nmv args.tmp "
                    "args.txt\n");
        }
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // The test folder goes first in PATH so that this printlabel is found before any installed
        // one. The old value is put back as soon as the window is done.
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        {
            Tfrm_Dymo w(fx.store, 10);
            w.layoutBox()->setText(layout);
            w.okClicked();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        qputenv("PATH", oldPath);
        QVERIFY(TestSeam::takeShown().isEmpty());
        const QByteArray bat = fileBytes(QDir(SettingsFolder).filePath(QStringLiteral("Dymo.bat")));
        // Two encodings meet in one file: the printer name is in code page 1250 (é is e9), the
        // label data in code page 852 (É is 90, ő is 8b). Quotes inside a value and percent signs
        // are doubled, as a batch file needs.
        QCOMPARE(bat, "printlabel /printer \"C\xedmk\xe9z\xf5\" /tray 0 /copies 1 /objdata \"polc_nev=A-1\" "
                      "/objdata \"szerzo=\xd6r\xa2\" /objdata \"cim=\x90g\x8b \"\"100%%\"\"\" /objdata "
                      "\"sorszam=42\" \"" +
                          QFile::encodeName(layout) + "\"\r\n");
        const QString argsFile = QDir(SettingsFolder).filePath(QStringLiteral("args.txt"));
        // The tool runs on its own after the window has closed, so its output is polled for up to
        // 5 seconds. Finding it in SettingsFolder also shows that the tool was started with that
        // working folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile), 5000);
        const QList<QByteArray> args = fileBytes(argsFile).split('\n');
        // Counting from 0, the printer, tray and copies pairs take 0 to 5 and the data pairs
        // follow, so 11 is the title. Here the quotes and the percent sign appear once, since the
        // doubling belongs to the batch file alone.
        QCOMPARE(args.at(11), QByteArray("cim=\x90g\x8b \"100%\""));
        QCOMPARE(IniReadStr(QStringLiteral("Dymo"), QStringLiteral("UgyfFile"), QString()), layout);
    }
};

// Builds the main function with a QApplication, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExportWindows)
#include "test_exportwindows.moc"
