/*
 * Presents a LookupRows dataset to a view as a table of one column. The model holds no copy of the
 * rows: a cell is read from the dataset when the view asks for it, and the dataset's opened,
 * closed and rowsChanged signals each lead to a full reset. The dataset is held by plain pointer
 * and has to stay alive while the model is used. The delegate beside it colours the cells.
 */
#include "masterdata/gui/lookupmodel.h"

#include "masterdata/core/lookuprows.h"
#include "ui/windowplacement.h"

#include <QTableView>

#include <exception>

namespace tekavo {

LookupModel::LookupModel(LookupRows* rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows)
{
    connect(rows, &Dataset::opened, this, &LookupModel::reset);
    connect(rows, &Dataset::closed, this, &LookupModel::reset);
    connect(rows, &Dataset::rowsChanged, this, &LookupModel::reset);
    reset();
}

void LookupModel::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

// The open state and the name column are read between the two reset calls, so a view reacting to
// the end of the reset already meets the new values.
void LookupModel::reset()
{
    beginResetModel();
    m_open = m_rows->isOpen();
    m_nameCol = m_open ? m_rows->fieldIndex(m_rows->nameField()) : -1;
    endResetModel();
}

int LookupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_open ? 0 : m_rows->recordCount();
}

int LookupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant LookupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_open || m_nameCol < 0 || index.column() != 0)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // A catalogue that cannot be read now shows an empty cell; the next command tells why.
    try {
        QString s = m_rows->displayTextAt(index.row(), m_nameCol);
        // Folds a name onto one line: "A\nB" is shown as "A B". Names without a line break keep
        // their spacing.
        if (s.contains(QLatin1Char('\n')))
            s = s.simplified();
        return s;
    } catch (const std::exception&) {
        return {};
    }
}

QVariant LookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_title;
    if (role == FieldNameRole)
        return m_rows->nameField();
    return {};
}

void ColumnColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (auto* grid = qobject_cast<const QTableView*>(option->widget))
        option->backgroundBrush = ColumnColor(grid, index.column());
}

} // namespace tekavo
