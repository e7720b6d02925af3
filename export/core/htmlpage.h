#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tekavo {

class Dataset;

// One bound column of the grid being exported.
struct HtmlColumn
{
    enum Align
    {
        Left,
        Right,
        Center
    };
    int field = -1; // index of the dataset field
    QString title;  // the column's title caption
    int width = 0;  // in pixels
    Align align = Left;
};

// The page's parts that are not taken from the grid.
struct HtmlPageInfo
{
    QString title;     // the list title
    int gridWidth = 0; // in pixels
    QDateTime stamp;   // shown under the table
};

// A field's alignment in a grid: numbers to the right, everything else to the left.
HtmlColumn::Align FieldAlignment(const Dataset& data, int field);
// round(width / gridWidth * 100), halves to the even neighbour.
int WidthPercent(int width, int gridWidth);
// Text as the page shows it: "<", ">" and "&" escaped.
QString HtmlText(const QString& text);
// The proposed file of an export: the HTML folder (or, when empty, the settings
// folder) and the list title + ".htm" made safe as a file name.
QString HtmlProposedPath(const QString& htmlFolder, const QString& settingsFolder, const QString& listTitle);

// The page as lines, every row of the dataset in order; `every10(row)` runs at
// every 10th row (1-based) so that a window can show progress.
QStringList BuildHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                          const std::function<void(int)>& every10 = {});
// The same, each line handed to `line` as it is made (the text it gets is valid for that call).
void BuildHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                   const std::function<void(const QString&)>& line, const std::function<void(int)>& every10);
// The page written to a file in code page 1250 with CR LF, the folder made when missing;
// an existing file is replaced only once the whole page is written. Throws StoreError.
void WriteHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                   const QString& path, const std::function<void(int)>& every10 = {});

// Arguments of "xdg-email" that hand a file to the user's mail program.
QStringList MailArguments(const QString& subject, const QString& body, const QString& attachment,
                          const QString& recipientAddress = QString(),
                          const QString& recipientName = QString());

} // namespace tekavo
