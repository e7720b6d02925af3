// Downloads against a small HTTP server on 127.0.0.1.
#include "basicservices.h"
#include "helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

class TinyHttpServer : public QTcpServer
{
public:
    TinyHttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray req = s->readAll();
                    const QByteArray path = req.split(' ').value(1);
                    if (path == "/slow")
                        return; // never answers
                    QByteArray body, status = "200 OK";
                    if (path.startsWith("/qz.php"))
                        body = "[Konyv]\r\nCim=Egri csillagok\r\n";
                    else
                        status = "404 Not Found", body = "nincs";
                    s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
};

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
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        QVERIFY(IniWriteStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), m_base + QStringLiteral("/")));
        SetDownloadTimeout(700);
    }

    void baseAddressIsASetting() { QCOMPARE(WebBaseAddress(), m_base); }

    void success()
    {
        const QString file = m_dir.filePath(QStringLiteral("letolt.ini"));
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
        const QString full = url.startsWith(QLatin1Char('/')) ? m_base + url : url;
        const QString file = m_dir.filePath(QStringLiteral("valasz.txt"));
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

private:
    QTemporaryDir m_dir;
    TinyHttpServer m_server;
    QString m_base;
};

QTEST_GUILESS_MAIN(TestDownload)
#include "test_download.moc"
