#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tekavo {

// Downloads from the web.
bool DownloadToFile(const QString& url, const QString& fileName);
bool DownloadFileWait(const QString& url, const QString& fileName, QString& errorText, bool deleteFile);
// How long one download may take, in milliseconds (about ten seconds).
void SetDownloadTimeout(int ms);

// The most bytes a download keeps when its caller names no limit. Every answer the
// programs read is small: reading stops, with an error, as soon as an answer is longer
// than its limit, so a wrong or hostile server can never fill the memory or the disk.
constexpr qint64 DefaultDownloadLimit = 4 * 1024 * 1024;
// The limits of the program's own downloads.
constexpr qint64 NewsDownloadLimit = 256 * 1024;          // one news item
constexpr qint64 ProgramsDownloadLimit = 2 * 1024 * 1024; // the programs list
constexpr qint64 BookDownloadLimit = 1024 * 1024;         // one book's data by ISBN

// DownloadFileWait with a limit on the answer's size.
bool DownloadFileWait(const QString& url, const QString& fileName, QString& errorText, bool deleteFile,
                      qint64 maxBytes);

// The download of DownloadFileWait without waiting: `done` runs later on this thread with
// the error text (empty when the file was written), unless `context` was destroyed first.
void DownloadFileAsync(const QString& url, const QString& fileName, QObject* context,
                       std::function<void(const QString& errorText)> done,
                       qint64 maxBytes = DefaultDownloadLimit);

} // namespace tekavo
