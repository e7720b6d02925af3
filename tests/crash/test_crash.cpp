// `tekavo` killed (SIGKILL: nothing of it runs afterwards) at random moments of its
// writing commands, from a fixed seed. After every kill the catalogue passes SQLite's
// integrity check, every write the program reported done is there and nothing else
// changed, and a file written for the user is either absent, a complete earlier one, or
// complete: never half a file.
#include "maint/core/maintenance.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "tests/common/oldcatalogue.h"
#include "tests/common/testcatalogue.h"
#include "tests/maint/paradoxfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <functional>

using namespace tekavo;

namespace {

// One run of tekavo, killed after `killAfterMs` unless it ended before.
struct Run
{
    bool killed = false;
    int exitCode = -1;
    QByteArray out, err;
};

Run runTekavo(const QStringList& args, int killAfterMs)
{
    Run r;
    QProcess p;
    // In a build with the sanitizers, a kill that lands while the leak check runs at the
    // program's end leaves a report of the check itself; a killed run has no leaks to tell
    // of, and the runs that end normally are checked for leaks by the command-line tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                     QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(qMax(1, killAfterMs))) {
        p.kill();
        p.waitForFinished(10000);
        r.killed = true;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = !r.killed && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// How long a run takes uninterrupted: the span the kills fall into.
int wholeRunMs(const QStringList& args, Run* run = nullptr)
{
    QElapsedTimer t;
    t.start();
    const Run r = runTekavo(args, 120000);
    if (run)
        *run = r;
    return int(t.elapsed());
}

// Empty when the catalogue in `folder` opens and SQLite finds it sound; the problem otherwise.
QString integrityProblem(const QString& folder)
{
    try {
        Store s(QStringLiteral("Ellenorzes"));
        s.open(folder);
        Statement q(s, QStringLiteral("PRAGMA integrity_check"));
        QStringList lines;
        while (q.step())
            lines << q.value(0).toString();
        return lines == QStringList{QStringLiteral("ok")} ? QString() : lines.join(QLatin1Char('\n'));
    } catch (const StoreError& e) {
        return e.message();
    }
}

// Whether a killed run left a transaction unfinished: its rollback journal holds pages.
bool hotJournal(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(catalogueFileName() + QStringLiteral("-journal"))).size() > 0;
}

// An item as the item scenarios follow it.
struct ItemState
{
    QString title;
    bool onShelf = true;
    bool operator==(const ItemState&) const = default;
};

QMap<int, ItemState> storedItems(const QString& folder)
{
    Store s(QStringLiteral("Ellenorzes"));
    s.open(folder);
    Statement q(s, QStringLiteral("SELECT az, cim, polcon FROM konyv ORDER BY az"));
    QMap<int, ItemState> items;
    while (q.step())
        items.insert(int(q.int64(0)), {q.value(1).toString(), q.value(2).toBool()});
    return items;
}

QString describe(const QMap<int, ItemState>& items)
{
    QStringList l;
    for (auto it = items.begin(); it != items.end(); ++it)
        l << QStringLiteral("%1:%2:%3").arg(it.key()).arg(it->title).arg(it->onShelf);
    return l.join(QLatin1Char(' '));
}

// Empty when `path` holds a zip archive whose directory is consistent, with exactly the
// entries `names` (any when empty) and every entry readable to its end (its checksum
// verified); the problem otherwise.
QString archiveProblem(const QString& path, const QStringList& names = {})
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za)
        return QStringLiteral("the archive does not open (libzip error %1)").arg(error);
    QString problem;
    QStringList found;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n && problem.isEmpty(); ++i) {
        found << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f) {
            problem = QStringLiteral("entry %1 does not open").arg(found.last());
            break;
        }
        char buffer[65536];
        zip_int64_t got;
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0) {
        }
        if (got < 0)
            problem = QStringLiteral("entry %1 does not read: %2")
                          .arg(found.last(), QString::fromUtf8(zip_file_strerror(f)));
        zip_fclose(f);
    }
    zip_discard(za);
    found.sort();
    if (problem.isEmpty() && !names.isEmpty() && found != names)
        problem = QStringLiteral("entries %1, expected %2").arg(found.join(','), names.join(','));
    return problem;
}

QStringList archiveNames(const QString& path)
{
    QStringList names;
    int error = 0;
    if (zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error)) {
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
            names << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_discard(za);
    }
    names.sort();
    return names;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Items enough for the reading commands to take a while, in one statement.
