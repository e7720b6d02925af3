#pragma once

// A small HTTP server on 127.0.0.1 for the tests of what the program downloads: it
// answers each request path with the body set for it, through `route` when that is
// set, and 404 otherwise; it records the paths asked for, and each request whole.
// While `hold` is set the requests wait for release(); a path in `silent` is never answered.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <utility>

class TinyHttpServer : public QTcpServer
{
public:
    QMap<QByteArray, QByteArray> answers;
    // Answers a path the map does not hold: true with the body, false for 404.
    std::function<bool(const QByteArray& path, QByteArray& body)> route;
    QSet<QByteArray> silent;
    QList<QByteArray> requests;
    QList<QByteArray> heads; // each request as it came, its header lines included
    bool hold = false;

    TinyHttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    const QByteArray path = head.split(' ').value(1);
                    requests.append(path);
                    heads.append(head);
                    if (silent.contains(path))
                        return;
                    if (hold)
                        m_held.append({s, path});
                    else
                        answer(s, path);
                });
            }
        });
    }

    // The base address, "http://127.0.0.1:<port>"; listens first when it does not yet.
    QString base()
    {
        if (!isListening())
            listen(QHostAddress::LocalHost);
        return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
    }

    void release()
    {
        hold = false;
        for (const auto& [s, path] : std::as_const(m_held))
            if (s)
                answer(s, path);
        m_held.clear();
    }

private:
    void answer(QTcpSocket* s, const QByteArray& path)
    {
        QByteArray status = "200 OK", body;
        if (answers.contains(path))
            body = answers.value(path);
        else if (!route || !route(path, body))
            status = "404 Not Found", body = "nincs";
        s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};
