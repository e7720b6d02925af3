// Downloads against a small HTTP server on 127.0.0.1.
#include "basicservices.h"
#include "download.h"
#include "helpers.h"

#include "tinyhttpserver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tekavo;

// Checks the blocking and the background download calls against a local HTTP server that the test
// itself starts. The setup runs first: it needs a valid temporary folder, starts the server and
// stores its address as the BaseUrl setting, which the later tests read back or build on.
// Data-driven tests send good, missing, slow and malformed addresses through the calls and check
// the result, the error text and the file together. The last test checks that outside hosts are
// refused while localhost still works.
class TestDownload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        InitBasicServices(m_dir.path(), m_dir.filePath(QStringLiteral("common")));
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_server.silent << "/slow";
        // The body is filled in for any path; the returned bool tells whether the path is known,
        // so /hiányzik.php gives false and serves as the 404 case.
        m_server.route = [](const QByteArray& path, QByteArray& body) {
            body = "[Konyv]\r\nCim=Egri csillagok\r\n";
            return path.startsWith("/qz.php");
        };
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        // Stored with a trailing slash while baseAddressIsASetting() expects m_base without one,
        // so WebBaseAddress() has to drop it; otherwise adding /qz.php would double the slash.
        QVERIFY(IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_base + QStringLiteral("/")));
        // In milliseconds. The 900 ms wait in inTheBackground() has to stay longer than this, and
        // two timeouts in a row have to fit in the 5000 ms of failures().
        SetDownloadTimeout(700);
    }

    void baseAddressIsASetting() { QCOMPARE(WebBaseAddress(), m_base); }

    void success()
    {
        const QString file = m_dir.filePath(QStringLiteral("letolt.ini"));
        // Starts non-empty so that the isEmpty() check proves that a successful download clears an
        // old error.
        QString err = QStringLiteral("régi");
        QVERIFY(DownloadFileWait(WebBaseAddress() + QStringLiteral("/qz.php?isbn=9789630750401"), file, err,
                                 false));
        QVERIFY(err.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Egri csillagok"));
        f.close();
        QVERIFY(DownloadToFile(WebBaseAddress() + QStringLiteral("/qz.php"), file));
        QVERIFY(DownloadFileWait(WebBaseAddress() + QStringLiteral("/qz.php"), file, err, true));
        QVERIFY(!QFile::exists(file)); // deleted on request
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("404") << QStringLiteral("/hiányzik.php");
        QTest::newRow("slow server") << QStringLiteral("/slow");
        QTest::newRow("no server") << QStringLiteral("http://127.0.0.1:1/x");
        QTest::newRow("not an address") << QStringLiteral("::nem cím::");
    }
    void failures()
    {
        QFETCH(QString, url);
        // Rows starting with a slash go to the test server; the others are used as they stand.
        const QString full = url.startsWith(QLatin1Char('/')) ? m_base + url : url;
        const QString file = m_dir.filePath(QStringLiteral("valasz.txt"));
        // A file left by an earlier row would make the check for no file fail.
        QFile::remove(file);
        QString err;
        QElapsedTimer t;
        t.start();
        QVERIFY(!DownloadFileWait(full, file, err, false));
        QVERIFY(!err.isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!DownloadToFile(full, file));
        QVERIFY(t.elapsed() < 5000); // bounded
    }

    // The same download in the background: the answer, or the error, comes later on this
    // thread; not at all when the context went away first.
    void inTheBackground_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("found") << QStringLiteral("/qz.php?isbn=1") << true;
        QTest::newRow("404") << QStringLiteral("/hiányzik.php") << false;
        QTest::newRow("slow server") << QStringLiteral("/slow") << false;
        QTest::newRow("no server") << QStringLiteral("http://127.0.0.1:1/x") << false;
        QTest::newRow("not an address") << QStringLiteral("::nem cím::") << false;
    }
    void inTheBackground()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        const QString full = url.startsWith(QLatin1Char('/')) ? m_base + url : url;
        const QString file = m_dir.filePath(QStringLiteral("hatter.txt"));
        QFile::remove(file);
        QObject context;
        // An empty optional means not called yet; a contained empty string means success.
        std::optional<QString> error;
        DownloadFileAsync(full, file, &context, [&](const QString& e) { error = e; });
        QVERIFY(!error); // never before the call returns
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 5000);
        QCOMPARE(error->isEmpty(), ok);
        QCOMPARE(QFile::exists(file), ok);

        QFile::remove(file);
        bool called = false;
        {
            QObject gone;
            DownloadFileAsync(full, file, &gone, [&](const QString&) { called = true; });
        }
        // A request that outlived its context would have answered by now: a found page within 300
        // ms, a failing one after the 700 ms timeout.
        QTest::qWait(ok ? 300 : 900);
        QVERIFY(!called);
        QVERIFY(!QFile::exists(file));
    }

    // Under test no request leaves this machine, whatever the settings say.
    void testsStayOnThisMachine()
    {
        const QString file = m_dir.filePath(QStringLiteral("kint.txt"));
        QString err;
        QVERIFY(!DownloadFileWait(QStringLiteral("https://openlibrary.org/api/books"), file, err, false));
        QVERIFY(err.startsWith(QStringLiteral("Tesztelés közben")));
        QObject context;
        std::optional<QString> error;
        DownloadFileAsync(QStringLiteral("http://example.org/"), file, &context,
                          [&](const QString& e) { error = e; });
        QTRY_VERIFY(error.has_value());
        QVERIFY(error->startsWith(QStringLiteral("Tesztelés közben")));
        QVERIFY(!QFile::exists(file));
        // The host check accepts the name localhost as well as 127.0.0.1.
        QVERIFY(
            DownloadToFile(QStringLiteral("http://localhost:%1/qz.php").arg(m_server.serverPort()), file));
    }

private:
    QTemporaryDir m_dir;
    TinyHttpServer m_server;
    QString m_base;
};

QTEST_GUILESS_MAIN(TestDownload)
#include "test_download.moc"
