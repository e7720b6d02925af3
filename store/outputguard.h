#pragma once

#include <QString>

namespace tekavo {

// Every file the programs write for the user (exports, PDFs, backups, label
// batches, SQL console saves) goes through this check first: a path that is, or
// resolves to (symlink, hard link, "..", relative), one of the database folder's
// own files (the catalogue, its journal, the use mark) is refused, so that no save
// dialog or command line can ever write over the catalogue.
//
// Returns an empty string when the path may be written, else the Hungarian reason.
QString OutputPathProblem(const QString& outputPath, const QString& databaseFolder);

// As OutputPathProblem, throwing StoreError with the reason.
void CheckOutputPath(const QString& outputPath, const QString& databaseFolder);

// The catalogues this process has open: a Store registers its folder while it is
// open, so that a writer that is not told the folder (a report's PDF, an export
// of any dataset) still refuses the catalogue's own files.
void RegisterOpenCatalogue(const void* owner, const QString& databaseFolder);
void UnregisterOpenCatalogue(const void* owner);
// As above, against every catalogue this process has open.
QString OutputPathProblem(const QString& outputPath);
void CheckOutputPath(const QString& outputPath);

} // namespace tekavo
