// tekavo lookup: the picker's rows and the row editor's writes from the command line.
#include "tekavocli.h"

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
