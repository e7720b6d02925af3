// The item editors' speed on a copy of a generated catalogue, under the offscreen
// platform: opening each editor for an existing item until shown (the main window's
// path: the item table opened afresh, the row found, the lists filled), "OK" on a
// book (every resolve step and the save), and a drop-down list of 20,000 names
// (filling, opening the list, one keystroke). Medians.
#include "base/basicservices.h"
#include "bench/benchutil.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/itemcommands.h"
#include "editors/core/lookupfields.h"
#include "editors/gui/tfrm_szerk.h"
#include "store/dataset.h"
#include "store/store.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace tekavo;
using bench::median;

namespace {

void settle()
{
    // The second pass handles events that were posted while the first one ran.
    QApplication::processEvents();
    QApplication::processEvents();
}

double ms(const QElapsedTimer& t)
{
    // Taken from nanoseconds, so that times below a millisecond keep their fraction.
    return t.nsecsElapsed() / 1e6;
}

// Copies only the files directly in the folder, without subfolders, and stops at the first
// failure. The measurements save items and insert names, so they must run on a copy.
bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(fi.filePath(), QDir(to).filePath(fi.fileName())))
            return false;
    return true;
}

// The lowest az of the type, so that repeated runs use the same item; -1 when the catalogue has
// none.
int firstOfType(Store& s, int type)
{
    Statement q(s, QStringLiteral("SELECT az FROM konyv WHERE tipus = ?1 ORDER BY az LIMIT 1"));
    q.bind(1, type);
    return q.step() ? int(q.int64(0)) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = bench::option(a, "--db");
    const int runs = bench::runsOption(a, 7);
    // Declared before the store, so it is destroyed after it: the copy's folder is removed once
    // the store object is gone.
    QTemporaryDir home;
    bench::useOwnHome(home);
    QDir().mkpath(SettingsFolder);
    TestSeam::reset();
    const QString copy = home.filePath(QStringLiteral("data"));
    // The empty check comes first, so nothing is copied when no folder was given.
    if (db.isEmpty() || !copyFolder(db, copy)) {
        std::fprintf(stderr, "usage: bench_editors --db <catalogue folder> [--runs n]\n");
        return 2;
    }

    // The order of declaration matters: the query, the table and the commands refer to the store
    // and to each other, and are destroyed in reverse.
    Store store;
    store.open(copy);
    Query tmp(&store);
    Table tbl(&store);
    TBeall beall;
    ItemCommands cmd(store, tmp, tbl, beall);
    EditorContext c;
    c.store = &store;
    c.tbl = &tbl;
    // The editors reach the item commands through these callbacks, which hold references to locals
    // and so are valid only within main.
    c.prepareNewItem = [&](int t) { cmd.PrepareNewItem(t); };
    c.cancelNewItem = [&] { cmd.CancelNewItem(); };
    auto count = [&](const QString& sql) {
        Statement q(store, sql);
        // COUNT(*) without grouping yields exactly one row, so the result of the step needs no
        // check.
        q.step();
        return q.int64(0);
    };
    std::printf("catalogue: %lld items, %lld author rows, %lld publisher rows\n",
                count(QStringLiteral("SELECT COUNT(*) FROM konyv")),
                count(QStringLiteral("SELECT COUNT(*) FROM szerzo")),
                count(QStringLiteral("SELECT COUNT(*) FROM kiado")));

    // Parts of it: the item table opened afresh on the row; a save of the row alone.
    {
        const int az = firstOfType(store, 1);
        std::vector<double> open, post;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // Closed inside the timed part, so each run pays for a full reopening and for finding
            // the row.
            tbl.close();
            cmd.openTbl();
            tbl.locate(QStringLiteral("az"), az);
            open.push_back(ms(t));
            tbl.edit();
            // Restarted after edit, so only the post is measured.
            t.restart();
            tbl.post();
            post.push_back(ms(t));
        }
        std::vector<double> resolve;
        // One edit spans all the resolve runs, and the cancel after the loop ends it without a
        // post. With 7 runs this takes 21 samples.
        tbl.edit();
        for (int i = 0; i < runs * 3; ++i) {
            QElapsedTimer t;
            t.start();
            ResolveItemLookups(store, tbl, 1);
            resolve.push_back(ms(t));
        }
        tbl.cancel();
        std::vector<double> both;
        for (int i = 0; i < runs; ++i) {
            // Here each run has its own edit and post, the edit being outside the measured time.
            tbl.edit();
            QElapsedTimer t;
            t.start();
            ResolveItemLookups(store, tbl, 1);
            tbl.post();
            both.push_back(ms(t));
        }
        std::printf("resolved and saved: %.1f ms\n", median(both));
        std::printf("item table opened on the row: %.1f ms; the row saved alone: %.1f ms; the book's "
                    "lookups resolved: %.1f ms\n",
                    median(open), median(post), median(resolve));
    }

    // Opening an editor for an existing item until it is shown, as "Szerkeszt" does it.
    std::vector<double> all;
    for (int type = 1; type <= 9; ++type) {
        const int az = firstOfType(store, type);
        // A type with no item in the catalogue is left out of the medians.
        if (az < 0)
            continue;
        std::vector<double> v;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            // Started before the table is reopened, so the time covers the whole path from there
            // to the shown window.
            t.start();
            double shown = 0;
            // Registered ahead of EditItem, because the callback has to be waiting when the
            // editor's window comes up. It fills shown, which is read after EditItem returns.
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor&) {
                // Pending events are handled before the clock is read, so the first painting
                // counts too.
                settle();
                shown = ms(t);
            });
            tbl.close();
            cmd.openTbl();
            tbl.locate(QStringLiteral("az"), az);
            EditItem(type, false, c);
            v.push_back(shown);
            // Each type present adds the same number of samples, so no type outweighs another in
            // the overall median.
            all.push_back(shown);
        }
        std::printf("open editor, type %d: %.1f ms\n", type, median(v));
    }
    std::printf("open editor, all types: %.1f ms (limit 100)\n", median(all));

    // "OK" on a book: resolve every lookup and save.
    {
        const int az = firstOfType(store, 1);
        std::vector<double> v;
        for (int i = 0; i < runs; ++i) {
            // Reopened outside the measured time, so that every run starts from a freshly found
            // row.
            tbl.close();
            cmd.openTbl();
            tbl.locate(QStringLiteral("az"), az);
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
                QElapsedTimer t;
                t.start();
                // click() runs directly connected handlers before it returns, so their work is
                // inside the measured time.
                e.okButton()->click();
                v.push_back(ms(t));
            });
            EditItem(1, false, c);
        }
        std::vector<double> s;
        for (int i = 0; i < runs; ++i) {
            tbl.close();
            cmd.openTbl();
            tbl.locate(QStringLiteral("az"), az);
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
                QElapsedTimer t;
                t.start();
                // Calls the save directly, without the button, to show how much of the time for
                // "OK" belongs to it.
                e.saveItem();
                s.push_back(ms(t));
            });
            EditItem(1, false, c);
        }
        std::printf("OK on a book: %.1f ms (limit 30); its resolve and save alone: %.1f ms\n", median(v),
                    median(s));
    }

    // A drop-down list of 20,000 names (the author table, topped up on the copy when smaller).
    {
        const qint64 have = count(QStringLiteral("SELECT COUNT(*) FROM szerzo WHERE tip = 1"));
        // Adds just the missing names: with 15,000 present, i runs from 15,000 to 19,999. A table
        // that is already larger stays as it is.
        if (have < 20000) {
            // One transaction around the loop, so the inserts are committed together and not one
            // by one.
            store.exec(QStringLiteral("BEGIN"));
            Statement ins(store, QStringLiteral("INSERT INTO szerzo (szerzo_nev, tip) VALUES (?1, 1)"));
            for (qint64 i = have; i < 20000; ++i) {
                // A statement that has been stepped must be reset before it takes a new value.
                ins.reset();
                ins.bind(1, QStringLiteral("Szerző %1 Név").arg(i));
                ins.step();
            }
            store.exec(QStringLiteral("COMMIT"));
        }
        const int az = firstOfType(store, 1);
        std::vector<double> fill, open, key, show;
        for (int i = 0; i < runs; ++i) {
            tbl.close();
            cmd.openTbl();
            tbl.locate(QStringLiteral("az"), az);
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
                auto* combo = qobject_cast<QComboBox*>(e.control(QStringLiteral("DBComboBox2")));
                QElapsedTimer t;
                t.start();
                // The fill time includes both reading the names from the store and handing them to
                // the combo box.
                const QStringList names =
                    FillLookupList(store, QStringLiteral("szerzo"), QStringLiteral("szerzo_nev"), 1);
                e.setLookupNames(combo->objectName(), names);
                fill.push_back(ms(t));
                // The clock restarts for each phase, so none includes the one before it.
                t.restart();
                combo->showPopup();
                settle();
                open.push_back(ms(t));
                // The list is closed and the focus set outside the measured time, so the keystroke
                // goes to a closed combo box.
                combo->hidePopup();
                combo->setFocus();
                t.restart();
                // The event carries the text "S" besides the key code, because the combo box works
                // with the typed text.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("S"));
                QApplication::sendEvent(combo, &press);
                settle();
                key.push_back(ms(t));
                // The whole window again with this list, as an editor would open with it.
                t.restart();
                e.hide();
                e.show();
                settle();
                show.push_back(ms(t));
            });
            EditItem(1, false, c);
        }
        std::printf(
            "20,000 names: fill %.1f ms, open the list %.1f ms, one keystroke %.1f ms, show %.1f ms\n",
            median(fill), median(open), median(key), median(show));
    }
    // The limits are only printed next to the medians; exceeding one does not change the exit
    // code.
    return 0;
}
