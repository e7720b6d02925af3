/*
 * Turns a typed list of ISBNs into new book records. CheckIsbn is the gate for the list and for
 * ISBNs already stored, and Isbn13 gives both forms of a number one key for comparing. The queue
 * sends one HTTP request at a time; a found book adds its cover request behind those already
 * waiting. LookupIsbnsWait runs that queue inside a local event loop for callers that need the
 * outcome at once. ImportIsbnBooks writes books and covers as one unit: rows in a transaction,
 * cover files deleted again on failure.
 */
#include "import/core/isbnimport.h"

#include "base/basicservices.h"
#include "import/core/itemwriter.h"
#include "store/dataset.h"
#include "store/helpers.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tekavo {

namespace {

// The most an answer may hold: one book's limit for every book of a request.
constexpr qint64 AnswerLimitPerBook = 1024 * 1024;
// Bounds the length of a batch address and, with the limit above, the answer: 50 books may bring
// 50 MiB.
constexpr int BatchSize = 50;

} // namespace

// Separators are dropped and x becomes X first, so the lengths tested below count only digits and
// X. One of the two returned strings is filled, never both; an empty text fails as having 0
// digits.
IsbnCheck CheckIsbn(const QString& text)
{
    QString s;
    for (const QChar c : text) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        // isDigit() also accepts the digits of other scripts; the bound of 128 leaves only 0 to 9.
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('x') || c == QLatin1Char('X')) {
            s += c.toUpper();
            continue;
        }
        return {QString(), QStringLiteral("nem megengedett karakter: „%1”").arg(c)};
    }
    if (s.size() == 10) {
        int sum = 0;
        for (int i = 0; i < 10; ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('X') && i != 9)
                return {QString(), QStringLiteral("az X csak az utolsó (ellenőrző) jegy lehet")};
            // The weights run from 10 down to 1: 0-306-40615-2 gives 27+42+24+24+3+10+2 = 132 = 12
            // * 11 and passes.
            const int d = c == QLatin1Char('X') ? 10 : c.digitValue();
            sum += d * (10 - i);
        }
        if (sum % 11 != 0)
            return {QString(), QStringLiteral("hibás ellenőrző jegy")};
        return {s, QString()};
    }
    if (s.size() == 13) {
        // X has no digit value (digitValue() gives -1), so it must be refused before the sum is
        // made.
        if (s.contains(QLatin1Char('X')))
            return {QString(), QStringLiteral("a 13 jegyű ISBN-ben nem lehet X")};
        int sum = 0;
        for (int i = 0; i < 13; ++i)
            sum += s.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
        if (sum % 10 != 0)
            return {QString(), QStringLiteral("hibás ellenőrző jegy")};
        return {s, QString()};
    }
    return {QString(), QStringLiteral("az ISBN 10 vagy 13 jegyű, ez %1 jegyű").arg(s.size())};
}

QString Isbn13(const QString& isbn)
{
    // The old check digit is dropped, since it was reckoned modulo 11. 0306406152 becomes
    // 978030640615 with the sum 93, and (10 - 3) % 10 = 7 completes it. The outer % 10 turns a 10
    // into 0.
    if (isbn.size() != 10)
        return isbn;
    QString s = QStringLiteral("978") + isbn.left(9);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += s.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return s + QString::number((10 - sum % 10) % 10);
}

QList<IsbnListLine> ReadIsbnList(const QString& text)
{
    QList<IsbnListLine> out;
    int n = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Counted before blank lines are skipped, so that the numbers match the lines of the text.
        ++n;
        const QString t = QString(raw).remove(QLatin1Char('\r')).trimmed();
        if (t.isEmpty())
            continue;
        const IsbnCheck c = CheckIsbn(t);
        out.append({n, t, c.isbn, c.error});
    }
    return out;
}

QHash<QString, int> StoredBookIsbns(Store& store)
{
    QHash<QString, int> out;
    Statement s(store, QStringLiteral("SELECT isbn, az FROM konyv WHERE isbn IS NOT NULL AND isbn <> ''"));
    while (s.step()) {
        const IsbnCheck c = CheckIsbn(s.value(0).toString());
        // When two stored books share an ISBN, in either form, the first row read keeps the key;
        // the query sets no order.
        if (c.error.isEmpty() && !out.contains(Isbn13(c.isbn)))
            out.insert(Isbn13(c.isbn), int(s.int64(1)));
    }
    return out;
}

