// Store benchmark on a generated catalogue: view queries to their count and
// first rows, locate, move to last, resident memory. Medians over runs.
#include "bench/benchutil.h"
#include "store/dataset.h"
#include "store/helpers.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace tekavo;
using bench::median;
using bench::rssKb;

namespace {

// The main window's views as the program hands them to the store.
PagedSelect itemView(int type)
{
    // Takes the rows of one type only, in sorszam order, with every konyv column and the type's
    // name joined in.
    PagedSelect s;
    s.table = QStringLiteral("konyv");
    s.joins = {{QStringLiteral("tipus"), QStringLiteral("tipus"), QStringLiteral("konyv.tipus")}};
    s.columns = {QStringLiteral("konyv.*"), QStringLiteral("tipus.tipus_nev")};
    s.condition = QStringLiteral("(konyv.tipus = %1)").arg(type);
    s.order = QStringLiteral("sorszam");
    s.key = QStringLiteral("az");
    return s;
}

// The whole-catalogue view: a fixed list of columns, one of them computed from both joined tables.
// The altipus join is tied to a column of tipus, so the tipus join stays ahead of it in the list.
PagedSelect searchView()
{
    PagedSelect s;
    s.table = QStringLiteral("konyv");
    s.joins = {{QStringLiteral("tipus"), QStringLiteral("tipus"), QStringLiteral("konyv.tipus")},
               {QStringLiteral("altipus"), QStringLiteral("altipus"), QStringLiteral("tipus.altipus")}};
    s.columns = {QStringLiteral("konyv.az"),
                 QStringLiteral("konyv.tipus"),
                 QStringLiteral("konyv.szerzo"),
                 QStringLiteral("konyv.cim"),
                 QStringLiteral("konyv.kiado_nev"),
                 QStringLiteral("konyv.mufaj_nev"),
                 QStringLiteral("altipus.altipus_nev + ' / ' + tipus.tipus_nev altipus_nev"),
                 QStringLiteral("konyv.tartalom"),
                 QStringLiteral("konyv.polcon")};
    // Holds for every row, so unlike itemView nothing is filtered out here.
    s.condition = QStringLiteral("(1 = 1)");
    s.order = QStringLiteral("szerzo");
    s.key = QStringLiteral("az");
    return s;
}

// Runs prepare and work in turn and gives the median of work's times in milliseconds. The timer
// starts after prepare has returned, so closing and reopening a view there costs nothing in the
// figure. With 9 runs the fifth smallest time is reported, with no runs 0.
double measure(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// Asks for the text of every field in the given rows, so that fetching them falls inside the
// measured time. The end is held to the record count: 50 rows asked of a view with 30 read 30.
void touchRows(const Dataset& d, int from, int count)
{
    for (int r = from; r < std::min(d.recordCount(), from + count); ++r)
        for (int c = 0; c < d.fields().size(); ++c)
            d.displayTextAt(r, c);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder;
    int runs = 9;
    const QStringList a = app.arguments();
    // Options come in pairs of name and value, hence the step of two; a last name without a value
    // is ignored, and an unknown one is skipped with its value.
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--db"))
            folder = a[i + 1];
        else if (a[i] == QLatin1String("--runs"))
            runs = a[i + 1].toInt();
    }
    try {
        Store store;
        store.open(folder);
        store.ensureViewIndexes(); // as every program opening the folder has them made
        // Both queries stay alive to the end of the block, since the memory figure is taken with
        // the two views open.
        Query qry(&store), keres(&store);
        qry.setSelect(itemView(1)); // as the views are read
        keres.setSelect(searchView());

        const double tBooks = measure(
            runs, [&] { qry.close(); },
            [&] {
                // The count is asked for its cost alone and its result dropped.
                qry.open();
                (void)qry.recordCount();
                touchRows(qry, 0, 50);
            });
        const double tSearch = measure(
            runs, [&] { keres.close(); },
            [&] {
                keres.open();
                (void)keres.recordCount();
                touchRows(keres, 0, 50);
            });
        // A fixed seed repeats the same keys from run to run. The three measurements that locate
        // by az share this generator, so with 9 runs they take 9, 9 and 45 draws in that order.
        std::mt19937 rng(7);
        int maxAz = 0;
        {
            Query m(&store);
            m.setSql(QStringLiteral("SELECT MAX(az) FROM konyv"));
            m.open();
            // The highest key over all types, and the upper bound of the draws from 1 below, so
            // the table must hold an item. The books view has type 1 only, so some keys drawn are
            // not in it and its figure includes searches that find nothing.
            maxAz = m.value(0).toInt();
        }
        // Measured from a freshly opened view, as after a reopen (includes reading the key list).
        const double tLocate = measure(
            runs,
            [&] {
                qry.close();
                qry.open();
            },
            [&] { qry.locate(QStringLiteral("az"), std::uniform_int_distribution<int>(1, maxAz)(rng)); });
        const double tLocateSearch = measure(
            runs,
            [&] {
                keres.close();
                keres.open();
            },
            [&] { keres.locate(QStringLiteral("az"), std::uniform_int_distribution<int>(1, maxAz)(rng)); });
        keres.last(); // key list read in full
        // Nothing is prepared between runs, so the key list read by last() stays in use. Five
        // times the runs are taken.
        const double tLocateLoaded = measure(
            runs * 5, [] {},
            [&] { keres.locate(QStringLiteral("az"), std::uniform_int_distribution<int>(1, maxAz)(rng)); });
        const double tLocatePrefix = measure(
            runs,
            [&] {
                keres.close();
                keres.open();
            },
            [&] {
                // Looks in the view's sort column, not its key, for the start of a name in either
                // case.
                keres.locate(QStringLiteral("szerzo"), QStringLiteral("Tóth"),
                             LocateCaseInsensitive | LocatePartialKey);
            });
        const double tLast = measure(
            runs,
            [&] {
                qry.close();
                qry.open();
            },
            [&] {
                qry.last();
                // Reads the rows that end at the current one: with recNo() at 1000, those from 950
                // to 999, counted from 0.
                touchRows(qry, qry.recNo() - 50, 50);
            });
        const double tLastSearch = measure(
            runs,
            [&] {
                keres.close();
                keres.open();
            },
            [&] {
                keres.last();
                touchRows(keres, keres.recNo() - 50, 50);
            });
        // Figures are printed only after every measurement is done, so a StoreError on the way
        // leaves none of them on the output.
        std::printf("books view (%d rows): count + first 50 rows  %.1f ms\n", qry.recordCount(), tBooks);
        std::printf("search view (%d rows): count + first 50 rows %.1f ms\n", keres.recordCount(), tSearch);
        std::printf("locate az in books view                   %.2f ms\n", tLocate);
        std::printf("locate az in search view                  %.2f ms\n", tLocateSearch);
        std::printf("locate az in search view, keys read       %.2f ms\n", tLocateLoaded);
        std::printf("locate search view by name prefix         %.2f ms\n", tLocatePrefix);
        std::printf("books view: last row + last 50 rows       %.2f ms\n", tLast);
        std::printf("search view: last row + last 50 rows      %.2f ms\n", tLastSearch);
        // The last measurements reopened both views and did not close them. rssKb() counts in kB,
        // so 51200 prints as 50.0 MB.
        std::printf("resident memory with both views open      %.1f MB\n", rssKb() / 1024.0);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
