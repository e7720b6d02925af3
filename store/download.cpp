// Blocking downloads through Qt Network, bounded in time.
#include "helpers.h"

#include "basicservices.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace tekavo {

namespace {
int g_timeoutMs = 10000;

// Returns an empty text on success, otherwise the error's message.
QString download(const QString& url, const QString& fileName)
{
    const QUrl u(url);
    if (!u.isValid() || u.scheme().isEmpty())
        return QStringLiteral("Érvénytelen cím: %1").arg(url);
    QNetworkAccessManager nam;
    QNetworkRequest req(u);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(g_timeoutMs);
    QNetworkReply* reply = nam.get(req);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(g_timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QString error;
    if (reply->error() != QNetworkReply::NoError) {
        error = reply->error() == QNetworkReply::OperationCanceledError
                    ? QStringLiteral("Időtúllépés: a kiszolgáló nem válaszolt időben.")
                    : reply->errorString();
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status >= 300)) {
            error = QStringLiteral("HTTP %1").arg(status);
        } else {
            QSaveFile out(fileName);
            if (!out.open(QIODevice::WriteOnly) || out.write(reply->readAll()) < 0 || !out.commit())
                error = QStringLiteral("A fájl nem írható: %1").arg(fileName);
        }
    }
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

} // namespace tekavo