QString OpenLibraryBatchUrl(const QString& baseAddress, const QStringList& isbns)
{
    QStringList keys;
    // ParseOpenLibraryBatch finds the books by this same key, so prefix and conversion must change
    // in both places together.
    for (const QString& i : isbns)
        keys << QStringLiteral("ISBN:") + OpenLibraryIsbn(i);
    return WithoutTrailingSlashes(baseAddress) + QStringLiteral("/api/books?bibkeys=") +
           keys.join(QLatin1Char(',')) + QStringLiteral("&format=json&jscmd=data");
}

bool ParseOpenLibraryBatch(const QByteArray& json, const QStringList& isbns,
                           QHash<QString, IsbnAnswer>& found)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // Goes by the asked ISBNs, so found is keyed by them as the caller wrote them. One without an
    // entry is just left out: {} is a readable answer with no books, which the queue reports as
    // NotFound.
    for (const QString& isbn : isbns) {
        const QJsonValue book = root.value(QStringLiteral("ISBN:") + OpenLibraryIsbn(isbn));
        if (!book.isObject())
            continue;
        const IsbnAnswer a =
            IsbnAnswerFromValues(OpenLibraryBookValues(book.toObject()), IsbnValueDecoding::Utf8);
        if (a.found)
            found.insert(isbn, a);
    }
    return true;
}

// ---------------------------------------------------------------- the queue

IsbnLookupQueue::IsbnLookupQueue(QObject* parent)
    : QObject(parent), m_nam(std::make_unique<QNetworkAccessManager>())
{
    source = ConfiguredIsbnSource();
    openLibraryBase = OpenLibraryBaseAddress();
    coversBase = CoversBaseAddress();
    covers = CoversWanted();
}

IsbnLookupQueue::~IsbnLookupQueue()
{
    cancel();
}

void IsbnLookupQueue::lookup(const QStringList& isbns)
{
    // A Site request carries a single ISBN, which finished() relies on when it takes
    // isbns.first(). For Open Library, 120 ISBNs become requests of 50, 50 and 20.
    if (source == IsbnSource::Site) {
        for (const QString& i : isbns)
            m_jobs.append({IsbnLookupUrl(IsbnSource::Site, i), {i}, false});
    } else {
        for (qsizetype from = 0; from < isbns.size(); from += BatchSize) {
            const QStringList part = isbns.mid(from, BatchSize);
            m_jobs.append({OpenLibraryBatchUrl(openLibraryBase, part), part, false});
        }
    }
    // With a request under way the new jobs wait for its finished handler to call next().
    if (!m_reply)
        next();
}

bool IsbnLookupQueue::isIdle() const
{
    return !m_reply && m_jobs.isEmpty();
}

void IsbnLookupQueue::cancel()
{
    // abort() emits finished at once, so the reply is let go and disconnected first; otherwise its
    // handler would report the request and start another. The queue emits nothing here, not even
    // idle.
    m_jobs.clear();
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void IsbnLookupQueue::next()
{
    // A slot of resultReady may have called lookup() and started a request already; the handler's
    // own next() must not start a second.
    if (m_reply)
        return;
    if (m_jobs.isEmpty()) {
        Q_EMIT idle();
        return;
    }
    const Job job = m_jobs.takeFirst();
    QNetworkRequest req{QUrl(job.url)};
    req.setHeader(QNetworkRequest::UserAgentHeader, TekavoUserAgent());
    // Runs out when no data moves for this long; it does not limit the whole download.
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_nam->get(req);
    m_reply = reply;
    // Compared as bytes arrive, so an oversized answer is cut off early. The abort ends in
    // finished with an error: NoAnswer for a lookup, an empty picture for a cover.
    const qint64 limit = job.cover ? CoverDownloadLimit : AnswerLimitPerBook * job.isbns.size();
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, limit](qint64 received, qint64) {
        if (received > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, job] {
        if (m_reply != reply)
            return;
        // Cleared before finished() emits, so that a slot can start new lookups. deleteLater()
        // acts only back in the event loop, so the reply is still readable below.
        m_reply = nullptr;
        reply->deleteLater();
        finished(reply, job);
        next();
    });
}

