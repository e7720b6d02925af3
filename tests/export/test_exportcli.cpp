// "tekavo export": a view written as HTML, delimited text and a workbook from the command line.
#include "tests/common/tekavocli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the command line tool on catalogues in temporary folders and judges it by exit codes and by
// the bytes of the files written. Each test first runs init, then inserts books by sql, then
// exports, since the later commands need the catalogue and its rows. Exit code 0 means written, 64
// that the options were refused, and 1 that valid options led to a failure or a forbidden target.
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
        // The rows are picked for their trouble: markup characters, quotes and Hungarian letters,
        // missing authors, running numbers opposite to the key order, and a film that a type 1
        // export must leave out.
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
        // Splitting after the last line break leaves an empty fourth element.
        QCOMPARE(lines.size(), 4); // header, two books, the end
        QVERIFY(lines.at(0).startsWith("\"az\"\t"));
        // The separator follows the last column name too. The '\r' remains because lines end in CR
        // LF and only the LF was split off.
        QVERIFY(lines.at(0).endsWith("\t\r"));
        QVERIFY(lines.at(1).startsWith("\"2\"\t")); // sorted by the running number
        // The author Író "Ő" is wrapped in qualifiers and each inner quote doubled, so three
        // quotes close the field: two for the inner one, one for the end.
        QVERIFY(lines.at(2).contains("\"\xcd"
                                     "r\xf3 \"\"\xd5\"\"\"")); // code page 1250, the qualifier doubled

        // The folder "lap" does not exist yet, and the HTML export has to make it. The delimited
        // export into a missing folder below fails instead.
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
        // The name was given as "ki.xls" and the workbook lands in "ki.xlsx".
        QVERIFY(QFile::exists(xlsx + QStringLiteral("x")));

        // Bad options: the usage, nothing written.
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--csv", csv, "--sep", "x"}), 64);
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1"}), 64);
        // The sort value must be refused as an option and not reach the database as SQL text.
        QCOMPARE(
            m_cli.run({"--db", db, "export", "--type", "1", "--sort", "cim; DROP TABLE konyv", "--csv", csv}),
            64);
        QCOMPARE(m_cli.run({"--db", db, "export", "--type", "1", "--csv",
                            dir.filePath(QStringLiteral("nincs/a.csv"))}),
                 1);
    }

    // An export or a report never writes over the catalogue's own files, by whatever
    // name it is given: exit 1 with the reason, the catalogue byte for byte as it was.
    void catalogueNeverOverwritten_data()
    {
        QTest::addColumn<QStringList>("command"); // the output option last, its value added
        QTest::addColumn<QString>("target");      // relative to the temporary folder
        const QStringList csv{"export", "--type", "1", "--csv"};
        const QStringList html{"export", "--type", "1", "--html"};
        const QStringList xlsx{"export", "--type", "1", "--xlsx"};
        const QStringList pdf{"report", "detailed", "--type", "1", "--pdf"};
        QTest::newRow("csv, the catalogue") << csv << "Data/tekavo.db";
        // The path leads to the same file by a different spelling, so comparing the names as text
        // would not catch it.
        QTest::newRow("csv, relative with ..") << csv << "Data/../Data/./tekavo.db";
        // The link lies outside the catalogue folder under a harmless name; only following it
        // reveals the target.
        QTest::newRow("csv, link to it") << csv << "link.csv";
        // SQLite keeps its rollback journal under this name, so foreign content there could be
        // taken for one belonging to the catalogue.
        QTest::newRow("csv, the journal") << csv << "Data/tekavo.db-journal";
        QTest::newRow("csv, the use mark") << csv << "Data/tekavo.use";
        QTest::newRow("html, the catalogue") << html << "Data/tekavo.db";
        QTest::newRow("html, link to it") << html << "link.csv";
        QTest::newRow("xlsx, the catalogue") << xlsx << "Data/tekavo.db";
        QTest::newRow("xlsx, link to it") << xlsx << "link.csv";
        QTest::newRow("xlsx, the journal") << xlsx << "Data/tekavo.db-journal";
        QTest::newRow("pdf, the catalogue") << pdf << "Data/tekavo.db";
        QTest::newRow("pdf, link to it") << pdf << "link.csv";
        QTest::newRow("pdf, the journal") << pdf << "Data/tekavo.db-journal";
    }
    void catalogueNeverOverwritten()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(
            m_cli.run({"--db", db, "sql",
                       "INSERT INTO konyv (az, tipus, cim, sorszam, polcon) VALUES (1, 1, 'Egy', 1, 1);"}),
            0);
        const QString catalogue = QDir(db).filePath(QStringLiteral("tekavo.db"));
        QVERIFY(QFile::link(catalogue, dir.filePath(QStringLiteral("link.csv"))));
        // A file that cannot be opened reads as empty, so the first reading is checked for
        // content; otherwise two failed readings would pass as equal.
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes(catalogue);
        QVERIFY(!before.isEmpty());
        // Relative names are taken from the working folder.
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const int rc = m_cli.run(QStringList{"--db", db} + command + QStringList{target});
        // The folder is restored before any check, because a failing QCOMPARE leaves the function
        // at once and the process would stay in a folder about to be deleted.
        QDir::setCurrent(oldCwd);
        QCOMPARE(rc, 1);
        QVERIFY2(QString::fromUtf8(m_cli.err).contains(QStringLiteral("a katalógus saját fájlja")),
                 m_cli.err.constData());
        QCOMPARE(bytes(catalogue), before);
        // Nothing else may be left beside the catalogue: no journal, no use mark, no half-written
        // output.
        QCOMPARE(QDir(db).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tekavo.db")});
        // Replacing the link by an ordinary file would leave the catalogue's bytes intact, so the
        // link is checked on its own.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.csv"))).isSymLink());
    }

private:
    TekavoCli m_cli;
};

QTEST_GUILESS_MAIN(TestExportCli)
#include "test_exportcli.moc"
