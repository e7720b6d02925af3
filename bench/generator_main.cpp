// Makes a synthetic catalogue for benchmarks and trials.
#include "bench/generator.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace tekavo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder;
    GeneratorOptions opt;
    const QStringList a = app.arguments();
    // Arguments go in name-value pairs from index 1; a last name without a value is dropped: for
    // "--db x --seed" the size is 4, so i = 3 ends the loop.
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--db"))
            folder = a[i + 1];
        else if (a[i] == QLatin1String("--items"))
            opt.items = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--seed"))
            opt.seed = a[i + 1].toUInt();
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: tekavo_gen --db FOLDER [--items N] [--seed S]\n");
        return 64;
    }
    try {
        QElapsedTimer t;
        // Started before the catalogue is made, so the printed time covers creating, opening and
        // filling it.
        t.start();
        Store::createCatalogue(folder);
        Store store;
        store.open(folder);
        generateCatalogue(store, opt);
        std::printf("%d items in %s (%lld ms)\n", opt.items, qPrintable(folder), t.elapsed());
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
