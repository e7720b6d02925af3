#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tekavo {

// The download of DownloadFileWait without waiting: `done` runs later on this thread with
// the error text (empty when the file was written), unless `context` was destroyed first.
void DownloadFileAsync(const QString& url, const QString& fileName, QObject* context,
                       std::function<void(const QString& errorText)> done);

} // namespace tekavo
