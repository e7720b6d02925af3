// Downloads through Qt Network, bounded in time: waiting, or in the background.
#include "online/core/download.h"
#include "store/helpers.h"

#include "base/basicservices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace tekavo {

namespace {
int g_timeoutMs = 10000;

bool isThisMachine(const QString& host)
{
    const QHostAddress a(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (!a.isNull() && a.isLoopback());
}

// An empty text when the address may be asked, otherwise why not.
QString checkUrl(const QUrl& u, const QString& url)
{
    if (!u.isValid() || u.scheme().isEmpty())
        return QStringLiteral("Érvénytelen cím: %1").arg(url);
    // Under test no request leaves this machine, whatever address a setting holds.
    if (QStandardPaths::isTestModeEnabled() && !isThisMachine(u.host()))
        return QStringLiteral("Tesztelés közben csak a helyi gép érhető el: %1").arg(url);
    return QString();
}

QNetworkRequest makeRequest(const QUrl& u)
{
    QNetworkRequest req(u);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(g_timeoutMs);
    return req;
}

QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 0)
                                : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// One request's answer, read as it comes and kept only up to a limit: a longer answer
// is broken off at once (announced or not), so memory never holds more than the limit.
// The whole request is bounded in time as well. Lives as a child of its reply.
class Transfer : public QObject
{
public:
    Transfer(QNetworkReply* reply, qint64 maxBytes) : QObject(reply), m_reply(reply), m_max(maxBytes)
    {
        reply->setReadBufferSize(64 * 1024);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::checkAnnouncedLength);
        connect(reply, &QIODevice::readyRead, this, &Transfer::take);
        m_clock.setSingleShot(true);
        connect(&m_clock, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        m_clock.start(g_timeoutMs);
    }

    // Saves the finished answer into the file: an empty text, otherwise the reason why not.
    QString save(const QString& fileName)
    {
        m_clock.stop();
        take();
        if (m_tooLarge)
            return QStringLiteral("A kiszolgáló válasza nagyobb a megengedett %1-nál, a letöltés leállt.")
                .arg(sizeText(m_max));
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_timedOut || m_reply->error() == QNetworkReply::OperationCanceledError)
            return QStringLiteral("Időtúllépés: a kiszolgáló nem válaszolt időben.");
        if (m_reply->error() != QNetworkReply::NoError) {
            if (status >= 300)
                return QStringLiteral("A kiszolgáló hibával válaszolt (HTTP %1): %2")
                    .arg(status)
                    .arg(m_reply->errorString());
            return QStringLiteral("A letöltés hálózati hiba miatt nem sikerült: %1")
                .arg(m_reply->errorString());
        }
        if (status != 0 && (status < 200 || status >= 300))
            return QStringLiteral("A kiszolgáló hibával válaszolt (HTTP %1).").arg(status);
        QSaveFile out(fileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(m_body) < 0 || !out.commit())
            return QStringLiteral("A fájl nem írható: %1 (%2)").arg(fileName, out.errorString());
        return QString();
    }

private:
    void checkAnnouncedLength()
    {
        bool ok = false;
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > m_max)
            stop();
    }

    void take()
    {
        while (!m_tooLarge && m_reply->bytesAvailable() > 0) {
            m_body += m_reply->read(qMin(m_reply->bytesAvailable(), m_max + 1 - m_body.size()));
            if (m_body.size() > m_max)
                stop();
        }
    }

    void stop()
    {
        if (m_tooLarge)
            return;
        m_tooLarge = true;
        m_body.clear();
        m_body.squeeze();
        m_reply->abort();
    }

    QNetworkReply* m_reply;
    qint64 m_max;
    QByteArray m_body;
    QTimer m_clock;
    bool m_tooLarge = false;
    bool m_timedOut = false;
};

// Returns an empty text on success, otherwise the error's message.
QString download(const QString& url, const QString& fileName, qint64 maxBytes)
{
    const QUrl u(url);
    if (const QString e = checkUrl(u, url); !e.isEmpty())
        return e;
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(makeRequest(u));
    auto* transfer = new Transfer(reply, maxBytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QString error = transfer->save(fileName);
    delete reply;
    return error;
}
} // namespace

void SetDownloadTimeout(int ms)
{
    g_timeoutMs = ms;
}

bool DownloadToFile(const QString& url, const QString& fileName)
{
    return download(url, fileName, DefaultDownloadLimit).isEmpty();
}

bool DownloadFileWait(const QString& url, const QString& fileName, QString& errorText, bool deleteFile)
{
    return DownloadFileWait(url, fileName, errorText, deleteFile, DefaultDownloadLimit);
}

bool DownloadFileWait(const QString& url, const QString& fileName, QString& errorText, bool deleteFile,
                      qint64 maxBytes)
{
    errorText.clear();
    errorText = download(url, fileName, maxBytes);
    // The download above is complete when it returns, so the file is either
    // there now or will not come: no need to poll for it.
    if (!QFileInfo::exists(fileName))
        return false;
    if (deleteFile)
        QFile::remove(fileName);
    return true;
}

void DownloadFileAsync(const QString& url, const QString& fileName, QObject* context,
                       std::function<void(const QString& errorText)> done, qint64 maxBytes)
{
    const QUrl u(url);
    if (const QString e = checkUrl(u, url); !e.isEmpty()) {
        QTimer::singleShot(0, context, [done, e] { done(e); });
        return;
    }
    // The manager belongs to the application, not to the context: a window closed
    // meanwhile only loses the answer, the request ends on its own.
    auto* nam = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = nam->get(makeRequest(u));
    auto* transfer = new Transfer(reply, maxBytes);
    QObject::connect(reply, &QNetworkReply::finished, nam,
                     [nam, reply, transfer, fileName, ctx = QPointer<QObject>(context), done] {
                         reply->deleteLater();
                         nam->deleteLater();
                         if (!ctx)
                             return;
                         const QString error = transfer->save(fileName);
                         done(error);
                     });
}

} // namespace tekavo
