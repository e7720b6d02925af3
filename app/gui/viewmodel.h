#pragma once

#include "catalogue/core/views.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

namespace tekavo {

class Query;

// A grid's model over a view query: the view's columns, rows read page by page.
// It never throws and never waits for a lock: a row that cannot be read now (the
// catalogue is locked on another computer) shows empty cells, `unreadable` tells the
// window, and `retry` reads such rows again.
class ViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles
    {
        LentRole = Qt::UserRole + 1,
        OverdueRole
    };
    ViewModel(Query* query, int viewType, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<views::GridColumn>& columns() const { return m_columns; }
    int viewType() const { return m_type; }
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // Whether the grid is the one shown. A hidden grid's model stays empty and follows
    // its query only when shown again: the item views share one query, and a grid's
    // headers do work for every row at each change of the rows.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    // While the rows of a reopened query take the place of the old ones: the grid's current
    // row may move then without the user moving it.
    bool replacingRows() const { return m_replacing; }

    // Forgets the rows that could not be read and repaints them.
    void retry();
    bool hasUnreadableRows() const { return !m_unreadable.isEmpty(); }

Q_SIGNALS:
    // A row could not be read; busy: because another program holds a lock.
    void unreadable(bool busy) const;

private:
    void reset();
    // The query closed: usually to open again at once with other rows. Those take the old
    // rows' places then (follow), so that the grid's headers only add or drop the
    // difference instead of starting over for every row; a query that stays closed empties
    // the grid once the events are handled.
    void closedLater();
    void follow();
    QList<int> fieldIndexes() const;
    // Reads one value of a row without waiting; an invalid QVariant when it cannot.
    QVariant readAt(int row, int col, bool display) const;
    mutable QSet<int> m_unreadable;
    Query* m_query;
    int m_type;
    QList<views::GridColumn> m_columns;
    QList<int> m_fieldIndex;
    int m_polcon = -1, m_due = -1;
    bool m_open = false;
    bool m_shown = false;
    int m_rows = 0;              // the rows the grid was told of
    bool m_closePending = false; // closed, not yet told
    bool m_replacing = false;
};

// Paints lent rows: item grids light blue with blue text, red on pink when due;
// the search grid pink; yellow text in a selected lent row; the sort column keeps its colour.
class ViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tekavo