void IsbnLookupQueue::finished(QNetworkReply* reply, const Job& job)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (job.cover) {
        // 404: the service has no cover of the book.
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        Q_EMIT coverReady(job.isbns.first(), ok && IsJpeg(body) ? body : QByteArray());
        return;
    }
    QList<IsbnLookupResult> results;
    if (!ok) {
        const QString why =
            status != 0 ? QStringLiteral("a szerver válasza: %1").arg(status) : reply->errorString();
        // A failed request gives a result for each ISBN it asked for, so a progress count still
        // reaches its total.
        for (const QString& i : job.isbns)
            results.append({i, IsbnLookupResult::Status::NoAnswer, {}, why});
    } else {
        const QByteArray body = reply->readAll();
        if (source == IsbnSource::Site) {
            const IsbnAnswer a = ParseIsbnSourceAnswer(IsbnSource::Site, body);
            results.append({job.isbns.first(),
                            a.found ? IsbnLookupResult::Status::Found : IsbnLookupResult::Status::NotFound,
                            a,
                            {}});
        } else {
            QHash<QString, IsbnAnswer> found;
            if (!ParseOpenLibraryBatch(body, job.isbns, found)) {
                for (const QString& i : job.isbns)
                    results.append({i,
                                    IsbnLookupResult::Status::NoAnswer,
                                    {},
                                    QStringLiteral("a könyvadatbázis válasza nem olvasható")});
            } else {
                for (const QString& i : job.isbns)
                    results.append({i,
                                    found.contains(i) ? IsbnLookupResult::Status::Found
                                                      : IsbnLookupResult::Status::NotFound,
                                    found.value(i),
                                    {}});
            }
        }
    }
    // The cover job is queued before the signal, so a slot asking isIdle() sees that work is left.
    for (const IsbnLookupResult& r : std::as_const(results)) {
        if (r.status == IsbnLookupResult::Status::Found && covers)
            m_jobs.append({CoverUrl(coversBase, r.isbn), {r.isbn}, true});
        Q_EMIT resultReady(r);
    }
}

IsbnLookupAll LookupIsbnsWait(const QStringList& isbns, IsbnLookupQueue& queue,
                              const std::function<void(int done, int total)>& progress)
{
    IsbnLookupAll all;
    if (isbns.isEmpty())
        return all;
    QEventLoop loop;
    int done = 0;
    const auto c1 =
        QObject::connect(&queue, &IsbnLookupQueue::resultReady, &loop, [&](const IsbnLookupResult& r) {
            all.results.append(r);
            if (progress)
                progress(++done, int(isbns.size()));
        });
    const auto c2 = QObject::connect(&queue, &IsbnLookupQueue::coverReady, &loop,
                                     [&](const QString& isbn, const QByteArray& jpeg) {
                                         if (!jpeg.isEmpty())
                                             all.covers.insert(isbn, jpeg);
                                     });
    const auto c3 = QObject::connect(&queue, &IsbnLookupQueue::idle, &loop, &QEventLoop::quit);
    queue.lookup(isbns);
    // If the queue is already idle, its signal came before the loop ran, and exec() would wait for
    // one that no longer comes.
    if (!queue.isIdle())
        loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return all;
}

IsbnImportSummary ImportIsbnBooks(Store& store, const QList<IsbnBook>& books, bool dryRun, const QDate& today)
{
    IsbnImportSummary summary;
    if (books.isEmpty())
        return summary;
    QStringList saved; // cover files written, taken away again when the import fails
    // Stays outside the try: when the transaction cannot be opened there is nothing to undo.
    store.beginExclusive();
    try {
        ItemWriter writer(store, 1, today);
        for (const IsbnBook& b : books) {
            QVariantList row = writer.defaults();
            row[writer.index(QStringLiteral("isbn"))] = b.isbnText;
            ForEachIsbnValue(b.answer, [&](const QString& column, const QVariant& value) {
                const int i = writer.index(column);
                if (i >= 0)
                    row[i] = value;
            });
            // A dry run writes the rows too, so its newItems holds keys that are gone after the
            // rollback.
            const int az = writer.write(row);
            summary.newItems << az;
            if (!b.cover.isEmpty()) {
                ++summary.covers;
                if (!dryRun)
                    saved << AttachCover(store, az, b.cover, today);
            }
        }
        summary.newLookupRows = writer.added();
        if (dryRun) {
            store.rollback();
            return summary;
        }
        writer.finish();
        store.commit();
        summary.written = true;
    } catch (...) {
        // The failure may have ended the transaction already. The cover files are no part of it
        // and have to be removed one by one.
        if (store.inTransaction())
            store.rollback();
        for (const QString& f : std::as_const(saved))
            QFile::remove(f);
        throw;
    }
    return summary;
}

} // namespace tekavo
