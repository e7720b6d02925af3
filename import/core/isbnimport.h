#pragma once

#include "editors/core/covers.h"
#include "editors/core/isbnlookup.h"
#include "editors/core/isbnsource.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace tekavo {

class Store;

// Books brought in from a list of ISBNs: the list checked, the books looked up through
// the configured source (Open Library up to 50 books a request), their covers fetched
// from Open Library's covers service, the found ones written as new books.

// An ISBN as written (hyphens and spaces allowed) checked: its digits (and the check X of
// an ISBN-10) when the length and the check digit are right, else the reason.
struct IsbnCheck
{
    QString isbn;
    QString error;
};
IsbnCheck CheckIsbn(const QString& text);
// The ISBN-13 of a checked ISBN (an ISBN-10 gets "978" and a new check digit), so that
// the two forms of one book compare equal.
QString Isbn13(const QString& isbn);

struct IsbnListLine
{
    int line = 0;
    QString text;  // as written
    QString isbn;  // checked; empty when bad
    QString error; // why it is bad
};
// One ISBN a line; blank lines are left out.
QList<IsbnListLine> ReadIsbnList(const QString& text);

// The catalogue's books by ISBN-13 of their ISBN, with their keys (ISBNs that do not check
// out are left out).
QHash<QString, int> StoredBookIsbns(Store& store);

struct IsbnLookupResult
{
    enum class Status
    {
        Found,
        NotFound,
        NoAnswer // no answer, a server error, an answer that cannot be read
    };
    QString isbn;
    Status status = Status::NoAnswer;
    IsbnAnswer answer;
    QString error;
};

// Open Library's address for several books at once.
QString OpenLibraryBatchUrl(const QString& baseAddress, const QStringList& isbns);
// An answer about several books: each asked ISBN that it describes, mapped as the book
// editor's ISBN button maps one. False when the answer is no JSON object.
bool ParseOpenLibraryBatch(const QByteArray& json, const QStringList& isbns,
                           QHash<QString, IsbnAnswer>& found);

// Looks books up, and fetches their covers, one request at a time, in the order asked;
// each answer arrives as a signal on this thread.
class IsbnLookupQueue : public QObject
{
    Q_OBJECT
public:
    explicit IsbnLookupQueue(QObject* parent = nullptr);
    ~IsbnLookupQueue() override;
    // Source and addresses are read from the settings at construction; tests may set them.
    IsbnSource source = IsbnSource::OpenLibrary;
    QString openLibraryBase;
    QString coversBase;
    bool covers = true;
    int timeoutMs = 10000;

    void lookup(const QStringList& isbns);
    bool isIdle() const;
    void cancel();

Q_SIGNALS:
    void resultReady(const tekavo::IsbnLookupResult& result);
    // A found book's cover: the picture, empty when there is none.
    void coverReady(const QString& isbn, const QByteArray& jpeg);
    void idle();

private:
    struct Job
    {
        QString url;
        QStringList isbns; // asked for by this request
        bool cover = false;
    };
    void next();
    void finished(QNetworkReply* reply, const Job& job);
    std::unique_ptr<QNetworkAccessManager> m_nam;
    QList<Job> m_jobs;
    QNetworkReply* m_reply = nullptr;
};

// Every ISBN's result and the covers of the found books, waiting for them (the command line).
struct IsbnLookupAll
{
    QList<IsbnLookupResult> results;
    QHash<QString, QByteArray> covers;
};
IsbnLookupAll LookupIsbnsWait(const QStringList& isbns, IsbnLookupQueue& queue,
                              const std::function<void(int done, int total)>& progress = {});

struct IsbnBook
{
    QString isbnText; // as the list wrote it; goes into the isbn column
    IsbnAnswer answer;
    QByteArray cover; // empty: none
};
struct IsbnImportSummary
{
    QList<int> newItems;
    QMap<QString, int> newLookupRows;
    int covers = 0;
    bool written = false;
};
// Writes the found books as new books (type 1) in one transaction, each as the book
// editor fills it in from an ISBN lookup, with their covers attached; a dry run rolls back
// (and saves no cover). Throws StoreError (the transaction rolled back, no cover left behind).
IsbnImportSummary ImportIsbnBooks(Store& store, const QList<IsbnBook>& books, bool dryRun,
                                  const QDate& today = QDate::currentDate());

} // namespace tekavo
