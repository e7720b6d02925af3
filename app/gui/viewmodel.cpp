/*
 * Feeds a query's rows to a grid and colours them by loan state. The query's signals drive the
 * model: a close is held back for one turn of the event loop, so that a query reopened at once
 * swaps its rows in place instead of resetting the grid. Cells are read only when the view asks
 * for them; a row that fails is remembered and stays blank until the next retry, reset or
 * reopening. The delegate gets the loan state through the model's own roles.
 */
#include "app/gui/viewmodel.h"

#include "app/gui/nowait.h"
#include "store/dataset.h"
#include "ui/windowplacement.h"

#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace tekavo {

ViewModel::ViewModel(Query* query, int viewType, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_type(viewType), m_columns(views::gridColumns(viewType))
{
    connect(query, &Dataset::opened, this, &ViewModel::follow);
    connect(query, &Dataset::closed, this, &ViewModel::closedLater);
    connect(query, &Dataset::rowsChanged, this, &ViewModel::reset);
    reset();
}

void ViewModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    reset();
}

// The query's field of each column, then those of "polcon" and "dat_visszakell".
QList<int> ViewModel::fieldIndexes() const
{
    // The order matters: reset() splits the list by position. With 5 columns, entry 5 is "polcon"
    // and entry 6 "dat_visszakell".
    QList<int> out;
    for (const views::GridColumn& c : m_columns)
        out << m_query->fieldIndex(c.field);
    out << m_query->fieldIndex(QStringLiteral("polcon"))
        << m_query->fieldIndex(QStringLiteral("dat_visszakell"));
    return out;
}

void ViewModel::reset()
{
    // Cancels a held-back close: its timer may still fire, but then does nothing.
    m_closePending = false;
    if (!m_shown && !m_open)
        return; // hidden and empty already
    beginResetModel();
    m_unreadable.clear();
    m_open = m_shown && m_query->isOpen();
    const QList<int> indexes = m_open ? fieldIndexes() : QList<int>(m_columns.size() + 2, -1);
    m_fieldIndex = indexes.first(m_columns.size());
    m_polcon = indexes.at(m_columns.size());
    m_due = indexes.at(m_columns.size() + 1);
    m_rows = m_open ? m_query->recordCount() : 0;
    endResetModel();
}

void ViewModel::closedLater()
{
    // With nothing on show there are no rows to preserve, so the close takes effect at once.
    if (!m_shown || !m_open) {
        reset();
        return;
    }
    if (m_closePending)
        return;
    m_closePending = true;
    // Runs after the current handler has returned. If the query was reopened meanwhile, follow()
    // has cleared the flag and the rows stay.
    QTimer::singleShot(0, this, [this] {
        if (m_closePending)
            reset();
    });
}

void ViewModel::follow()
{
    const bool reopened = m_closePending;
    m_closePending = false;
    if (!reopened || !m_shown || !m_open || !m_query->isOpen()) {
        reset();
        return;
    }
    QList<int> same = m_fieldIndex;
    same << m_polcon << m_due;
    // The two loan fields are compared as well: a moved index would make the colours come from
    // another field.
    if (fieldIndexes() != same) {
        reset(); // other columns: the grid starts over
        return;
    }
    // The same columns: the new rows take the old ones' places, the difference is added
    // or dropped at the end.
    const int was = m_rows, now = m_query->recordCount();
    m_unreadable.clear();
    {
        const QScopedValueRollback<bool> replacing(m_replacing, true);
        if (now < was) {
            // From 10 rows to 7, rows 7 to 9 are removed; from 7 to 10, rows 7 to 9 are inserted.
            beginRemoveRows({}, now, was - 1);
            m_rows = now;
            endRemoveRows();
        } else if (now > was) {
            beginInsertRows({}, was, now - 1);
            m_rows = now;
            endInsertRows();
        }
    }
    // Only the rows present both before and after need a repaint signal; with none, the last index
    // would be row -1.
    if (std::min(was, now) > 0)
        Q_EMIT dataChanged(index(0, 0), index(std::min(was, now) - 1, columnCount() - 1));
}

int ViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_open ? 0 : m_rows;
}

int ViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Each failed row is reported once: it goes into m_unreadable, and later reads return empty
// without touching the store. That also stops a repaint from repeating the error for every cell.
QVariant ViewModel::readAt(int row, int col, bool display) const
{
    // Closed for a moment (it opens again at once), or fewer rows than the grid was told of.
    if (col < 0 || m_unreadable.contains(row) || !m_query->isOpen() || row >= m_query->recordCount())
        return {};
    try {
        NoWaitReads noWait(m_query->store());
        return display ? QVariant(m_query->displayTextAt(row, col)) : m_query->valueAt(row, col);
    } catch (const StoreError& e) {
        m_unreadable.insert(row);
        Q_EMIT unreadable(NoWaitReads::isBusy(e));
    } catch (const std::exception&) {
        m_unreadable.insert(row);
        Q_EMIT unreadable(false);
    }
    return {};
}

QVariant ViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_open)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        QString s = readAt(index.row(), m_fieldIndex.value(index.column(), -1), true).toString();
        // Only texts with a line break are changed, to fit one grid line; the others keep their
        // spacing.
        if (s.contains(QLatin1Char('\n')))
            s = s.simplified();
        return s;
    }
    case LentRole: {
        if (m_polcon < 0)
            return false;
        const QVariant v = readAt(index.row(), m_polcon, false);
        // Lent means a stored false. A null, which is also what an unreadable row gives, counts as
        // not lent.
        return !v.isNull() && !v.toBool();
    }
    case OverdueRole: {
        if (m_due < 0)
            return true;
        // An unreadable row gives a null date, which would otherwise pass for an empty one and
        // count as overdue.
        if (m_unreadable.contains(index.row()))
            return false;
        const QVariant v = readAt(index.row(), m_due, false);
        // An empty due date counts as long past.
        return v.isNull() || today() >= v.toDate();
    }
    default:
        return {};
    }
}

void ViewModel::retry()
{
    if (m_unreadable.isEmpty())
        return;
    // Cleared first, so that the repaint reads these rows again; those that still fail are noted
    // and reported anew.
    m_unreadable.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return views::columnTitle(*m_query, m_columns.at(section));
    if (role == FieldNameRole)
        return m_columns.at(section).field;
    return {};
}

void ViewDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    auto* grid = qobject_cast<const QTableView*>(option->widget);
    const QColor columnColour =
        grid ? ColumnColor(grid, index.column()) : option->palette.color(QPalette::Base);
    // The sort column is recognised by its colour alone; it keeps that colour over the loan tints
    // below.
    const bool sortColumn = columnColour == HighlightColor();
    option->backgroundBrush = columnColour;
    if (!index.data(ViewModel::LentRole).toBool())
        return;
    // The cast needs the grid to use a ViewModel directly, with no proxy model between.
    const bool searchGrid = index.model() && static_cast<const ViewModel*>(index.model())->viewType() == 0;
    // A selected lent row changes only its text colour and skips the tints and the overdue check.
    if (option->state & QStyle::State_Selected) {
        option->palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x00));
        return;
    }
    if (searchGrid) {
        if (!sortColumn)
            option->backgroundBrush = QColor(0xFF, 0xEC, 0xEC);
        return;
    }
    if (!sortColumn)
        option->backgroundBrush = QColor(0xE6, 0xF2, 0xFF);
    // Overdue turns the text red and replaces the tint just set; a loan not yet due keeps the tint
    // and gets blue text. An item due today is already overdue.
    if (index.data(ViewModel::OverdueRole).toBool()) {
        option->palette.setColor(QPalette::Text, QColor(0xFF, 0x00, 0x00));
        if (!sortColumn)
            option->backgroundBrush = QColor(0xFF, 0xEC, 0xEC);
    } else {
        option->palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0xFF));
    }
}

} // namespace tekavo
