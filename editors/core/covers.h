#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class QObject;

namespace tekavo {

class Store;

// Book covers from Open Library's covers service, kept in the catalogue's folder as
// "Borito/<az>.jpg" (the settings folder's for a catalogue on a server: LocalCatalogueFolder)
// and attached to the item as a document described "Borító".

// "Tov_Tekavo/<version> (+<web site>)": the program and its version, as Open Library asks
// of the programs that use it.
QString TekavoUserAgent();

// "Web"/"Covers" (on unless 0) and "Web"/"CoversUrl" (https://covers.openlibrary.org).
bool CoversWanted();
QString CoversBaseAddress();
// The large cover of a book; the service answers 404 when it has none.
QString CoverUrl(const QString& baseAddress, const QString& isbn);
// Whether the bytes are a JPEG picture.
bool IsJpeg(const QByteArray& bytes);
// The most a cover may weigh; a longer answer is dropped.
constexpr qint64 CoverDownloadLimit = 8 * 1024 * 1024;

// Saves a cover as "Borito/<az>.jpg" in the catalogue's local folder and attaches it to the item
// with the description "Borító" (an existing file of that name is replaced, an existing
// "Borító" attachment of the same file is not repeated). Returns the file's path. Throws
// StoreError; a file it wrote is taken away again when the attachment fails.
QString AttachCover(Store& store, int az, const QByteArray& jpeg, const QDate& today);

// Fetches a book's cover without waiting: `done` runs later on this thread with the
// picture, or empty when the service has none or gave no usable answer; never when
// `context` was destroyed first.
void StartCoverFetch(const QString& baseAddress, const QString& isbn, QObject* context,
                     std::function<void(const QByteArray& jpeg)> done, int timeoutMs = 10000);

} // namespace tekavo