void addManyItems(TestCatalogue& c, int count)
{
    c.store.exec(
        QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, polcon, sorszam, tartalom) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "SELECT i, 1, 'Szerző ' || (i % 97), 'Cím árvíztűrő ' || i, 1, i, "
                       "'Tartalom tükörfúrógép ' || i FROM n")
            .arg(count));
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Item writes and lending, in short runs of one command each: what a run reported
    // (the new key printed, exit 0) is stored; a killed run left its item exactly as
    // before or exactly as asked, nothing between.
    void itemWrites_data()
    {
        QTest::addColumn<QStringList>("verbs");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("item add") << QStringList{"add"} << 101u;
        QTest::newRow("item edit") << QStringList{"edit"} << 202u;
        QTest::newRow("item delete") << QStringList{"delete", "add"} << 303u;
        QTest::newRow("lend and return") << QStringList{"lend", "return"} << 404u;
        QTest::newRow("all of them") << QStringList{"add", "edit", "delete", "lend", "return"} << 505u;
    }
    void itemWrites()
    {
        QFETCH(QStringList, verbs);
        QFETCH(quint32, seed);
        TestCatalogue c;
        for (int az = 1; az <= 30; ++az)
            c.addItem(az, 1, QStringLiteral("Kezdő %1").arg(az));
        c.store.close();
        const QString db = c.folder;
        QMap<int, ItemState> expected = storedItems(db);
        QRandomGenerator random(seed);

        // The span of one uninterrupted run, from a read that opens the catalogue the same way.
        const int span = wholeRunMs({"--db", db, "sql", "SELECT count(*) FROM konyv"});
        int killed = 0, done = 0, inside = 0;
        for (int round = 0; round < 30; ++round) {
            const QString verb = verbs.at(int(random.bounded(int(verbs.size()))));
            QList<int> candidates;
            for (auto it = expected.begin(); it != expected.end(); ++it)
                if (verb == QLatin1String("lend")     ? it->onShelf
                    : verb == QLatin1String("return") ? !it->onShelf
                                                      : true)
                    candidates << it.key();
            if (verb != QLatin1String("add") && candidates.isEmpty())
                continue;
            const int az =
                candidates.isEmpty() ? 0 : candidates.at(int(random.bounded(int(candidates.size()))));
            const QString title = QStringLiteral("Új cím %1 ő").arg(round);
            QStringList args{"--db", db};
            if (verb == QLatin1String("add"))
                args << "item"
                     << "add"
                     << "--type"
                     << "1" << QStringLiteral("cim=") + title;
            else if (verb == QLatin1String("edit"))
                args << "item"
                     << "edit" << QString::number(az) << QStringLiteral("cim=") + title;
            else if (verb == QLatin1String("delete"))
                args << "item"
                     << "delete" << QString::number(az);
            else if (verb == QLatin1String("lend"))
                args << "lend" << QString::number(az) << "--to" << QStringLiteral("Kölcsönző Károly");
            else
                args << "return" << QString::number(az);
            const int delay = int(random.bounded(span + span / 2 + 1));
            const Run r = runTekavo(args, delay);
            const QString where = QStringLiteral("round %1 (%2 %3, killed after %4 ms)")
                                      .arg(round)
                                      .arg(verb)
                                      .arg(az)
                                      .arg(delay);
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(r.err)));
            r.killed ? ++killed : ++done;
            inside += hotJournal(db);

            const QString problem = integrityProblem(db);
            QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
            const QMap<int, ItemState> stored = storedItems(db);
            // What the run asked for, and whether it reported it done.
            QMap<int, ItemState> asked = expected;
            bool reported = r.exitCode == 0;
            if (verb == QLatin1String("add")) {
                bool ok = false;
                const int key = QString::fromUtf8(r.out).trimmed().toInt(&ok);
                reported = ok;
                // The key a killed run would have taken: the one after the largest.
                const int newKey = ok ? key : (stored.isEmpty() ? 1 : stored.lastKey());
                asked.insert(ok || !expected.contains(newKey) ? newKey : -1, {title, true});
                asked.remove(-1);
            } else if (verb == QLatin1String("edit"))
                asked[az].title = title;
            else if (verb == QLatin1String("delete"))
                asked.remove(az);
            else
                asked[az].onShelf = verb == QLatin1String("return");
            if (reported)
                QVERIFY2(stored == asked, qPrintable(where + ": stored " + describe(stored) + "\nexpected " +
                                                     describe(asked)));
            else
                QVERIFY2(stored == expected || stored == asked,
                         qPrintable(where + ": stored " + describe(stored) + "\nbefore " +
                                    describe(expected) + "\nasked " + describe(asked)));
            expected = stored;
        }
        qInfo("%d runs killed (%d inside a transaction), %d ended (a run takes about %d ms)", killed, inside,
              done, span);
    }

    // `tekavo backup` killed: the archive is missing or an earlier complete one or the new
    // complete one, the catalogue is sound, and the next backup into the same name works.
    void backup()
    {
        TestCatalogue c;
        addManyItems(c, 4000);
        c.store.close();
        QTemporaryDir outDir;
        const QString target = outDir.filePath(QStringLiteral("mentes/tekavo.zip"));
        Run whole;
        const int span = wholeRunMs({"--db", c.folder, "backup", "--to", target}, &whole);
        QVERIFY2(whole.exitCode == 0, whole.err.constData());
        const QStringList names = archiveNames(target);
        QVERIFY(names.contains(catalogueFileName()));
        QVERIFY(QFile::remove(target));

        QRandomGenerator random(606);
        int killed = 0;
        for (int round = 0; round < 14; ++round) {
            const int delay = int(random.bounded(span + span / 4 + 1));
            const Run r = runTekavo({"--db", c.folder, "backup", "--to", target}, delay);
            const QString where = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(r.err)));
            killed += r.killed;
            if (QFileInfo::exists(target)) {
                const QString problem = archiveProblem(target, names);
                QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
            } else
                QVERIFY2(r.killed, qPrintable(where + ": no archive after a finished backup"));
            const QString problem = integrityProblem(c.folder);
            QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
        }
        qInfo("%d of 14 backups killed (a whole one takes %d ms)", killed, span);
    }

    // `tekavo export` in each of its formats, killed: the file is missing, an earlier
    // complete one or the new complete one.
    void exportFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("html") << "--html"
                              << "lista.html";
        QTest::newRow("csv") << "--csv"
                             << "lista.csv";
        QTest::newRow("xlsx") << "--xlsx"
                              << "lista.xlsx";
    }
    void exportFile()
    {
        QFETCH(QString, option);
        QFETCH(QString, fileName);
        TestCatalogue c;
        addManyItems(c, 6000);
        c.store.close();
        QTemporaryDir outDir;
        const QString target = outDir.filePath(fileName);
        const QStringList args{"--db", c.folder, "export", "--type", "1", option, target};
        Run whole;
        const int span = wholeRunMs(args, &whole);
        QVERIFY2(whole.exitCode == 0, whole.err.constData());
        const QByteArray complete = fileBytes(target);
        QVERIFY(!complete.isEmpty());
        const QStringList names = option == QLatin1String("--xlsx") ? archiveNames(target) : QStringList();
        QVERIFY(QFile::remove(target));

        // A complete file: the workbook a sound archive of the same parts; the text files the
        // same bytes, the page's time stamp aside.
        const auto withoutStamp = [](const QByteArray& bytes) {
            static const QRegularExpression stamp(
                QStringLiteral("\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d"));
            return QString::fromLatin1(bytes).replace(stamp, QStringLiteral("(idő)"));
        };
        const auto problemOf = [&](const QByteArray& bytes) -> QString {
            if (option == QLatin1String("--xlsx"))
                return archiveProblem(target, names);
            const bool same = option == QLatin1String("--csv")
                                  ? bytes == complete
                                  : withoutStamp(bytes) == withoutStamp(complete);
            return same ? QString() : QStringLiteral("%1 of %2 bytes").arg(bytes.size()).arg(complete.size());
        };
        QRandomGenerator random(707);
        int killed = 0;
        for (int round = 0; round < 14; ++round) {
            const int delay = int(random.bounded(span + span / 4 + 1));
            const Run r = runTekavo(args, delay);
            const QString where = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(r.err)));
            killed += r.killed;
            if (QFileInfo::exists(target)) {
                const QString problem = problemOf(fileBytes(target));
                QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
            } else
                QVERIFY2(r.killed, qPrintable(where + ": no file after a finished export"));
        }
        const QString problem = integrityProblem(c.folder);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        qInfo("%d of 14 exports killed (a whole one takes %d ms)", killed, span);
    }

    // `tekavo import-paradox` killed: the folder holds no catalogue, or a sound current one
    // with every item.
    void paradoxImport()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("px"));
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("TIPUS.DB"), tipusFields, 1,
                             {{1, QString::fromUtf8("Könyv"), 1}}));
        const int items = 1500;
        {
            ParadoxWriter w(QDir(from).filePath("KONYV.DB"), konyvFields, 1);
            QVERIFY(w.ok());
            for (int i = 0; i < items; ++i)
                w.add(
                    {i + 1, 1, QString::fromUtf8("Szerző %1").arg(i), QString::fromUtf8("Cím ő %1").arg(i), 7,
                     QDate(2000, 1, 1).addDays(i), true, 10.5, QString::fromUtf8("Móra"),
                     i % 5 == 0 ? QString::fromUtf8("Hosszú jegyzet árvíztűrő. ").repeated(40) : QString()});
            QVERIFY(w.finish());
        }
        const auto args = [&](const QString& to) {
            return QStringList{"--db", to, "import-paradox", "--from", from};
        };
        Run whole;
        const int span = wholeRunMs(args(dir.filePath(QStringLiteral("whole"))), &whole);
        QVERIFY2(whole.exitCode == 0, whole.err.constData());

        QRandomGenerator random(808);
        int none = 0;
        for (int round = 0; round < 10; ++round) {
            const QString to = dir.filePath(QStringLiteral("kill%1").arg(round));
            const int delay = int(random.bounded(span + span / 4 + 1));
            const Run r = runTekavo(args(to), delay);
            const QString where = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(r.err)));
            if (!QFileInfo::exists(QDir(to).filePath(catalogueFileName()))) {
                QVERIFY2(r.killed, qPrintable(where + ": no catalogue after a finished import"));
                ++none;
                continue;
            }
            const QString problem = integrityProblem(to);
            QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
            Store s;
            s.open(to);
            QVERIFY2(!NeedsUpgrade(s), qPrintable(where));
            QCOMPARE(storedItems(to).size(), items);
        }
        qInfo("%d of 10 imports left no catalogue (a whole one takes %d ms)", none, span);
    }

    // `tekavo upgrade` killed: the catalogue is sound, of the old shape or the new one, with
    // every item, and the next upgrade finishes it.
    void upgrade()
    {
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("old"));
        {
            OldCatalogue c;
            c.store.exec(QStringLiteral(
                "INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon, tartalom, lista) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
                "SELECT i % 8 + 1, 'Szerző ' || i, 'Cím ' || i, i % 3, i % 2, i % 2, 'Tartalom ' || i, "
                "'Lista ' || i FROM n"));
            c.store.close();
            QDir().mkpath(source);
            QVERIFY(
                QFile::copy(c.dir.filePath(catalogueFileName()), QDir(source).filePath(catalogueFileName())));
        }
        const auto copyOf = [&](const QString& name) {
            const QString folder = work.filePath(name);
            QDir().mkpath(folder);
            QFile::copy(QDir(source).filePath(catalogueFileName()),
                        QDir(folder).filePath(catalogueFileName()));
            return folder;
        };
        const int items = int(storedItems(source).size());
        Run whole;
        const int span = wholeRunMs({"--db", copyOf(QStringLiteral("whole")), "upgrade"}, &whole);
        QVERIFY2(whole.exitCode == 0, whole.err.constData());

        QRandomGenerator random(909);
        int old = 0, inside = 0;
        for (int round = 0; round < 8; ++round) {
            const QString folder = copyOf(QStringLiteral("kill%1").arg(round));
            const int delay = int(random.bounded(span + 1));
            const Run r = runTekavo({"--db", folder, "upgrade"}, delay);
            const QString where = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(r.err)));
            inside += hotJournal(folder);
            const QString problem = integrityProblem(folder);
            QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
            {
                Store s;
                s.open(folder);
                old += NeedsUpgrade(s);
            }
            QCOMPARE(storedItems(folder).size(), items);
            const Run again = runTekavo({"--db", folder, "upgrade"}, 120000);
            QVERIFY2(again.exitCode == 0, qPrintable(where + ": " + QString::fromUtf8(again.err)));
            Store s;
            s.open(folder);
            QVERIFY(!NeedsUpgrade(s));
        }
        qInfo("%d of 8 upgrades left the old shape, %d killed inside their transaction (a whole one takes %d "
              "ms)",
              old, inside, span);
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
