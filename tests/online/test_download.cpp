// Downloads against a small HTTP server on 127.0.0.1.
#include "base/basicservices.h"
#include "online/core/download.h"
#include "store/helpers.h"

#include "tests/common/tinyhttpserver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tekavo;

namespace {
// Answers every request with a body that never ends and announces no length.
class EndlessServer : public QTcpServer
{
public:
    // Serves every connection on the thread that created the server, so it answers only while that
    // thread runs its event loop. The first request gets the headers and 64 KB; after that each
    // bytesWritten signal may add more, which keeps the body going as long as the client reads.
    EndlessServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    // A request can arrive in pieces, each with its own readyRead. The mark on the
                    // socket keeps the headers from being sent again in the middle of the body;
                    // the later pieces are read and dropped.
                    if (s->property("answering").toBool())
                        return;
                    s->setProperty("answering", true);
                    // With no Content-Length the client can tell the end of the body only by the
                    // connection closing, which this side never does.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                    s->write(QByteArray(64 * 1024, '0'));
                });
                connect(s, &QTcpSocket::bytesWritten, s, [s] {
                    // Adds a block only when less than 64 KB is waiting, so the buffer stays under
                    // 128 KB however slowly the client reads. The state check stops the writing
                    // once the client has broken off.
                    if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 64 * 1024)
                        s->write(QByteArray(64 * 1024, '0'));
                });
            }
        });
    }
};
} // namespace

// Tries the waiting and the background downloads against the same local server, directory and
// timeout, all set up once in initTestCase. Because files are shared between data rows, tests
// remove their target first; otherwise a file left by an earlier row could pass for a new
// download.
class TestDownload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        InitBasicServices(m_dir.path(), m_dir.filePath(QStringLiteral("common")));
        // No port is given, so the system picks a free one; m_base can be built only after this.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_server.silent << "/slow";
        // Matches by prefix, so "/qz.php?isbn=1" is found with its query. Returning false for
        // other paths leads to the 404 that the failure rows expect.
        m_server.route = [](const QByteArray& path, QByteArray& body) {
            body = "[Konyv]\r\nCim=Egri csillagok\r\n";
            return path.startsWith("/qz.php");
        };
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        QVERIFY(IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_base + QStringLiteral("/")));
        // Short enough that the "/slow" rows end quickly; the 900 ms wait in inTheBackground is
        // chosen to outlast it.
        SetDownloadTimeout(700);
    }

    // The setting was written with a slash at the end and comes back without it, so callers append
    // "/qz.php" and get no double slash.
    void baseAddressIsASetting() { QCOMPARE(WebBaseAddress(), m_base); }

    void success()
    {
        const QString file = m_dir.filePath(QStringLiteral("letolt.ini"));
        // Old text in the variable shows that a success clears it.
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

    // Every failure is told in Hungarian first, the network library's own text after it.
    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << QStringLiteral("/hiányzik.php")
                             << QStringLiteral("A kiszolgáló hibával válaszolt (HTTP 404)");
        QTest::newRow("slow server") << QStringLiteral("/slow") << QStringLiteral("Időtúllépés");
        // The trailing blank in the expected message marks a row where further detail must follow;
        // failures() looks for it.
        QTest::newRow("no server") << QStringLiteral("http://127.0.0.1:1/x")
                                   << QStringLiteral("A letöltés hálózati hiba miatt nem sikerült: ");
        QTest::newRow("not an address") << QStringLiteral("::nem cím::") << QStringLiteral("Érvénytelen cím");
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        const QString full = url.startsWith(QLatin1Char('/')) ? m_base + url : url;
        const QString file = m_dir.filePath(QStringLiteral("valasz.txt"));
        QFile::remove(file);
        QString err;
        QElapsedTimer t;
        t.start();
        QVERIFY(!DownloadFileWait(full, file, err, false));
        QVERIFY2(err.startsWith(message), qPrintable(err));
        // Applies to messages ending in a blank: the error must then be more than 2 characters
        // longer, so an empty detail fails. For "Időtúllépés" the second half is true at once.
        QVERIFY(err.size() > message.size() + 2 || !message.endsWith(QLatin1Char(' ')));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!DownloadToFile(full, file));
        // Covers both downloads of the row: two timeouts of 700 ms make 1400 ms, well below the
        // bound.
        QVERIFY(t.elapsed() < 5000); // bounded
    }

    // An answer longer than the download's limit is broken off, waiting or in the
    // background, announced by its length or not; one of exactly the limit is kept.
    void answersAreLimited_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exactly the limit") << QByteArray("/limit") << true;
        QTest::newRow("one byte more") << QByteArray("/limit+1") << false;
        QTest::newRow("endless, length not announced") << QByteArray("/endless") << false;
    }
    void answersAreLimited()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, ok);
        // 102400 bytes, which the error text gives as 100 KB; "/limit+1" sends 102401.
        constexpr qint64 limit = 100 * 1024;
        m_server.answers["/limit"] = QByteArray(limit, 'a');
        m_server.answers["/limit+1"] = QByteArray(limit + 1, 'a');
        // Lives on this thread, so the waiting download can get its answer only if it lets events
        // run while it waits.
        EndlessServer endless;
        QVERIFY(endless.listen(QHostAddress::LocalHost));
        const QString url = path == "/endless"
                                ? QStringLiteral("http://127.0.0.1:%1/").arg(endless.serverPort())
                                : m_base + QString::fromLatin1(path);
        const QString file = m_dir.filePath(QStringLiteral("korlat.txt"));
        QFile::remove(file);
        QString err;
        QCOMPARE(DownloadFileWait(url, file, err, false, limit), ok);
        if (ok) {
            QVERIFY(err.isEmpty());
            QCOMPARE(QFileInfo(file).size(), limit);
        } else {
            QCOMPARE(err, QStringLiteral(
                              "A kiszolgáló válasza nagyobb a megengedett 100 KB-nál, a letöltés leállt."));
            QVERIFY(!QFile::exists(file));
        }
        // The background run below must produce its own file, not find the one just made.
        QFile::remove(file);
        QObject context;
        // Empty means the callback has not run yet; an empty string inside means success. A plain
        // string could not tell the two apart.
        std::optional<QString> error;
        DownloadFileAsync(
            url, file, &context, [&](const QString& e) { error = e; }, limit);
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 5000);
        // Both ways must end with the same text, so the waiting call's error serves as the
        // expected value.
        QCOMPARE(*error, ok ? QString() : err);
        QCOMPARE(QFile::exists(file), ok);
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
        std::optional<QString> error;
        DownloadFileAsync(full, file, &context, [&](const QString& e) { error = e; });
        QVERIFY(!error); // never before the call returns
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 5000);
        QCOMPARE(error->isEmpty(), ok);
        QCOMPARE(QFile::exists(file), ok);

        QFile::remove(file);
        bool called = false;
        {
            // Destroyed at the end of this block, before the event loop runs again, so the
            // callback cannot have been called by then.
            QObject gone;
            DownloadFileAsync(full, file, &gone, [&](const QString&) { called = true; });
        }
        // Gives a wrongly kept callback time to show itself: 300 ms for the local answer, 900 ms
        // for the failing rows, where the error may come only after the 700 ms timeout.
        QTest::qWait(ok ? 300 : 900);
        QVERIFY(!called);
        // An abandoned download must leave no file either, even for the address that would have
        // succeeded.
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
