// Downloads through Qt Network, bounded in time: waiting, or in the background.
#include "download.h"
#include "helpers.h"

#include "basicservices.h"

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

// Saves a finished reply's body into the file; an empty text on success, otherwise the
// error's message.
QString saveReply(QNetworkReply* reply, const QString& fileName)
{
    if (reply->error() != QNetworkReply::NoError) {
        return reply->error() == QNetworkReply::OperationCanceledError
                   ? QStringLiteral("Időtúllépés: a kiszolgáló nem válaszolt időben.")
                   : reply->errorString();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300))
        return QStringLiteral("HTTP %1").arg(status);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(reply->readAll()) < 0 || !out.commit())
        return QStringLiteral("A fájl nem írható: %1").arg(fileName);
    return QString();
}

// Returns an empty text on success, otherwise the error's message.
QString download(const QString& url, const QString& fileName)
{
    const QUrl u(url);
    if (const QString e = checkUrl(u, url); !e.isEmpty())
        return e;
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(makeRequest(u));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(g_timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QString error = saveReply(reply, fileName);
    reply->deleteLater();
    return error;
}
} // namespace

void SetDownloadTimeout(int ms)
{
    g_timeoutMs = ms;
}

QString WebBaseAddress()
{
    QString base = IniReadStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"),
                              QStringLiteral("https://www.tovzerodida.hu"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

bool DownloadToFile(const QString& url, const QString& fileName)
{
    return download(url, fileName).isEmpty();
}

bool DownloadFileWait(const QString& url, const QString& fileName, QString& errorText, bool deleteFile)
{
    errorText.clear();
    errorText = download(url, fileName);
    // The download above is complete when it returns, so the file is either
    // there now or will not come: no need to poll for it.
    if (!QFileInfo::exists(fileName))
        return false;
    if (deleteFile)
        QFile::remove(fileName);
    return true;
}

void DownloadFileAsync(const QString& url, const QString& fileName, QObject* context,
                       std::function<void(const QString& errorText)> done)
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
    QTimer::singleShot(g_timeoutMs, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, nam,
                     [nam, reply, fileName, ctx = QPointer<QObject>(context), done] {
                         reply->deleteLater();
                         nam->deleteLater();
                         if (!ctx)
                             return;
                         const QString error = saveReply(reply, fileName);
                         done(error);
                     });
}

} // namespace tekavo
