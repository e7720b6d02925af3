/*
 * Brings the program's lists to the preview: each print function pairs a ReportLayout with a row
 * source and hands both to PreviewReport(). Detailed lists and grids use a dataset the caller has
 * opened, while the other reports run their own Query. PreviewReport() blocks until the window
 * closes, so local queries and sources live long enough, and a query is closed only afterwards.
 */
#include "reports/gui/printlists.h"

#include "store/dataset.h"
#include "ui/windowplacement.h"

#include "reports/engine/rowsource.h"
#include "reports/gui/preview.h"
#include "reports/gui/tfrm_nyomcsop.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/periodreports.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace tekavo::reports {

void PrintDetailed(const Dataset& view, int type, const QString& sortText, bool currentOnly, QWidget* owner)
{
    if (!view.isOpen())
        return;
    const ReportLayout layout = detailedLayout(type, sortText);
    DatasetSource rows(view);
    if (!currentOnly) {
        PreviewReport(layout, rows, owner);
        return;
    }
    if (view.isEmpty())
        return; // nothing to print a data sheet of
    // recNo() counts from 1 and the row source from 0, so record 1 is row 0.
    SingleRowSource one(rows, view.recNo() - 1);
    PreviewReport(layout, one, owner);
}

// Takes over field, title, width and alignment of the grid's columns. Without a grid or a model
// the list is empty.
QList<GridPrintColumn> columnsOfGrid(const QTableView* grid)
{
    QList<GridPrintColumn> out;
    const QAbstractItemModel* m = grid ? grid->model() : nullptr;
    if (!m)
        return out;
    for (int c = 0; c < m->columnCount(); ++c) {
        GridPrintColumn col;
        col.field = m->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        col.title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Hidden columns stay in the list with width 0, so positions still match the model.
        col.width = grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
        // The alignment comes from the first row's cell, or from the header when there are no
        // rows.
        const QVariant a = m->rowCount() > 0 ? m->data(m->index(0, c), Qt::TextAlignmentRole)
                                             : m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        const int flags = a.toInt();
        // With neither flag set, as when the model gives no alignment, the column is left aligned.
        col.align = flags & Qt::AlignRight     ? Align::Right
                    : flags & Qt::AlignHCenter ? Align::Center
                                               : Align::Left;
        out << col;
    }
    return out;
}

void PrintGrid(const Dataset& rows, const QList<GridPrintColumn>& columns, int gridWidth,
               const QString& listTitle, QWidget* owner)
{
    if (!rows.isOpen())
        return;
    const ReportLayout layout = gridPrintLayout(columns, gridWidth, listTitle);
    DatasetSource source(rows);
    PreviewReport(layout, source, owner);
}

void PreviewGrouped(Store& store, int type, const GroupOption& option, int groupKey, QWidget* owner)
{
    Query q(&store);
    q.setSql(groupedSql(type, option, groupKey));
    q.open();
    DatasetSource rows(q);
    PreviewReport(groupedLayout(type, option), rows, owner);
    q.close();
}

void PrintGrouped(Store& store, int type, int directorKey, QWidget* owner)
{
    GroupOption option;
    // -1 stands for all groups, unless the picker sets a single one.
    int key = -1;
    if (!AskGroupedOptions(store, type, option, key, directorKey, owner))
        return;
    PreviewGrouped(store, type, option, key, owner);
}

void PrintAcquisitions(Store& store, const QDate& from, const QDate& to, QWidget* owner)
{
    Query q(&store);
    q.setSql(acquisitionsQueryLines());
    // The period is bound as dates, after the statement is set and before it is opened.
    q.setParam(QStringLiteral("d1"), from);
    q.setParam(QStringLiteral("d2"), to);
    q.open();
    DatasetSource rows(q);
    PreviewReport(acquisitionsLayout(from, to), rows, owner);
    q.close();
}

void PrintLent(Store& store, QWidget* owner)
{
    Query q(&store);
    q.setSql(lentQueryLines());
    q.open();
    DatasetSource rows(q);
    PreviewReport(lentLayout(), rows, owner);
    q.close();
}

void PrintStatistics(Store& store, QWidget* owner)
{
    Query q(&store);
    q.setSql(statisticsQueryLines());
    q.open();
    DatasetSource rows(q);
    PreviewReport(statisticsLayout(), rows, owner);
    q.close();
}

} // namespace tekavo::reports
