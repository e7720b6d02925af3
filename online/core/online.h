#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tekavo {

class Store;

// News from the maker's web site: one item newer than the last one dismissed.
struct NewsItem
{
    int number = 0;
    QString title;
    QString body;
};

// This program's number on the maker's site.
constexpr int NewsProgramNumber = 6;

// The number of the last news item the user chose not to see again (0 when none).
int LastDismissedNews();
void SetLastDismissedNews(int number);
QString NewsRequestUrl(int lastDismissed);
QString NewsDetailsUrl(int number);
// The answer of the news request; nothing when it holds no news ("0", empty, not a number).
std::optional<NewsItem> ParseNews(const QByteArray& utf8);

// Programs list.
QString ProgramsUrl();
QString ProgramsFile();
// The description cut to 67 characters and "..." when it is longer.
QString ProgramShort(const QString& description);
QString ProgramFreeText(const QString& ingyenes);
// Only web addresses are handed to the desktop.
bool IsWebAddress(const QString& address);
void EnsureProgramsTable(Store& store);
// Replaces the table's rows with the list's lines, all or nothing. A list of at most one
// line leaves the table untouched (-1); otherwise the number of rows imported. An SQL
// error (two lines with the same number) rolls back and throws StoreError.
int ImportPrograms(Store& store, const QByteArray& utf8);
// Imports the downloaded list file as ImportPrograms does; -1 when there is none.
int ImportProgramsFile(Store& store);
// Downloads the list and imports it; false with the error text when the download failed.
bool RefreshPrograms(Store& store, QString& errorText);

// One row of the programs list as the window shows it.
struct ProgramRow
{
    int number = 0;
    QString name, link, downloadLink, category, free, description;
};

// Reads the programs table: search text over name, category and description; ordered by
// the given field.
QList<ProgramRow> LoadPrograms(Store& store, const QString& searchText, const QString& orderField);

} // namespace tekavo
