// The nine item editors, driven as a user would through the seams: typing, the
// pickers' answers, the keys, OK and Mégsem; then what landed in the catalogue.
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/cataloguelocation.h"
#include "catalogue/core/itemcommands.h"
#include "editors/core/lookupbindings.h"
#include "editors/gui/datebox.h"
#include "editors/gui/tfrm_szerk.h"
#include "editors/gui/tfrm_szerk_konyv.h"
#include "masterdata/gui/picklookup.h"
#include "online/core/download.h"
#include "store/dataset.h"
#include "store/helpers.h"
#include "store/queryhelpers.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include "tests/common/tinyhttpserver.h"
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using namespace tekavo;

namespace {

// JSON written with single quotes, for readable cases.
QByteArray json(const char* text)
{
    // Replaces each apostrophe, so the texts of the cases here must not contain one.
    return QByteArray(text).replace('\'', '"');
}

// The first column of the first row. No row gives the same null value as a stored NULL, so a test
// that expects NULL should also check something that proves the row is there.
QVariant cell(Store& s, const QString& sql)
{
    Statement q(s, sql);
    return q.step() ? q.value(0) : QVariant();
}

// For statements that yield one number. A null value becomes 0, so MAX over an empty table reads
// as 0 too.
int count(Store& s, const QString& sql)
{
    return cell(s, sql).toInt();
}

template <class T> T* find(ItemEditor& e, const QString& name)
{
    auto* w = qobject_cast<T*>(e.control(name));
    if (!w)
        w = e.findChild<T*>(name);
    return w;
}

// Types text as key presses; letters beyond ASCII too.
void typeKeys(QWidget* w, const QString& text)
{
    // QTest::keyClick takes a plain char, so it can serve ASCII only. A letter such as "ő" is sent
    // as a press and a release of an unknown key that carries the letter as its text, which is
    // what the boxes insert.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// Types at the caret and removes nothing by itself. A selected text is replaced by the first key,
// so callers that want a fresh value select or clear the box beforehand.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    typeKeys(w, text);
}

// NULL becomes an invalid date, equal to QDate(), as the row "emptied" expects. The first ten
// characters are enough: "2019-05-17 00:00:00" gives 17 May 2019, with the time left out.
QDate storedDate(const QVariant& v)
{
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// One of two programs adding books to one catalogue folder at the same time: n new books,
// each typed and confirmed in the real editor, with a pause before "OK" in which the
// other program saves too. Exit code 0 when every book was saved without an error.
int addItemsChild(const QString& folder, int n, int who)
{
    QStandardPaths::setTestModeEnabled(true);
    TestSeam::reset();
    // The child has a settings folder of its own, so the catalogue folder is the one thing it
    // shares with the other program.
    QTemporaryDir settings;
    InitBasicServices(settings.filePath(QStringLiteral("prog")), settings.filePath(QStringLiteral("common")));
    QDir().mkpath(SettingsFolder);
    int failures = 0;
    // Errors shown to a user are counted and written to standard error, which the parent prints
    // when the exit code is not 0.
    SetAppErrorHandler([&](const QString& t) {
        fprintf(stderr, "%s\n", qPrintable(t));
        ++failures;
    });
    try {
        Store store;
        store.open(folder);
        Query tmp(&store);
        Table tbl(&store);
        TBeall beall;
        // Mask and number match the row the parent has put into beallit. Both programs start from
        // 46, so they propose the same inventory numbers and the save has to sort that out.
        beall.LeltszamMaszk = QStringLiteral("0000000");
        beall.Leltszam = 46;
        ItemCommands cmd(store, tmp, tbl, beall);
        EditorContext c;
        c.store = &store;
        c.tbl = &tbl;
        // The lambdas refer to cmd, which lives to the end of the try block and so outlasts each
        // editor opened in the loop.
        c.prepareNewItem = [&](int t) { cmd.PrepareNewItem(t); };
        c.cancelNewItem = [&] { cmd.CancelNewItem(); };
        // The seeds 1 and 2 give the two programs different pauses, yet the same ones in every
        // run.
        QRandomGenerator rnd(quint32(who + 1));
        for (int i = 0; i < n; ++i) {
            // The driver must be registered before EditItem, because the window opens and closes
            // within that call, and it is registered anew for each book.
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
                typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral("Gép %1, %2").arg(who).arg(i));
                // A pause of 5 to 39 ms. The editor has already been given its numbers at this
                // point, so the other program can save with the same ones before this one does.
                QThread::msleep(rnd.bounded(5, 40));
                QTest::mouseClick(e.okButton(), Qt::LeftButton);
                // An editor still visible after "OK" means that the save was refused, which counts
                // as a failure even when no error was reported.
                if (e.isVisible())
                    ++failures;
            });
            cmd.openTbl();
            if (EditItem(1, true, c) <= 0)
                ++failures;
        }
    } catch (const StoreError& e) {
        // A store error outside the editor, for example on opening the folder, also ends in exit
        // code 1 instead of ending the process with an uncaught exception.
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

// Each row gets a fresh catalogue from init. A test hands runEditor a driver, which TestSeam runs
// on the window that EditItem opens; when the call returns, the test reads the catalogue by SQL. A
// check that fails inside a driver leaves the driver, not the test function, so the checks after
// runEditor still run.
class TestItemEditors : public QObject
{
    Q_OBJECT
private:
    // These pointers are owned by the test: made in init, deleted in cleanup, null in between.
    CatalogueFixture* f = nullptr;
    QTemporaryDir* m_settings = nullptr;
    Query* qryTmp = nullptr;
    Table* tbl = nullptr;
    ItemCommands* cmd = nullptr;
    // Shared with cmd: tests set the mask and the number here after init has built cmd, and the
    // next editor already works with them.
    TBeall beall;
    // Texts that would otherwise be shown as error messages. Tests that expect a smooth save check
    // that the list is empty; failedSaveKeepsInput expects exactly one entry after its first try.
    QStringList m_errors;
    TinyHttpServer m_server;
    // Read afresh at each request, so a driver can change the answer between two lookups in the
    // same window.
    QByteArray m_body;  // the answer to an ISBN request
    QByteArray m_cover; // the covers service's answer; empty: 404

    // The lambdas look up cmd when they are called, so a context always works with the commands
    // that belong to the current row.
    EditorContext context()
    {
        EditorContext c;
        c.store = &f->store;
        c.tbl = tbl;
        c.prepareNewItem = [this](int t) { cmd->PrepareNewItem(t); };
        c.cancelNewItem = [this] { cmd->CancelNewItem(); };
        return c;
    }

    // Runs an editor with the driver; the saved key or -1.
    int runEditor(int type, bool isNew, std::function<void(ItemEditor&)> driver)
    {
        // Comes before EditItem, since that call does not return until the window is closed.
        TestSeam::nextWindow<ItemEditor>(std::move(driver));
        // For an existing item the table is closed first, so that it is read again with the rows a
        // test has inserted by SQL. A new item needs an open table, not its earlier rows.
        if (!isNew) {
            tbl->close();
            cmd->openTbl();
        } else {
            cmd->openTbl();
        }
        const int r = EditItem(type, isNew, context());
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        SetAppErrorHandler([this](const QString& t) { m_errors << t; });
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // Answers by the beginning of the path. Covers come from m_cover, where empty means
        // refusal; requests of either ISBN source get m_body, so the same server can stand in for
        // both, and other paths are refused.
        m_server.route = [this](const QByteArray& path, QByteArray& body) {
            if (path.startsWith("/b/isbn/")) {
                body = m_cover;
                return !m_cover.isEmpty();
            }
            body = m_body;
            return path.startsWith("/qz.php") || path.startsWith("/api/books");
        };
        SetDownloadTimeout(2000);
    }

    void init()
    {
        TestSeam::reset();
        // The settings folder outlives cleanup: the old one goes when the next row starts, and the
        // last one in cleanupTestCase.
        delete m_settings;
        m_settings = new QTemporaryDir;
        InitBasicServices(m_settings->filePath(QStringLiteral("prog")),
                          m_settings->filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        // The site, Open Library and the covers service all point to the local server, so a lookup
        // in an editor is answered from here. The source is the site unless a test writes another.
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), base);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"), base);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), QStringLiteral("site"));
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("CoversUrl"), base);
        m_cover.clear();
        // Built from the bottom up: the query and the table need the store, and the commands need
        // all three. cleanup deletes in the opposite order.
        f = new CatalogueFixture;
        qryTmp = new Query(&f->store);
        tbl = new Table(&f->store);
        // Starts from default values again, because tests such as cancelNew and
        // numbersTakenMeanwhile change the number and the mask.
        beall = TBeall();
        beall.LeltszamMaszk = QStringLiteral("K-00000");
        cmd = new ItemCommands(f->store, *qryTmp, *tbl, beall);
        // A fixed day makes the proposed purchase date predictable: newItem expects 2026-12-13 in
        // the catalogue and purchaseDateTyped expects "2026.12.13" in the box.
        cmd->today = [] { return QDate(2026, 12, 13); };
        m_errors.clear();
        // Taking the list empties it. Messages and picker calls are taken separately, and both
        // must be empty, as several tests count the entries.
        TestSeam::takeShown();
        TestSeam::takeShown(TestSeam::Kind::Pick);
    }

    void cleanupTestCase()
    {
        delete m_settings;
        m_settings = nullptr;
    }

    void cleanup()
    {
        // The commands hold on to the table, the query and the store, and the table and query to
        // the store, so the fixture with the store has to go last.
        delete cmd;
        delete tbl;
        delete qryTmp;
        delete f;
        cmd = nullptr;
        tbl = nullptr;
        qryTmp = nullptr;
        f = nullptr;
        TestSeam::reset();
    }

    // Per type: a new item typed, picked and confirmed lands in konyv with its keys and name copies.
    void newItem_data()
    {
        // The nine types are the rows, named after their windows, so that a failure tells at once
        // which editor it concerns.
        QTest::addColumn<int>("type");
        for (int t = 1; t <= 9; ++t)
            QTest::newRow(qPrintable(editorLayout(t).windowName)) << t;
    }
    void newItem()
    {
        QFETCH(int, type);
        // The bindings are read from the program's own tables, so the test presses the right
        // buttons in each editor without listing them here.
        const EditorLayout& l = editorLayout(type);
        const QList<LookupBinding> lookups = lookupBindings(type);
        const QList<ListBinding> lists = listBindings(type);
        // A row to pick for the last lookup, and a name for the list.
        const int pickedKey =
            f->addLookup(lookups.last().table, QStringLiteral("Választott"), lookups.last().scope);
        QVERIFY(pickedKey > 0);
        int key = runEditor(type, true, [&](ItemEditor& e) {
            QCOMPARE(e.windowTitle(), l.caption);
            QCOMPARE(e.objectName(), l.windowName);
            // A new editor starts in the serial number box; enterWalksTheTabOrder begins its walk
            // there as well.
            QCOMPARE(QApplication::focusWidget(), e.control(QStringLiteral("DBEdit1")));
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral("Próba cím"));
            // The first lookup typed, in other capitals than an existing row.
            typeInto(e.control(lookups.first().combo), QStringLiteral("nappali"));
            // The last one picked.
            TestSeam::nextPick(pickedKey, QStringLiteral("Választott"));
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(lookups.last().button)),
                              Qt::LeftButton);
            // Every list gets a name from its picker.
            for (const ListBinding& b : lists) {
                // The answer is laid ready before the click, because the picker is asked during
                // the click. The column's name is part of the picked name, so a name that landed
                // in the wrong list would be noticed below.
                TestSeam::nextPick(1, QStringLiteral("Név ") + b.column);
                QTest::mouseClick(static_cast<QAbstractButton*>(e.control(b.addButton)), Qt::LeftButton);
            }
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        // The catalogue was empty, so the first item gets the key 1, on which the statements below
        // rely.
        QCOMPARE(key, 1);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 1);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT tipus FROM konyv WHERE az = 1")).toInt(), type);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT cim FROM konyv WHERE az = 1")).toString(),
                 QStringLiteral("Próba cím"));
        // The mask "K-00000" with no number set yields K-00000; with the number 5, as in
        // cancelNew, the same mask gives K-00005.
        QCOMPARE(cell(f->store, QStringLiteral("SELECT azonosito FROM konyv")).toString(),
                 QStringLiteral("K-00000"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT sorszam FROM konyv")).toInt(), 1);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT dat_beszerzes FROM konyv")).toString(),
                 QStringLiteral("2026-12-13"));
        // The typed shelf became a lookup row; its key and name are in the item.
        const QString first = lookups.first().table;
        // An item holds each lookup twice: the key in the column named like the lookup table and a
        // copy of the name in the column with _nev. Both are checked, since they could drift
        // apart.
        QCOMPARE(cell(f->store, QStringLiteral("SELECT %1_nev FROM konyv").arg(first)).toString(),
                 QStringLiteral("nappali"));
        // One arg() call fills every %1, so for the table kiado the second statement reads SELECT
        // kiado FROM kiado WHERE kiado_nev = 'nappali'. The item's key must be the key of that
        // row.
        QCOMPARE(
            cell(f->store, QStringLiteral("SELECT %1 FROM konyv").arg(first)).toInt(),
            cell(f->store, QStringLiteral("SELECT %1 FROM %1 WHERE %1_nev = 'nappali'").arg(first)).toInt());
        const LookupBinding& last = lookups.last();
        QCOMPARE(cell(f->store, QStringLiteral("SELECT %1 FROM konyv").arg(last.table)).toInt(), pickedKey);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT %1_nev FROM konyv").arg(last.table)).toString(),
                 QStringLiteral("Választott"));
        for (const ListBinding& b : lists)
            QCOMPARE(cell(f->store, QStringLiteral("SELECT %1 FROM konyv").arg(b.column)).toString(),
                     QStringLiteral("Név ") + b.column);
        // Each picker was asked with its caption and scope ("table|scope column|scope|initial key").
        const QList<TestSeam::Shown> asked = TestSeam::takeShown(TestSeam::Kind::Pick);
        // Cuts one field out of the recorded text by its place: in "szerzo|tip|1|-1", for example,
        // field 0 is the table, field 2 the scope and field 3 the initial key.
        const auto part = [&](int i, int n) { return asked.at(i).text.section(u'|', n, n); };
        // One picker for the last lookup and one for each list. The first lookup was typed, so it
        // must not have opened any.
        QCOMPARE(asked.size(), 1 + lists.size());
        QCOMPARE(asked.first().caption, last.caption);
        QCOMPARE(part(0, 0), last.table);
        QCOMPARE(part(0, 2).toInt(), last.scope);
        for (int i = 0; i < lists.size(); ++i) {
            QCOMPARE(part(i + 1, 0), QStringLiteral("szerzo"));
            QCOMPARE(part(i + 1, 2).toInt(), lists.at(i).scope);
            // A list holds names and no key, so its picker opens without a row to start from,
            // which is -1.
            QCOMPARE(part(i + 1, 3).toInt(), -1);
        }
        // Every lookup of the editor was resolved, the ones it does not show too.
        for (const ResolveStep& s : resolveOrder(type))
            QVERIFY2(count(f->store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(s.table)) >= 1,
                     qPrintable(s.table));
    }

    // Cancelling a new item leaves no row and gives the inventory number back.
    void cancelNew()
    {
        // Set before the editor opens, as the new item takes its inventory number on opening.
        beall.Leltszam = 5;
        QString shown;
        const int r = runEditor(1, true, [&](ItemEditor& e) {
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral("Elvetett"));
            // A publisher that does not exist yet. It may become a row of kiado on "OK" but not
            // while typing, so after Escape that table must still be empty.
            typeInto(e.control(QStringLiteral("DBComboBox2")), QStringLiteral("Új kiadó"));
            QTest::keyClick(e.controlFor(QStringLiteral("cim")), Qt::Key_Escape);
        });
        QCOMPARE(r, -1);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 0);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM kiado")), 0);
        QCOMPARE(beall.Leltszam, 5);
        // The second new item gets K-00005 again. This shows that the number was really given
        // back, not merely that the counter reads 5.
        runEditor(1, true, [&](ItemEditor& e) {
            QCOMPARE(tbl->value(QStringLiteral("azonosito")).toString(), QStringLiteral("K-00005"));
            QTest::mouseClick(e.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(beall.Leltszam, 5);
    }

    // An existing item: a cancelled edit changes nothing; an empty purchase date stays
    // empty on "OK"; a confirmed edit without change resolves again.
    void editExisting()
    {
        // The publisher's key 55 points to no row, since kiado is empty; the name copy 'Móra' is
        // what the save can still work from. The purchase date is left out and so is NULL.
        f->store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam, kiado_nev, kiado, polcon) "
                                     "VALUES (7, 1, 'Régi cím', 3, 'Móra', 55, 1)"));
        int r = runEditor(1, false, [&](ItemEditor& e) {
            // The running number 3 is shown with five digits.
            QCOMPARE(static_cast<QLineEdit*>(e.control(QStringLiteral("DBEdit1")))->text(),
                     QStringLiteral("00003"));
            QVERIFY(e.dateBox()->value().isNull());
            // Title and date are both changed before cancelling, so the checks below cover a typed
            // text as well as a value set in the date box.
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral(" és új"));
            e.dateBox()->setValue(QDate(2020, 1, 2));
            QTest::mouseClick(e.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(r, -1);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT cim FROM konyv")).toString(),
                 QStringLiteral("Régi cím"));
        QVERIFY(cell(f->store, QStringLiteral("SELECT dat_beszerzes FROM konyv")).isNull());

        QVERIFY(tbl->locate(QStringLiteral("az"), 7));
        r = runEditor(1, false, [&](ItemEditor& e) {
            tbl->locate(QStringLiteral("az"), 7);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QCOMPARE(r, 7);
        QVERIFY(cell(f->store, QStringLiteral("SELECT dat_beszerzes FROM konyv")).isNull()); // no 1899
        // The lookup row the item named was gone: it is there again, with a new key.
        QCOMPARE(count(f->store,
                       QStringLiteral("SELECT COUNT(*) FROM kiado WHERE kiado_nev = 'Móra' AND tip = 1")),
                 1);
        // The name was resolved into a new row, so the item must carry that row's key in place of
        // the dangling 55.
        QVERIFY(cell(f->store, QStringLiteral("SELECT kiado FROM konyv")).toInt() != 55);
    }

    // Enter walks the tab order from the serial number to "OK" (Tab past the buttons where
    // they take part); Enter on "OK" confirms.
    void enterWalksTheTabOrder_data()
    {
        // Each list ends with btnOK. The names are compared one by one, so a changed tab order
        // fails at the first box that is out of place.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("order"); // component names or columns
        QTest::newRow("book") << 1
                              << QStringList{"DBEdit1",     "DBEdit4",         "DBEdit2",     "DBEdit13",
                                             "DBComboBox1", "DateTimePicker1", "DBComboBox2", "DBComboBox3",
                                             "DBComboBox4", "DBComboBox5",     "edt_kiadas",  "edt_kotetszam",
                                             "edt_hossz",   "edt_ar",          "DBComboBox7", "btnOK"};
        QTest::newRow("video CD: buttons too")
            << 4
            << QStringList{"DBEdit1",     "DBComboBox1",   "BitBtn1",   "DateTimePicker1", "DBEdit3",
                           "DBComboBox2", "btnKiado",      "DBEdit2",   "btnSzerzo",       "btnSzerzoTorol",
                           "edt_kiadas",  "edt_kotetszam", "edt_hossz", "DBComboBox4",     "btnMufaj",
                           "DBComboBox5", "BitBtn2",       "DBEdit12",  "BitBtn4",         "BitBtn3",
                           "btnOK"};
        QTest::newRow("VHS: Feliratok last")
            << 6
            << QStringList{"DBEdit1",       "DBComboBox1", "DateTimePicker1", "DBEdit2",     "edt_cim",
                           "DBComboBox6",   "edt_kiadas",  "DBComboBox2",     "DBComboBox3", "DBComboBox4",
                           "edt_kotetszam", "edt_hossz",   "edt_ar",          "DBEdit13",    "btnOK"};
        QTest::newRow("cassette") << 7 << QStringList{"DBEdit1",       "DBComboBox1", "DateTimePicker1",
                                                      "DBEdit2",       "edt_cim",     "DBComboBox2",
                                                      "edt_kiadas",    "DBComboBox5", "DBComboBox3",
                                                      "edt_kotetszam", "edt_hossz",   "btnOK"};
    }
    void enterWalksTheTabOrder()
    {
        QFETCH(int, type);
        QFETCH(QStringList, order);
        const int r = runEditor(type, true, [&](ItemEditor&) {
            // With 16 names, as for the book, the loop checks 16 boxes and presses 15 keys; the
            // last Return falls outside it, on "OK". The focus is asked for again at each step,
            // since it is the program that moves it.
            for (int i = 0; i < order.size(); ++i) {
                QWidget* fw = QApplication::focusWidget();
                QVERIFY2(fw, qPrintable(order.at(i)));
                QCOMPARE(fw->objectName(), order.at(i));
                // Enter on a button presses it; Tab walks on.
                if (i + 1 < order.size())
                    QTest::keyClick(fw, qobject_cast<QAbstractButton*>(fw) ? Qt::Key_Tab : Qt::Key_Return);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // on "OK"
        });
        // A key above 0 shows that the last Return saved the item rather than just moving on.
        QVERIFY(r > 0);
    }

    // The arrow keys at the ends of a box move the focus; inside the text they move the caret.
    void arrowsAtTextEnds()
    {
        runEditor(1, true, [&](ItemEditor& e) {
            auto* isbn = static_cast<QLineEdit*>(e.control(QStringLiteral("DBEdit4")));
            typeInto(isbn, QStringLiteral("963x"));
            QCOMPARE(isbn->text(), QStringLiteral("963X")); // capitals
            // After typing, the caret stands behind the fourth character. Left puts it before the
            // X and the first Right puts it back, both within the box; the second Right has
            // nowhere to go and moves to the next box.
            QTest::keyClick(isbn, Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), isbn);
            QTest::keyClick(isbn, Qt::Key_Right);
            QTest::keyClick(isbn, Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget(), e.control(QStringLiteral("DBEdit2")));
            // Empty box: either arrow moves at once.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), isbn);
            // With the whole text selected, Left leaves the box at once instead of just dropping
            // the selection.
            isbn->selectAll();
            QTest::keyClick(isbn, Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), e.control(QStringLiteral("DBEdit1")));
            // A memo keeps Enter as a new line.
            e.pages()->setCurrentIndex(1);
            auto* memo = static_cast<QPlainTextEdit*>(e.control(QStringLiteral("DBMemo1")));
            typeInto(memo, QStringLiteral("egy"));
            // The Return must reach the memo and not the walk through the boxes. The text is in
            // the table's field as it is typed, before any "OK".
            QTest::keyClick(memo, Qt::Key_Return);
            typeKeys(memo, QStringLiteral("kettő"));
            QCOMPARE(tbl->value(QStringLiteral("tartalom")).toString(), QStringLiteral("egy\nkettő"));
            // Numeric boxes take digits only.
            e.pages()->setCurrentIndex(0);
            auto* year = static_cast<QLineEdit*>(e.controlFor(QStringLiteral("kiadas")));
            // Cleared first, because the keys go in at the caret and would mix with what the box
            // holds already.
            year->clear();
            // The letters a and x are swallowed, so "19a8x4" leaves 1984 in the box and in the
            // table.
            typeInto(year, QStringLiteral("19a8x4"));
            QCOMPARE(year->text(), QStringLiteral("1984"));
            QCOMPARE(tbl->value(QStringLiteral("kiadas")).toInt(), 1984);
            auto* price = static_cast<QLineEdit*>(e.controlFor(QStringLiteral("ar")));
            price->clear();
            // The price also takes a decimal comma: "12,5" is stored as the number 12.5.
            typeInto(price, QStringLiteral("12,5"));
            QCOMPARE(tbl->value(QStringLiteral("ar")).toDouble(), 12.5);
            // The focused box is light blue.
            QCOMPARE(price->palette().color(QPalette::Base), QColor(166, 202, 240));
            // The focus has gone from the year to the price, so the colour must have been taken
            // back from the box that was left.
            QVERIFY(year->palette().color(QPalette::Base) != QColor(166, 202, 240));
        });
    }

    // The video CD's "Lista" tab edits tartalom; Polcon changes only in the program editor.
    void memosAndPolcon()
    {
        int r = runEditor(4, true, [&](ItemEditor& e) {
            // Text typed in DBMemo2 shows up in DBMemo1 at once, because both boxes stand for the
            // column tartalom; the column lista stays NULL.
            e.pages()->setCurrentIndex(2);
            typeInto(e.control(QStringLiteral("DBMemo2")), QStringLiteral("lista szöveg"));
            QCOMPARE(static_cast<QPlainTextEdit*>(e.control(QStringLiteral("DBMemo1")))->toPlainText(),
                     QStringLiteral("lista szöveg"));
            // The click has no effect in this editor: the value 1 that a new item starts with is
            // still there after saving.
            QTest::mouseClick(e.control(QStringLiteral("DBCheckBox1")), Qt::LeftButton);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QCOMPARE(cell(f->store, QStringLiteral("SELECT tartalom FROM konyv WHERE az = %1").arg(r)).toString(),
                 QStringLiteral("lista szöveg"));
        QVERIFY(cell(f->store, QStringLiteral("SELECT lista FROM konyv WHERE az = %1").arg(r)).isNull());
        QCOMPARE(cell(f->store, QStringLiteral("SELECT polcon FROM konyv WHERE az = %1").arg(r)).toInt(), 1);
        r = runEditor(2, true, [&](ItemEditor& e) {
            auto* c = static_cast<QCheckBox*>(e.control(QStringLiteral("DBCheckBox1")));
            // A new item starts ticked, so the single click below unticks it and the save writes
            // 0.
            QVERIFY(c->isChecked());
            QTest::mouseClick(c, Qt::LeftButton);
            QVERIFY(!c->isChecked());
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QCOMPARE(cell(f->store, QStringLiteral("SELECT polcon FROM konyv WHERE az = %1").arg(r)).toInt(), 0);
    }

    // Picker buttons: the focus after, also on cancel where the binding says so; the
    // VHS list skips an empty name, the others add it; clear empties and moves the focus.
    void pickerButtons()
    {
        runEditor(1, true, [&](ItemEditor& e) {
            // The key -1 plays a picker that was cancelled. The focus still goes on to
            // btnTargykor.
            TestSeam::nextPick(-1, QString());
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn3"))),
                              Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), e.control(QStringLiteral("btnTargykor")));
            // "A" is added first, then an empty name: the book's list puts the separator before
            // whatever comes, so it ends as "A, ". The VHS editor below gets the same two answers
            // and stays at "A".
            TestSeam::nextPick(3, QStringLiteral("A"));
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("btnSzerzo"))),
                              Qt::LeftButton);
            TestSeam::nextPick(4, QString());
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("btnSzerzo"))),
                              Qt::LeftButton);
            QCOMPARE(tbl->value(QStringLiteral("szerzo")).toString(), QStringLiteral("A, "));
            // The clear button empties the list and puts the focus on the button that adds to it,
            // ready for a new name.
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("btnSzerzoTorol"))),
                              Qt::LeftButton);
            QVERIFY(tbl->value(QStringLiteral("szerzo")).toString().isEmpty());
            QCOMPARE(QApplication::focusWidget(), e.control(QStringLiteral("btnSzerzo")));
        });
        runEditor(6, true, [&](ItemEditor& e) {
            TestSeam::nextPick(3, QStringLiteral("A"));
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("btnSzerzo"))),
                              Qt::LeftButton);
            TestSeam::nextPick(4, QString());
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("btnSzerzo"))),
                              Qt::LeftButton);
            QCOMPARE(tbl->value(QStringLiteral("szerzo")).toString(), QStringLiteral("A"));
        });
        TestSeam::takeShown(TestSeam::Kind::Pick);
    }

    // The purchase-date box: empty when the item has no date, Delete empties it, an
    // arrow in an empty box starts from today.
    void dateBox()
    {
        // The box is tested by itself, without an editor or a catalogue.
        DateBox d;
        d.show();
        // An invalid QDate is how "no date" is handed over in both directions; the text is then
        // blank.
        d.setValue(QDate());
        QVERIFY(d.isEmptyDate());
        QVERIFY(d.value().isNull());
        QVERIFY(d.text().trimmed().isEmpty());
        QTest::keyClick(&d, Qt::Key_Up);
        // A box on its own takes the day from the computer's clock; the fixed day of init belongs
        // to the commands and does not reach it.
        QCOMPARE(d.value(), QDate::currentDate());
        d.setValue(QDate(2001, 2, 3));
        QCOMPARE(d.text(), QStringLiteral("2001.02.03"));
        QTest::keyClick(&d, Qt::Key_Delete);
        QVERIFY(d.value().isNull());
    }

    // The purchase date as people type it, in any editor: entering the box with Tab selects
    // the whole date, the typed text replaces it, one Tab or Return leaves the box, and the
    // day typed is the day stored.
    void purchaseDateTyped_data()
    {
        // The rows together open all nine editors, so the way dates are read is covered in each of
        // them without repeating every spelling nine times.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leave");
        QTest::addColumn<QDate>("stored");
        const QDate may17(2019, 5, 17);
        // The leaving key is stored as an int, to fit the column; the test turns it back into a
        // Qt::Key.
        const int tab = Qt::Key_Tab, ret = Qt::Key_Return;
        QTest::newRow("dots") << 1 << QStringLiteral("2019.05.17") << tab << may17;
        QTest::newRow("dots, Return") << 1 << QStringLiteral("2019.05.17") << ret << may17;
        QTest::newRow("dots and blanks") << 1 << QStringLiteral("2019. 05. 17.") << tab << may17;
        QTest::newRow("single digits") << 1 << QStringLiteral("2019.5.7") << tab << QDate(2019, 5, 7);
        QTest::newRow("hyphens") << 3 << QStringLiteral("2019-05-17") << tab << may17;
        QTest::newRow("slashes") << 5 << QStringLiteral("2019/05/17") << ret << may17;
        QTest::newRow("digits only") << 8 << QStringLiteral("20190517") << tab << may17;
        // A two-digit year can fall in either century: 19 becomes 2019, while 85 in the next row
        // becomes 1985.
        QTest::newRow("two-digit year") << 9 << QStringLiteral("19.05.17") << tab << may17;
        QTest::newRow("two-digit year, last century")
            << 2 << QStringLiteral("85.3.1") << tab << QDate(1985, 3, 1);
        QTest::newRow("six digits") << 6 << QStringLiteral("190517") << ret << may17;
        QTest::newRow("leap day") << 7 << QStringLiteral("2024.02.29") << tab << QDate(2024, 2, 29);
        QTest::newRow("emptied") << 4 << QString() << tab << QDate();
    }
    void purchaseDateTyped()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(int, leave);
        QFETCH(QDate, stored);
        const int key = runEditor(type, true, [&](ItemEditor& e) {
            const QList<QWidget*> chain = e.tabChain();
            DateBox* box = e.dateBox();
            // The box needs a neighbour on each side in the tab order: one to come from and one to
            // go to.
            const int at = int(chain.indexOf(box));
            QVERIFY(at > 0);
            // The box is entered with a real Tab from its neighbour, because selecting the whole
            // date belongs to that way of entering; setting the focus on the box directly would
            // not test it.
            chain.at(at - 1)->setFocus();
            QTest::keyClick(chain.at(at - 1), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), box);
            const auto* line = box->findChild<QLineEdit*>();
            QCOMPARE(line->text(), QStringLiteral("2026.12.13"));
            QCOMPARE(line->selectedText(), line->text()); // the whole date, not one part of it
            // With everything selected, one Backspace empties the box, and otherwise the first
            // typed key replaces the old date.
            if (typed.isEmpty())
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                QTest::keyClicks(box, typed);
            // While the focus is in the box, the text stays as it was typed; it is not rewritten
            // to the usual form in the middle of typing.
            QCOMPARE(box->text(), typed);
            // A single key must be enough to leave. Were the parts of the date stepped through one
            // at a time, the focus would still be in the box.
            QTest::keyClick(box, Qt::Key(leave));
            QCOMPARE(QApplication::focusWidget(), chain.at(at + 1));
            QCOMPARE(box->value(), stored);
            // Back with Tab: the whole date is selected again.
            QTest::keyClick(chain.at(at + 1), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), box);
            QCOMPARE(line->selectedText(), line->text());
            // "OK" is pressed after coming back to the box, so a second visit without typing must
            // leave the date as it was.
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        QVERIFY(key > 0);
        QCOMPARE(storedDate(cell(f->store, QStringLiteral("SELECT dat_beszerzes FROM konyv"))), stored);
    }

    // A date that is no day of the calendar is not saved as another day: a Hungarian message
    // says what is wrong, the editor stays open with the text as typed and the box focused.
    void impossiblePurchaseDate_data()
    {
        // The second column is a part of the message, so each row proves that the right reason is
        // given and not just that the date was refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("why");
        QTest::newRow("30 February") << QStringLiteral("2023.02.30")
                                     << QStringLiteral("2023 februárja csak 28 napos");
        QTest::newRow("29 February, no leap year")
            << QStringLiteral("2023-02-29") << QStringLiteral("2023 februárja csak 28 napos");
        QTest::newRow("31 April") << QStringLiteral("2024.04.31")
                                  << QStringLiteral("2024 áprilisa csak 30 napos");
        QTest::newRow("month 13") << QStringLiteral("2019.13.05")
                                  << QStringLiteral("a hónap 1 és 12 közötti");
        QTest::newRow("day 0") << QStringLiteral("2019.05.00") << QStringLiteral("a nap legalább 1");
        // One separator gives two parts, which cannot be split into year, month and day. The seven
        // digits of the next row fit neither the six-digit nor the eight-digit form.
        QTest::newRow("two parts") << QStringLiteral("2019.0517")
                                   << QStringLiteral("nem olvasható dátumként");
        QTest::newRow("seven digits")
            << QStringLiteral("2019517") << QStringLiteral("nem olvasható dátumként");
    }
    void impossiblePurchaseDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, why);
        const int key = runEditor(1, true, [&](ItemEditor& e) {
            DateBox* box = e.dateBox();
            box->setFocus();
            QTest::keyClicks(box, typed);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(e.isVisible());
            // Taking the messages also empties the list; exactly one is expected for one press of
            // "OK".
            const QList<TestSeam::Shown> shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().text.contains(QStringLiteral("A beszerzés dátuma hibás")) &&
                         shown.first().text.contains(typed) && shown.first().text.contains(why),
                     qPrintable(shown.first().text));
            QCOMPARE(box->text(), typed);
            QCOMPARE(QApplication::focusWidget(), box);
            // The refusal comes before anything is written, so the table is still empty.
            QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 0);
            // Mended: typed over the selected text, then saved.
            QTest::keyClicks(box, QStringLiteral("2023.02.28"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            // Closed now, which shows that the refused attempt left the editor able to save.
            QVERIFY(!e.isVisible());
        });
        QVERIFY(key > 0);
        QCOMPARE(storedDate(cell(f->store, QStringLiteral("SELECT dat_beszerzes FROM konyv"))),
                 QDate(2023, 2, 28));
        QVERIFY(m_errors.isEmpty());
    }

    // Another computer saved a new item with the same running and inventory numbers while
    // this one was being typed: the save takes the next free ones and says which.
    void numbersTakenMeanwhile()
    {
        // The starting point: one book with running number 25 and inventory number 0000045, and 46
        // as the next inventory number. The copy in beall must say the same as beallit.
        f->store.exec(QStringLiteral("INSERT INTO beallit (leltszam, leltszammaszk) VALUES (46, '0000000')"));
        f->store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, sorszam, azonosito, cim) "
                                     "VALUES (1, 1, 25, '0000045', 'Első')"));
        beall.LeltszamMaszk = QStringLiteral("0000000");
        beall.Leltszam = 46;
        // A second connection to the same folder plays the other computer.
        Store other;
        other.open(f->location);
        const int key = runEditor(1, true, [&](ItemEditor& e) {
            // The proposals are 25 + 1 = 26 and 0000046, made when the editor opened.
            QCOMPARE(tbl->value(QStringLiteral("sorszam")).toInt(), 26);
            QCOMPARE(tbl->value(QStringLiteral("azonosito")).toString(), QStringLiteral("0000046"));
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral("Itt"));
            // The other computer now saves under just these numbers and moves the counter on to
            // 47, as its own editor would have done.
            other.exec(QStringLiteral("INSERT INTO konyv (az, tipus, sorszam, azonosito, cim) "
                                      "VALUES (2, 1, 26, '0000046', 'Másik gépen')"));
            other.exec(QStringLiteral("UPDATE beallit SET leltszam = 47"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(!e.isVisible());
        });
        // Keys 1 and 2 are taken, so this book gets 3, running number 27 and inventory number
        // 0000047, and the counter in beallit goes on to 48.
        QCOMPARE(key, 3);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT sorszam FROM konyv WHERE cim = 'Itt'")).toInt(), 27);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT azonosito FROM konyv WHERE cim = 'Itt'")).toString(),
                 QStringLiteral("0000047"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT leltszam FROM beallit")).toInt(), 48);
        const QList<TestSeam::Shown> shown = TestSeam::takeShown();
        // Both changes are told in one message, with the new and the original number of each.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("Sorszám: 00027 (eredetileg 00026)")) &&
                     shown.first().text.contains(QStringLiteral("Azonosító: 0000047 (eredetileg 0000046)")),
                 qPrintable(shown.first().text));
        // Numbers nobody took meanwhile are kept without a word.
        runEditor(1, true, [&](ItemEditor& e) { QTest::mouseClick(e.okButton(), Qt::LeftButton); });
        // The next book follows on without a clash: key 4, running number 28 and inventory number
        // 0000048, which is where the counter stood.
        QCOMPARE(cell(f->store, QStringLiteral("SELECT sorszam FROM konyv WHERE az = 4")).toInt(), 28);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT azonosito FROM konyv WHERE az = 4")).toString(),
                 QStringLiteral("0000048"));
        QVERIFY(TestSeam::takeShown().isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    // Two programs on one folder adding books in a loop at the same time: every book is
    // saved, and no two share a running number or an inventory number.
    void twoProgramsAddingAtOnce()
    {
        // The common counter has to be in the catalogue before the children start, as both begin
        // with 46.
        f->store.exec(QStringLiteral("INSERT INTO beallit (leltszam, leltszammaszk) VALUES (46, '0000000')"));
        const int n = 15;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int who = 0; who < 2; ++who) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The children open real editor windows, and with this platform they need no screen.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            // Starts this same test program again; main sees the first argument and calls
            // addItemsChild. Both are started before either is waited for, or they would run one
            // after the other.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--add-items"), f->location, QString::number(n), QString::number(who)});
            children.push_back(std::move(p));
        }
        for (auto& p : children) {
            QVERIFY(p->waitForFinished(240000));
            // If a child fails, its standard error, with the messages it collected, becomes the
            // text of the failed check.
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 2 * n);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(DISTINCT sorszam) FROM konyv")), 2 * n);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(DISTINCT azonosito) FROM konyv")), 2 * n);
        // 30 books with 30 different running numbers and a highest number of 30 leave no gap: a
        // clash moves a book to the next free number and does not skip any.
        QCOMPARE(count(f->store, QStringLiteral("SELECT MAX(sorszam) FROM konyv")), 2 * n);
    }

    // Where the buttons take part in tabbing, Enter on a focused picker button presses it.
    void enterPressesAFocusedButton()
    {
        runEditor(4, true, [&](ItemEditor& e) {
            QWidget* b = e.control(QStringLiteral("BitBtn1"));
            // The focus is set straight on the button; the walk that gets there with Tab is tested
            // in enterWalksTheTabOrder.
            b->setFocus();
            TestSeam::nextPick(-1, QString());
            QTest::keyClick(b, Qt::Key_Return);
            const QList<TestSeam::Shown> asked = TestSeam::takeShown(TestSeam::Kind::Pick);
            // Exactly one picker opened, so Return pressed the button once and was not also taken
            // as a step to the next box or as "OK".
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().caption, QStringLiteral("Polc"));
            QVERIFY(e.isVisible());
        });
    }

    // The drop-down list of a scoped lookup: an empty line, then that scope's names.
    void dropDownLists()
    {
        // Four rows for two expected names: Rock belongs to another scope, and the nameless row
        // must not show up as a second empty line.
        f->store.exec(QStringLiteral("INSERT INTO mufaj (mufaj_nev, tip) VALUES ('Rock', 3), ('Regény', 1), "
                                     "('', 1), ('Vers', 1)"));
        runEditor(1, true, [&](ItemEditor& e) {
            auto* c = static_cast<QComboBox*>(e.control(QStringLiteral("DBComboBox5")));
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            QCOMPARE(items, (QStringList{QString(), QStringLiteral("Regény"), QStringLiteral("Vers")}));
            QVERIFY(c->currentText().isEmpty());
            c->setCurrentIndex(2);
            QCOMPARE(tbl->value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("Vers"));
        });
    }

    // A save that fails keeps the editor open with the input; a retry succeeds.
    void failedSaveKeepsInput()
    {
        // A short wait for the lock, so the save meant to fail does so quickly.
        f->store.setBusyTimeout(50);
        Store other;
        other.open(f->location);
        int r = runEditor(1, true, [&](ItemEditor& e) {
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral("Megmarad"));
            // The lock is taken after the editor has opened, as the opening needs the catalogue
            // itself; it is the save alone that must run into it.
            other.beginExclusive();
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(e.isVisible());
            QCOMPARE(m_errors.size(), 1);
            QCOMPARE(static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")))->text(),
                     QStringLiteral("Megmarad"));
            // Ends the other side's transaction, in which nothing was written, and so frees the
            // catalogue for the second try.
            other.commit();
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(!e.isVisible());
        });
        QVERIFY(r > 0);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT cim FROM konyv")).toString(),
                 QStringLiteral("Megmarad"));
        // One row after two tries: the failed save has left nothing behind.
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 1);
    }

    // Two computers editing one item: the save sees the other's change, asks, and
    // overwrites only what was changed here; a deleted item is not brought back.
    void otherComputerChangedTheItem()
    {
        // The other computer will change cim and polcon, this one hossz, so the values at the end
        // show whose change won in each column.
        f->store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, hossz, sorszam, polcon) "
                                     "VALUES (7, 1, 'Régi', '100', 1, 1)"));
        Store other;
        other.open(f->location);
        int r = runEditor(1, false, [&](ItemEditor& e) {
            auto* hossz = static_cast<QLineEdit*>(e.controlFor(QStringLiteral("hossz")));
            // Selected first, so that 250 replaces the 100 and is not added to it.
            hossz->selectAll();
            typeInto(hossz, QStringLiteral("250"));
            other.exec(QStringLiteral("UPDATE konyv SET cim = 'Másik gépen', polcon = 0 WHERE az = 7"));
            // The answer is set before the click, because the question is asked while the save
            // runs. "No" must leave the catalogue at 100 and the typed 250 in the box.
            TestSeam::nextAnswer(false);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(e.isVisible());
            // This also takes the first question off the list, so the count after the second press
            // is 1 again.
            QVERIFY(TestSeam::takeShown().first().text.contains(QStringLiteral("Felülírjam")));
            QCOMPARE(cell(f->store, QStringLiteral("SELECT hossz FROM konyv")).toString(),
                     QStringLiteral("100"));
            QCOMPARE(hossz->text(), QStringLiteral("250"));
            TestSeam::nextAnswer(true);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(!e.isVisible());
            QCOMPARE(TestSeam::takeShown().size(), 1); // asked again, answered yes
        });
        QCOMPARE(r, 7);
        // hossz is 250 from here, while cim and polcon keep what the other computer wrote: writing
        // back the whole row would have restored the old title and the tick.
        QCOMPARE(cell(f->store, QStringLiteral("SELECT hossz FROM konyv")).toString(), QStringLiteral("250"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT cim FROM konyv")).toString(),
                 QStringLiteral("Másik gépen"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT polcon FROM konyv")).toInt(), 0);

        r = runEditor(1, false, [&](ItemEditor& e) {
            typeInto(e.controlFor(QStringLiteral("cim")), QStringLiteral(" 2"));
            // The row disappears while it is being edited. The save says so and stays open, and
            // the item is not inserted anew, so cancelling is the way out and the table remains
            // empty.
            other.exec(QStringLiteral("DELETE FROM konyv WHERE az = 7"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
            QVERIFY(e.isVisible());
            const QList<TestSeam::Shown> shown = TestSeam::takeShown();
            QVERIFY2(!shown.isEmpty() && shown.first().text.contains(QStringLiteral("törölte")),
                     qPrintable(shown.isEmpty() ? QStringLiteral("-") : shown.first().text));
            QTest::mouseClick(e.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(r, -1);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 0);
        QVERIFY(m_errors.isEmpty());
    }

    // The ISBN lookup against a server on 127.0.0.1: the window stays usable meanwhile.
    void isbnLookup()
    {
        m_server.requests.clear();
        // An answer without mufaj, with the publisher and the language in small letters, to show
        // what becomes of a missing field and of the capitals.
        m_body = "[konyv]\r\ntalalat=1\r\nszerzo=Gárdonyi Géza\r\ncim=Egri csillagok\r\noldal=528\r\n"
                 "kiado=abc könyvkiadó\r\nnyelv=magyar\r\nkiadas=2005\r\n";
        const int r = runEditor(1, true, [&](ItemEditor& e) {
            auto& book = static_cast<Tfrm_Szerk_Konyv&>(e);
            typeInto(e.control(QStringLiteral("DBEdit4")), QStringLiteral("963-07-5040-x"));
            // A genre typed beforehand. The found book has none, so the box must be emptied;
            // otherwise the old genre would stay beside the new title.
            typeInto(e.control(QStringLiteral("DBComboBox5")), QStringLiteral("Régi műfaj"));
            // Made before the click, so a quick answer cannot be missed.
            QSignalSpy done(&book, &Tfrm_Szerk_Konyv::lookupFinished);
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            // Still running right after the click, which shows that the button does not wait for
            // the answer.
            QVERIFY(book.lookupRunning());
            QVERIFY(done.wait(5000));
            QCOMPARE(static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")))->text(),
                     QStringLiteral("Egri csillagok"));
            QCOMPARE(static_cast<QComboBox*>(e.control(QStringLiteral("DBComboBox2")))->currentText(),
                     QStringLiteral("Abc Könyvkiadó"));
            QVERIFY(
                static_cast<QComboBox*>(e.control(QStringLiteral("DBComboBox5")))->currentText().isEmpty());
            // Image2 marks a book that was found and Image3 one that was not; each result must
            // also hide the other's mark.
            QVERIFY(e.control(QStringLiteral("Image2"))->isVisible());
            QVERIFY(!e.control(QStringLiteral("Image3"))->isVisible());
            QVERIFY(!QFile::exists(QDir(SettingsFolder).filePath(QStringLiteral("letolt.ini"))));

            // The next request, from the same open window, gets "not found".
            m_body = "[konyv]\r\ntalalat=0\r\n";
            QVERIFY(TestSeam::takeShown().isEmpty());
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            QVERIFY(!e.control(QStringLiteral("Image2"))->isVisible());
            QVERIFY(e.control(QStringLiteral("Image3"))->isVisible());
            const QList<TestSeam::Shown> shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, QStringLiteral("Nincs találat."));
            // "Not found" leaves the boxes alone, so the data of the first lookup is what "OK"
            // saves below.
            QCOMPARE(static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")))->text(),
                     QStringLiteral("Egri csillagok"));
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QVERIFY(r > 0);
        // For the maker's site the ISBN is cut down to its digits: "963-07-5040-x" goes out as
        // 963075040, whereas Open Library would also get the X.
        QCOMPARE(m_server.requests.value(0), QByteArray("/qz.php?isbn=963075040"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT kiado_nev FROM konyv")).toString(),
                 QStringLiteral("Abc Könyvkiadó"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT kiadas FROM konyv")).toInt(), 2005);
        // The language "magyar" was capitalised and, on saving, became a row of the lookup table
        // under its scope, 121.
        QCOMPARE(
            count(f->store, QStringLiteral(
                                "SELECT COUNT(*) FROM prgtipus WHERE prgtipus_nev = 'Magyar' AND tip = 121")),
            1);
    }

    // After the lookup the focus is where it was, the caret too: the next keys go on into
    // the ISBN instead of overwriting the serial number.
    void isbnLookupKeepsTheFocus()
    {
        m_body = "[konyv]\r\ntalalat=1\r\ncim=Egri csillagok\r\nkiadas=2005\r\n";
        runEditor(1, true, [&](ItemEditor& e) {
            auto& book = static_cast<Tfrm_Szerk_Konyv&>(e);
            auto* isbn = static_cast<QLineEdit*>(e.control(QStringLiteral("DBEdit4")));
            auto* serial = static_cast<QLineEdit*>(e.control(QStringLiteral("DBEdit1")));
            // Part of an ISBN, left unfinished on purpose: the two digits typed after the lookup
            // must complete it to 963075040.
            typeInto(isbn, QStringLiteral("9630750"));
            QSignalSpy done(&book, &Tfrm_Szerk_Konyv::lookupFinished);
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            QCOMPARE(static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")))->text(),
                     QStringLiteral("Egri csillagok"));
            QCOMPARE(QApplication::focusWidget(), isbn);
            // A selection would be wiped out by the next key, so having the right focus is not
            // enough.
            QVERIFY(!isbn->hasSelectedText());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("40"));
            QCOMPARE(isbn->text(), QStringLiteral("963075040"));
            QCOMPARE(serial->text(), QStringLiteral("00001"));
            // Started from another box, the focus goes back to that box.
            auto* title = static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")));
            // The caret is put at the end without a selection, so one found after the lookup would
            // have come from the lookup.
            title->setFocus();
            title->end(false);
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            QCOMPARE(QApplication::focusWidget(), title);
            QVERIFY(!title->hasSelectedText());
        });
    }

    // The same button with Open Library as the source: its answer fills the same fields.
    void isbnLookupFromOpenLibrary()
    {
        // Replaces the "site" that init has written; the addresses of both sources already point
        // to the local server.
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), QStringLiteral("openlibrary"));
        m_server.requests.clear();
        m_body = json("{'ISBN:9789631193078': {'title': 'Egri csillagok', 'subtitle': 'regény',\n"
                      "            'authors': [{'name': 'Gárdonyi Géza'}, {'name': 'Szabó Éva'}], "
                      "'number_of_pages': 528,\n"
                      "            'publishers': [{'name': 'móra'}], 'publish_date': 'March 1998',\n"
                      "            'subjects': [{'name': 'történelmi regény'}]}}");
        const int r = runEditor(1, true, [&](ItemEditor& e) {
            auto& book = static_cast<Tfrm_Szerk_Konyv&>(e);
            typeInto(e.control(QStringLiteral("DBEdit4")), QStringLiteral("978-963-11-9307-8"));
            QSignalSpy done(&book, &Tfrm_Szerk_Konyv::lookupFinished);
            QWidget* title = e.controlFor(QStringLiteral("cim"));
            // The position is taken relative to the window before the mark appears, and compared
            // after it has.
            const QPoint at = title->mapTo(&e, QPoint());
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            QCOMPARE(title->mapTo(&e, QPoint()), at); // the mark showing does not move the form
            QCOMPARE(static_cast<QLineEdit*>(e.controlFor(QStringLiteral("cim")))->text(),
                     QStringLiteral("Egri csillagok : regény"));
            QVERIFY(e.control(QStringLiteral("Image2"))->isVisible());
            // For Open Library an empty object is the "not found" answer, as talalat=0 is for the
            // site.
            m_body = "{}";
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            QVERIFY(e.control(QStringLiteral("Image3"))->isVisible());
            QCOMPARE(TestSeam::takeShown().value(0).text, QStringLiteral("Nincs találat."));
            // Saved after the second, unsuccessful lookup, so the checks below also show that it
            // did not clear what the first one had filled in.
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QVERIFY(r > 0);
        // (A cover asked for by an earlier window may arrive at the server meanwhile.)
        QByteArrayList asked = m_server.requests;
        asked.removeIf([](const QByteArray& p) { return p.startsWith("/b/isbn/"); });
        QCOMPARE(asked.value(0), QByteArray("/api/books?bibkeys=ISBN:9789631193078&format=json&jscmd=data"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT szerzo FROM konyv")).toString(),
                 QStringLiteral("Gárdonyi Géza, Szabó Éva"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT kiado_nev FROM konyv")).toString(),
                 QStringLiteral("Móra"));
        // The subject is capitalised word by word, while the subtitle in the title box above keeps
        // its small "regény".
        QCOMPARE(cell(f->store, QStringLiteral("SELECT mufaj_nev FROM konyv")).toString(),
                 QStringLiteral("Történelmi Regény"));
        QCOMPARE(cell(f->store, QStringLiteral("SELECT kiadas FROM konyv")).toInt(), 1998);
        QCOMPARE(cell(f->store, QStringLiteral("SELECT hossz FROM konyv")).toString(), QStringLiteral("528"));
    }

    // After a book was found, its cover is offered (ticked); at OK a ticked cover is saved
    // as Borito/<az>.jpg and attached as "Borító". No cover, a page that is no picture, an
    // unticked box or covers switched off: nothing attached.
    void isbnLookupOffersTheCover_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("coversOn");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("attached");
        // The picture is made in memory, so the test needs no file and can compare the saved cover
        // with these very bytes.
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG"));
        // The columns in order: the server's answer, covers switched on, the box unticked by the
        // user, the cover offered, the cover attached. The "unticked" row is the one where the
        // last two differ.
        QTest::newRow("found") << jpeg << true << false << true << true;
        QTest::newRow("unticked") << jpeg << true << true << true << false;
        QTest::newRow("no cover (404)") << QByteArray() << true << false << false << false;
        // Here the server does answer, but with text, so the content and not merely the success of
        // the request has to decide whether a cover is offered.
        QTest::newRow("not a picture") << QByteArray("<html>no</html>") << true << false << false << false;
        QTest::newRow("covers off") << jpeg << false << false << false << false;
    }
    void isbnLookupOffersTheCover()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, coversOn);
        QFETCH(bool, untick);
        QFETCH(bool, offered);
        QFETCH(bool, attached);
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("Covers"), coversOn ? QStringLiteral("1") : QStringLiteral("0"));
        m_server.requests.clear();
        m_cover = answer;
        m_body = "[konyv]\r\ntalalat=1\r\ncim=Egri csillagok\r\n";
        const int r = runEditor(1, true, [&](ItemEditor& e) {
            auto& book = static_cast<Tfrm_Szerk_Konyv&>(e);
            auto* box = qobject_cast<QCheckBox*>(e.control(QStringLiteral("chkBorito")));
            // Hidden until there is a cover to offer.
            QVERIFY(box && box->isHidden());
            typeInto(e.control(QStringLiteral("DBEdit4")), QStringLiteral("963-07-5040-x"));
            // The book and its cover finish separately, the cover after the book, so each needs a
            // spy, and both are set up before the click.
            QSignalSpy done(&book, &Tfrm_Szerk_Konyv::lookupFinished);
            QSignalSpy cover(&book, &Tfrm_Szerk_Konyv::coverFinished);
            QTest::mouseClick(static_cast<QAbstractButton*>(e.control(QStringLiteral("BitBtn7"))),
                              Qt::LeftButton);
            QVERIFY(done.wait(5000));
            // The cover may already have come while the book's signal was being waited for, and
            // then a further wait would run out in vain. With covers off no signal is expected, so
            // it is not waited for.
            if (coversOn)
                QVERIFY(cover.count() > 0 || cover.wait(5000));
            QCOMPARE(box->isVisible(), offered);
            if (offered) {
                QVERIFY(box->isChecked());
                // The editor keeps the cover exactly as it was received.
                QCOMPARE(book.foundCover(), answer);
            }
            // The box is ticked when it appears, so one click takes the tick away.
            if (untick)
                QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(e.okButton(), Qt::LeftButton);
        });
        QVERIFY2(r > 0 && m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        // On this computer: beside the folder's catalogue, in the settings folder for a server's.
        const QString path = QDir::toNativeSeparators(
            QDir(LocalCatalogueFolder(f->store)).filePath(QStringLiteral("Borito/%1.jpg").arg(r)));
        // The cover's address may carry the check character after 963075040, so the beginning and
        // the end are compared and what lies between is left open.
        const bool coverAsked = std::any_of(m_server.requests.cbegin(), m_server.requests.cend(), [](const QByteArray& p) {
            return p.startsWith("/b/isbn/963075040") && p.endsWith("-L.jpg?default=false");
        });
        // A cover must be requested even when there turns out to be none, and must not be when
        // covers are switched off.
        QCOMPARE(coverAsked, coversOn);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM megj WHERE konyv = %1 AND doknev_rovid = "
                                                "'Borító'")
                                     .arg(r)),
                 attached ? 1 : 0);
        // The file and the row in megj go together: without an attachment there must be no
        // leftover picture either.
        QCOMPARE(QFile::exists(path), attached);
        if (attached) {
            QCOMPARE(cell(f->store, QStringLiteral("SELECT doknev FROM megj WHERE konyv = %1").arg(r)).toString(), path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The same bytes as the server sent, so the picture is stored as it came and not
            // compressed a second time.
            QCOMPARE(file.readAll(), answer);
        }
    }

    // The real modal loop: Escape closes it as "Mégsem".
    void modalEscape()
    {
        cmd->openTbl();
        // No driver is registered, so EditItem runs its own event loop and blocks here. The timer
        // has to be set before the call; it fires inside that loop and sends Escape to the window
        // on top.
        QTimer::singleShot(200, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(EditItem(3, true, context()), -1);
        QCOMPARE(count(f->store, QStringLiteral("SELECT COUNT(*) FROM konyv")), 0);
    }
};

// Written out instead of using a QTest macro, because the program has a second role to choose by
// its arguments.
int main(int argc, char** argv)
{
    // Made before the arguments are looked at, as the helper opens editor windows too. The helper
    // is called with four arguments: --add-items, the folder, the number of books and which of the
    // two it is; with the program's name that makes the 5 tested below.
    QApplication app(argc, argv);
    // The same program is the helper of twoProgramsAddingAtOnce.
    if (argc >= 5 && qstrcmp(argv[1], "--add-items") == 0)
        return addItemsChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    // Fixes the resolution used for fonts at 96 dpi, so the layout of the windows does not depend
    // on the screen the tests run on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestItemEditors tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_itemeditors.moc"
