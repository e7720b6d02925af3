#pragma once

#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"

#include <QDate>

class QTableView;
class QWidget;

namespace tekavo {
class Dataset;
class Store;
} // namespace tekavo

namespace tekavo::reports {

// The catalogue's lists as the main window prints them: each one opens the preview window
// over its rows.

// Previews the detailed list of the view's rows (its search and order), or with
// `currentOnly` the data sheet of the view's current item. The view itself is not changed:
// the data sheet reads only the current row, so the view shows all its rows throughout.
void PrintDetailed(const Dataset& view, int type, const QString& sortText, bool currentOnly,
                   QWidget* owner = nullptr);

// The columns as a grid shows them (all of them, hidden ones with width 0).
QList<GridPrintColumn> columnsOfGrid(const QTableView* grid);

// Previews the grid print of a view's rows.
void PrintGrid(const Dataset& rows, const QList<GridPrintColumn>& columns, int gridWidth,
               const QString& listTitle, QWidget* owner = nullptr);

// The whole grouped list of an item type: options, picker, preview.
void PrintGrouped(Store& store, int type, int directorKey = -1, QWidget* owner = nullptr);
// The report for a known option and group (command line, tests).
void PreviewGrouped(Store& store, int type, const GroupOption& option, int groupKey,
                    QWidget* owner = nullptr);

// Items acquired from `from` to `to`, both days included.
void PrintAcquisitions(Store& store, const QDate& from, const QDate& to, QWidget* owner = nullptr);
// Items lent out now, by item type.
void PrintLent(Store& store, QWidget* owner = nullptr);
// Item counts and total value per item type.
void PrintStatistics(Store& store, QWidget* owner = nullptr);

} // namespace tekavo::reports
