// tekavo lookup: the picker's rows and the row editor's writes from the command line.
#include "tests/common/tekavocli.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestLookupCli : public QObject
{
    Q_OBJECT
    TekavoCli m_cli;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void listAddRenameDelete()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "add", "szerzo", "Kis Pál", "--scope", "1"}), 0);
        QCOMPARE(m_cli.out, QByteArray("1\n"));
        QCOMPARE(m_cli.run({"--db", db, "lookup", "add", "szerzo", "Pál Kis", "--scope", "1"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "add", "szerzo", "Ábel", "--scope", "1"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "add", "szerzo", "Kis Pál", "--scope", "3"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "list", "szerzo", "--scope", "1", "--search", "kis, pál"}),
                 0);
        QCOMPARE(QString::fromUtf8(m_cli.out), QStringLiteral("1\tKis Pál\n2\tPál Kis\n"));
        QCOMPARE(m_cli.run({"--db", db, "lookup", "list", "szerzo", "--scope", "1"}), 0);
        QCOMPARE(QString::fromUtf8(m_cli.out), QStringLiteral("3\tÁbel\n1\tKis Pál\n2\tPál Kis\n"));
        // A rename that expects another name changes nothing.
        QCOMPARE(m_cli.run({"--db", db, "lookup", "rename", "szerzo", "1", "Kiss Pál", "--was", "Kis"}), 1);
        QVERIFY(QString::fromUtf8(m_cli.err).contains(QStringLiteral("„Kis Pál”")));
        QCOMPARE(m_cli.run({"--db", db, "lookup", "rename", "szerzo", "1", "Kiss Pál", "--was", "Kis Pál"}),
                 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "delete", "szerzo", "2"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "delete", "szerzo", "2"}), 1);
        QCOMPARE(m_cli.run({"--db", db, "lookup", "list", "szerzo"}), 0);
        QCOMPARE(QString::fromUtf8(m_cli.out), QStringLiteral("3\tÁbel\n4\tKis Pál\n1\tKiss Pál\n"));
    }

    // An item type that items have is kept: without it they would vanish from every view.
    // Other rows go even when items name them, as before: the items keep their name copy.
    void deleteKeepsAnItemTypeInUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("type of two items") << QStringList{"tipus", "1"} << 1 << QStringLiteral("2 tétel");
        QTest::newRow("type of one item") << QStringList{"tipus", "5"} << 1 << QStringLiteral("1 tétel");
        QTest::newRow("type of none") << QStringList{"tipus", "9"} << 0 << QString();
        QTest::newRow("publisher of an item") << QStringList{"kiado", "1"} << 0 << QString();
    }
    void deleteKeepsAnItemTypeInUse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(
            m_cli.run({"--db", db, "sql",
                       "INSERT INTO kiado (kiado, kiado_nev) VALUES (1, 'Móra');"
                       "INSERT INTO konyv (az, tipus, cim, kiado, kiado_nev) VALUES (1, 1, 'a', 1, 'Móra'), "
                       "(2, 1, 'b', 1, 'Móra'), (3, 5, 'c', NULL, NULL)"}),
            0);
        QCOMPARE(m_cli.run(QStringList{"--db", db, "lookup", "delete"} + args), status);
        QVERIFY2(QString::fromUtf8(m_cli.err).contains(said), m_cli.err.constData());
        QCOMPARE(m_cli.run(
                     {"--db", db, "sql",
                      QStringLiteral("SELECT COUNT(*) n FROM %1 WHERE %1 = %2").arg(args.at(0), args.at(1))}),
                 0);
        QCOMPARE(m_cli.out, status == 0 ? QByteArray("n\n0\n") : QByteArray("n\n1\n"));
        // Every item is still in its view.
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "1"}), 0);
        QCOMPARE(m_cli.out.count('\n'), 3);
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("not a lookup table") << QStringList{"lookup", "list", "konyv"} << 2;
        QTest::newRow("text key table") << QStringList{"lookup", "list", "szakjel"} << 2;
        QTest::newRow("scope of an unscoped table")
            << QStringList{"lookup", "list", "polc", "--scope", "1"} << 2;
        QTest::newRow("no table") << QStringList{"lookup", "list"} << 64;
        QTest::newRow("key not a number") << QStringList{"lookup", "delete", "polc", "x"} << 64;
        QTest::newRow("unknown verb") << QStringList{"lookup", "merge", "polc"} << 64;
        QTest::newRow("no verb") << QStringList{"lookup"} << 64;
        QTest::newRow("name missing") << QStringList{"lookup", "add", "polc"} << 64;
        QTest::newRow("new name missing") << QStringList{"lookup", "rename", "polc", "1"} << 64;
        QTest::newRow("one word too many") << QStringList{"lookup", "list", "polc", "x"} << 64;
        QTest::newRow("unknown option") << QStringList{"lookup", "list", "polc", "--sort", "x"} << 64;
        QTest::newRow("option without value") << QStringList{"lookup", "list", "polc", "--search"} << 64;
        QTest::newRow("was on a list") << QStringList{"lookup", "list", "polc", "--was", "x"} << 64;
        QTest::newRow("scope not a number")
            << QStringList{"lookup", "add", "szerzo", "X", "--scope", "a"} << 64;
    }

    void wrongUse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run(QStringList{"--db", db} + args), status);
        QVERIFY(!m_cli.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLookupCli)
#include "test_lookupcli.moc"
