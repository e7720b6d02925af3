#include "editors/core/covers.h"

#include "base/basicservices.h"
#include "catalogue/core/cataloguelocation.h"
#include "editors/core/isbnsource.h"
#include "export/core/textfile.h"
#include "itemextras/core/attachments.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace tekavo {

QString TekavoUserAgent()
{
    return QStringLiteral("Tov_Tekavo/%1 (+%2)").arg(QStringLiteral(TEKAVO_VERSION), WebBaseAddress());
}

bool CoversWanted()
{
    return IniReadStr(QStringLiteral("Web"), QStringLiteral("Covers"), QStringLiteral("1")).trimmed() !=
           QLatin1String("0");
}

QString CoversBaseAddress()
{
    return WithoutTrailingSlashes(IniReadStr(QStringLiteral("Web"), QStringLiteral("CoversUrl"),
                                             QStringLiteral("https://covers.openlibrary.org"))
                                      .trimmed());
}

QString CoverUrl(const QString& baseAddress, const QString& isbn)
{
    return WithoutTrailingSlashes(baseAddress) + QStringLiteral("/b/isbn/") + OpenLibraryIsbn(isbn) +
           QStringLiteral("-L.jpg?default=false");
}

bool IsJpeg(const QByteArray& bytes)
{
    return bytes.size() > 3 && bytes.startsWith("\xFF\xD8\xFF");
}

QString AttachCover(Store& store, int az, const QByteArray& jpeg, const QDate& today)
{
    // On this computer, beside the catalogue's folder or in the settings folder for a
    // catalogue on a server: the attachment names a local file either way.
    const QString folder = QDir(LocalCatalogueFolder(store)).filePath(QStringLiteral("Borito"));
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(az)));
    if (const QString why = attachments::PathProblem(store, path); !why.isEmpty())
        throw StoreError(why);
    // The row and the file together: the row first, inside a transaction, so that a file
    // that cannot be written leaves no attachment naming it.
    const bool ownTransaction = !store.inTransaction();
    if (ownTransaction)
        store.beginExclusive();
    try {
        Table tbl(&store);
        attachments::openFor(tbl, az);
        attachments::add(tbl, az, path, QStringLiteral("Borító"), today);
        WriteFileBytes(path, jpeg, true);
        if (ownTransaction)
            store.commit();
    } catch (...) {
        if (ownTransaction && store.inTransaction()) {
            try {
                store.rollback();
            } catch (const StoreError&) {
            }
        }
        throw;
    }
    return path;
}

void StartCoverFetch(const QString& baseAddress, const QString& isbn, QObject* context,
                     std::function<void(const QByteArray& jpeg)> done, int timeoutMs)
{
    // The access manager lives with the context: closing the window aborts the download.
    auto* nam = new QNetworkAccessManager(context);
    QNetworkRequest req{QUrl(CoverUrl(baseAddress, isbn))};
    req.setHeader(QNetworkRequest::UserAgentHeader, TekavoUserAgent());
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nam->get(req);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > CoverDownloadLimit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, nam, [nam, reply, done = std::move(done)] {
        // 404: the service has no cover of the book.
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        reply->deleteLater();
        nam->deleteLater();
        done(ok && IsJpeg(body) ? body : QByteArray());
    });
}

} // namespace tekavo
