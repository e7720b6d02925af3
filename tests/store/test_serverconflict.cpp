// Two programs on two computers work on the same items of a server catalogue at once:
// lending and editing. Each read the items before either wrote; every item is then
// written by exactly one of them, the other is told, and nothing written is lost.
//
// The two programs are this test program started twice more as workers (--worker), each
// with its own connection, as two computers would have.
#include "catalogue/core/beall.h"
#include "catalogue/core/itemcommands.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "tests/common/testbackend.h"
#include "tests/common/testcatalogue.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>
#include <string>

using namespace tekavo;

namespace {

constexpr int Items = 40;

// The worker: reads every item, says "ready", waits for "go" on its input (so that both
// have read before either writes), then writes every item and prints one line per item:
// "AZ done", "AZ changed", "AZ gone" or "AZ refused MESSAGE".
int worker(const QString& address, const QString& name, const QString& what)
{
    Store store;
    store.open(address);
    QTextStream out(stdout);
    if (what == QLatin1String("lend")) {
        QList<ShownItem> shown;
        for (int az = 1; az <= Items; ++az) {
            Query q(&store);
            q.setSql(QStringLiteral("SELECT az, polcon, kolcsonadva FROM konyv WHERE az = :az"));
            q.setParam(QStringLiteral("az"), az);
            q.open();
            ShownItem s;
            s.az = az;
            s.fields.insert(QStringLiteral("polcon"), q.value(QStringLiteral("polcon")));
            s.fields.insert(QStringLiteral("kolcsonadva"), q.value(QStringLiteral("kolcsonadva")));
            shown << s;
        }
        out << "ready\n";
        out.flush();
        std::string line;
        std::getline(std::cin, line);
        Query tmp(&store);
        Table tbl(&store);
        TBeall beall;
        ItemCommands commands(store, tmp, tbl, beall);
        for (const ShownItem& s : std::as_const(shown)) {
            // The refusal first, as the window and the command line give it.
            if (const QString r = ItemCommands::lendRefusal(s.fields.value(QStringLiteral("polcon")));
                !r.isEmpty()) {
                out << s.az << " refused " << r << "\n";
                continue;
            }
            try {
                const WriteResult w = commands.LendItem(s, name);
                out << s.az << (w == WriteResult::Done ? " done" : w == WriteResult::Changed ? " changed" : " gone")
                    << "\n";
            } catch (const StoreError& e) {
                out << s.az << " error " << e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
            }
        }
    } else {
        // An editor's save: every item opened in an editor of its own (its row as read
        // then), and each title written over the row as read.
        std::vector<std::unique_ptr<Table>> editors;
        for (int az = 1; az <= Items; ++az) {
            auto t = std::make_unique<Table>(&store);
            t->setTableName(QStringLiteral("konyv"));
            t->open();
            if (!t->locate(QStringLiteral("az"), az))
                return 4;
            t->edit();
            editors.push_back(std::move(t));
        }
        out << "ready\n";
        out.flush();
        std::string line;
        std::getline(std::cin, line);
        for (int az = 1; az <= Items; ++az) {
            Table& t = *editors[size_t(az - 1)];
            try {
                t.setValue(QStringLiteral("cim"), QStringLiteral("%1 címe %2").arg(name).arg(az));
                t.post();
                out << az << " done\n";
            } catch (const RowChangedError&) {
                t.cancel();
                out << az << " changed\n";
            } catch (const StoreError& e) {
                t.cancel();
                out << az << " error " << e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
            }
        }
    }
    out.flush();
    return 0;
}

} // namespace

