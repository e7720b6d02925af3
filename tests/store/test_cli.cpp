// The command-line companion: init, sql, exit statuses.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void initSqlAndErrors()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(run({"--db", db, "init"}), 0);
        QCOMPARE(run({"--db", db, "init"}), 2); // never over an existing catalogue
        QCOMPARE(run({"--db", db, "sql",
                      "INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'Tükör'), (2, 1, 'ablak')"}),
                 0);
        QCOMPARE(m_out, QByteArray("2\n"));
        QCOMPARE(run({"--db", db, "sql",
                      "SELECT az, cim, polcon, tipus.tipus_nev + ' (' + cim + ')' n FROM konyv JOIN tipus ON "
                      "(konyv.tipus = tipus.tipus) WHERE UPPER(cim) LIKE '%TÜK%' ORDER BY cim"}),
                 0);
        QCOMPARE(QString::fromUtf8(m_out), QStringLiteral("az\tcim\tpolcon\tn\n1\tTükör\t\tKönyv (Tükör)\n"));
        QCOMPARE(run({"--db", db, "sql", "SELECT nincs FROM konyv"}), 1);
        QVERIFY(m_err.contains("nincs"));
        QCOMPARE(run({"--db", dir.filePath(QStringLiteral("Ures")), "sql", "SELECT 1"}), 2);
        QVERIFY(!m_err.isEmpty());
    }

    void maintenanceCommands()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(run({"--db", db, "init"}), 0);
        QCOMPARE(run({"--db", db, "reindex"}), 0);
        QVERIFY(m_out.startsWith("Index készítés: kiado.DB\n"));
        QVERIFY(m_out.endsWith("Indexek újraépítése kész.\n"));
        QCOMPARE(run({"--db", db, "sql", "DROP TABLE szakjel"}), 0);
        QCOMPARE(run({"--db", db, "reindex"}), 1);
        QVERIFY(QString::fromUtf8(m_err).startsWith(QStringLiteral("Ismeretlen hiba: szakjel.DB\n")));
        QCOMPARE(run({"--db", db, "upgrade"}), 0);
        QVERIFY(m_out.endsWith("Verzióváltás kész\n"));
        QCOMPARE(run({"--db", db, "reindex"}), 0);
        QCOMPARE(run({"--db", dir.filePath(QStringLiteral("nincs")), "upgrade"}), 2);
    }

    void listsAViewAsTheGridShowsIt()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(run({"--db", db, "init"}), 0);
        QCOMPARE(run({"--db", db, "sql",
                      "INSERT INTO konyv (az, tipus, szerzo, cim, mufaj_nev, sorszam, polcon) VALUES "
                      "(1, 5, 'Omega', 'Gyöngyhajú lány', 'Rock', 2, 1), (2, 5, 'Illés', 'Amikor én még "
                      "kissrác voltam', 'Beat', 1, 1), "
                      "(3, 1, 'Jókai Mór', 'Az arany ember', 'Regény', 1, 1)"}),
                 0);
        QCOMPARE(run({"--db", db, "list", "--type", "5"}), 0);
        QCOMPARE(QString::fromUtf8(m_out),
                 QStringLiteral("Sorszám\tElőadó\tAlbum\tMűfaj\tMinőség\tLemezek száma\n"
                                "1\tIllés\tAmikor én még kissrác voltam\tBeat\t\t\n"
                                "2\tOmega\tGyöngyhajú lány\tRock\t\t\n"));
        QCOMPARE(run({"--db", db, "list", "--type", "5", "--search", "omega", "--sort", "cim"}), 0);
        QCOMPARE(m_out.count('\n'), 2);
        QCOMPARE(run({"--db", db, "list", "--type", "0", "--search", "zene"}), 0);
        QVERIFY(QString::fromUtf8(m_out).startsWith(
            QStringLiteral("Szerző / Előadó\tCím\tKiadó\tMűfaj\tTípus\tTartalom\n")));
        QCOMPARE(m_out.count('\n'), 3); // the two vinyl records, whose kind is "Zene"
        QVERIFY(QString::fromUtf8(m_out).contains(QStringLiteral("Zene / Bakelit")));
        QCOMPARE(run({"--db", db, "list", "--type", "12"}), 64);
        QCOMPARE(run({"--db", db, "list", "--type", "1", "--sort", "cim; DROP TABLE konyv"}), 64);
        QCOMPARE(run({"--db", db, "list", "--type", "1", "--sort", "konyv.cim"}), 0);
    }

    void foreignFolderIsNotTakenOver()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("valami.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(run({"--db", dir.path(), "init"}), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("valami.txt")});
    }

    void usesTheSettingsFileWithoutDb()
    {
        QTemporaryDir home;
        const QString db = home.filePath(QStringLiteral("sajat"));
        QCOMPARE(run({"--db", db, "init"}), 0);
        // XDG data home is the common application-data folder here.
        const QString settingsDir = home.filePath(QStringLiteral("share/Tov_Tekavo"));
        QDir().mkpath(settingsDir);
        QFile ini(settingsDir + QStringLiteral("/Tov_Tekavo.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(("[Database]\r\nPath=" + db + "\r\n").toLocal8Bit());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        QCOMPARE(run({"sql", "SELECT COUNT(*) FROM tipus"}, env), 0);
        QCOMPARE(m_out, QByteArray("COUNT(*)\n9\n"));
    }

private:
    int run(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
        p.waitForFinished(30000);
        m_out = p.readAllStandardOutput();
        m_err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QByteArray m_out, m_err;
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
