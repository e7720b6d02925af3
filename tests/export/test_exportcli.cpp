// "tekavo export": a view written as HTML, delimited text and a workbook from the command line.
#include "tekavocli.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestExportCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void exportsOfAView()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "sql",
                            "INSERT INTO konyv (az, tipus, cim, szerzo, sorszam, polcon) VALUES "
                            "(1, 1, 'Tom & Jerry <2>', 'Író \"Ő\"', 7, 1), (2, 1, 'Béka', NULL, 3, 1), "
                            "(3, 4, 'Film', NULL, 1, 1);"}),
                 0);

        const QString csv = dir.filePath(QStringLiteral("ki.csv"));
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--csv", csv, "--sep", "tab", "--qualifier",
                            "\"", "--names"}),
                 0);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = c.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two books, the end
        QVERIFY(lines.at(0).startsWith("\"az\"\t"));
        QVERIFY(lines.at(0).endsWith("\t\r"));
        QVERIFY(lines.at(1).startsWith("\"2\"\t")); // sorted by the running number
        QVERIFY(lines.at(2).contains("\"\xcd"
                                     "r\xf3 \"\"\xd5\"\"\"")); // code page 1250, the qualifier doubled

        const QString html = dir.filePath(QStringLiteral("lap/k.htm"));
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--search", "tom", "--html", html}), 0);
        QFile h(html);
        QVERIFY(h.open(QIODevice::ReadOnly));
        const QByteArray page = h.readAll();
        QVERIFY(page.contains("<title>K\xf6nyvek</title>\r\n"));
        QVERIFY(page.contains("Tom &amp; Jerry &lt;2&gt;"));
        QVERIFY(page.contains("sszesen 1 sor."));

        const QString xlsx = dir.filePath(QStringLiteral("ki.xls"));
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "0", "--xlsx", xlsx}), 0);
        QVERIFY(QFile::exists(xlsx + QStringLiteral("x")));

        // Bad options: the usage, nothing written.
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--csv", csv, "--sep", "x"}), 64);
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1"}), 64);
        QCOMPARE(
            m_cli.run({"--db", db, "export", "--type", "1", "--sort", "cim; DROP TABLE konyv", "--csv", csv}),
            64);
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--csv",
                            dir.filePath(QStringLiteral("nincs/a.csv"))}),
                 1);
    }

private:
    TekavoCli m_cli;
};

QTEST_GUILESS_MAIN(TestExportCli)
#include "test_exportcli.moc"