class TestServerConflict : public QObject
{
    Q_OBJECT
private:
    // Runs two workers on the catalogue; each worker's outcome per item.
    QList<QMap<int, QString>> runWorkers(const QString& address, const QString& what)
    {
        QList<QProcess*> procs;
        const QStringList names{QStringLiteral("Anna"), QStringLiteral("Béla")};
        for (const QString& n : names) {
            auto* p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker"), address, n, what});
            procs << p;
        }
        for (QProcess* p : procs) {
            if (!p->waitForReadyRead(60000))
                return {};
            if (p->readLine().trimmed() != "ready")
                return {};
        }
        // Both have read every item: now both write at once.
        for (QProcess* p : procs)
            p->write("go\n");
        QList<QMap<int, QString>> outcomes;
        for (QProcess* p : procs) {
            if (!p->waitForFinished(120000))
                return {};
            QMap<int, QString> o;
            for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
                const int sp = line.indexOf(' ');
                if (sp > 0)
                    o.insert(line.left(sp).toInt(), QString::fromUtf8(line.mid(sp + 1)));
            }
            outcomes << o;
            delete p;
        }
        return outcomes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!testOnServer())
            QSKIP("two computers on one server catalogue: run as test_serverconflict_server");
    }

    // Both lend every item they saw on the shelf: each item goes to exactly one of them,
    // the other is told, and the stored borrower is the one who was told "done".
    void lendingTheSameItems()
    {
        TestCatalogue f;
        f.store.exec(QStringLiteral("BEGIN"));
        for (int az = 1; az <= Items; ++az)
            f.addItem(az, 1, QStringLiteral("Cím %1").arg(az));
        f.store.exec(QStringLiteral("COMMIT"));
        const QList<QMap<int, QString>> o = runWorkers(f.location, QStringLiteral("lend"));
        QCOMPARE(o.size(), 2);
        for (int az = 1; az <= Items; ++az) {
            const QString a = o.at(0).value(az), b = o.at(1).value(az);
            QVERIFY2((a == QLatin1String("done")) != (b == QLatin1String("done")),
                     qPrintable(QStringLiteral("%1: %2 / %3").arg(az).arg(a, b)));
            const QString loser = a == QLatin1String("done") ? b : a;
            // Told: the row changed meanwhile (no other outcome: no error, nothing silent).
            QCOMPARE(loser, QStringLiteral("changed"));
            Statement s(f.store, QStringLiteral("SELECT polcon, kolcsonadva FROM konyv WHERE az = ?1"));
            s.bind(1, az);
            QVERIFY(s.step());
            QCOMPARE(s.value(0).toBool(), false);
            QCOMPARE(s.value(1).toString(), a == QLatin1String("done") ? QStringLiteral("Anna") : QStringLiteral("Béla"));
        }
    }

    // A committed write, of another computer's program or of this one, changes the stamp
    // the windows watch; reading alone, or a write rolled back, does not.
    void changeStampFollowsCommittedWrites()
    {
        TestCatalogue f;
        f.addItem(1, 1, QStringLiteral("Cím"));
        Store other;
        other.open(f.location);
        const qint64 start = f.store.changeStamp();
        QCOMPARE(f.store.changeStamp(), start);
        other.exec(QStringLiteral("SELECT count(*) FROM konyv"));
        QCOMPARE(f.store.changeStamp(), start);
        other.exec(QStringLiteral("BEGIN"));
        other.exec(QStringLiteral("UPDATE konyv SET cim = 'x'"));
        QCOMPARE(f.store.changeStamp(), start); // not committed yet
        other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(f.store.changeStamp(), start);
        other.exec(QStringLiteral("UPDATE konyv SET cim = 'y'"));
        QTRY_VERIFY(f.store.changeStamp() != start);
        const qint64 afterOther = f.store.changeStamp();
        f.store.exec(QStringLiteral("DELETE FROM konyv"));
        QVERIFY(f.store.changeStamp() != afterOther);
    }

    // The server ends the connection (restarted, or an administrator ended it): the
    // statement that meets the loss is told so, in Hungarian, and the next one works on
    // a connection made anew.
    void lostConnectionIsToldThenMadeAgain()
    {
        TestCatalogue f;
        f.addItem(1, 1, QStringLiteral("Cím"));
        const int pid = f.store.server()->backendPid();
        testServer().admin(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        try {
            f.store.exec(QStringLiteral("UPDATE konyv SET cim = 'x' WHERE az = 1"));
            QFAIL("the lost connection was not told");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QLatin1String("Megszakadt a kapcsolat")), qPrintable(e.message()));
        }
        QCOMPARE(f.store.exec(QStringLiteral("UPDATE konyv SET cim = 'y' WHERE az = 1")), 1);
        QVERIFY(f.store.server()->backendPid() != pid);
        Statement s(f.store, QStringLiteral("SELECT cim FROM konyv WHERE az = 1"));
        QVERIFY(s.step());
        QCOMPARE(s.value(0).toString(), QStringLiteral("y"));
    }

    // Both save a new title over every item as they read it: exactly one save per item
    // holds, the other is refused as changed meanwhile, and the stored title is the winner's.
    void editingTheSameItems()
    {
        TestCatalogue f;
        f.store.exec(QStringLiteral("BEGIN"));
        for (int az = 1; az <= Items; ++az)
            f.addItem(az, 1, QStringLiteral("Cím %1").arg(az));
        f.store.exec(QStringLiteral("COMMIT"));
        const QList<QMap<int, QString>> o = runWorkers(f.location, QStringLiteral("edit"));
        QCOMPARE(o.size(), 2);
        for (int az = 1; az <= Items; ++az) {
            const QString a = o.at(0).value(az), b = o.at(1).value(az);
            QVERIFY2((a == QLatin1String("done")) != (b == QLatin1String("done")),
                     qPrintable(QStringLiteral("%1: %2 / %3").arg(az).arg(a, b)));
            QCOMPARE(a == QLatin1String("done") ? b : a, QStringLiteral("changed"));
            Statement s(f.store, QStringLiteral("SELECT cim FROM konyv WHERE az = ?1"));
            s.bind(1, az);
            QVERIFY(s.step());
            QCOMPARE(s.value(0).toString(),
                     QStringLiteral("%1 címe %2").arg(a == QLatin1String("done") ? QStringLiteral("Anna") : QStringLiteral("Béla")).arg(az));
        }
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--worker") {
        QCoreApplication app(argc, argv);
        try {
            return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
        } catch (const StoreError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 3;
        }
    }
    QCoreApplication app(argc, argv);
    TestServerConflict t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_serverconflict.moc"
