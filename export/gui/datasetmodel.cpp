/*
 * Lets a Qt view show a dataset and, when a table is given too, edit it in place. The row and
 * column counts are taken once in setDataset and bound the later reads, while values come from the
 * dataset on demand. Edits go through the table pointer and reads through the dataset pointer, so
 * both must stand for the same rows and fields. The model owns neither.
 */
#include "export/gui/datasetmodel.h"

#include "store/dataset.h"
#include "ui/apperror.h"
#include "ui/windowplacement.h"

#include <QTimer>

namespace tekavo {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset* data, Table* editable)
{
    beginResetModel();
    m_data = data;
    m_table = editable;
    // A closed or missing dataset gives an empty grid. The counts do not follow later changes;
    // setDataset must be called again for that.
    m_rows = data && data->isOpen() ? data->recordCount() : 0;
    m_cols = data && data->isOpen() ? int(data->fields().size()) : 0;
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_data || !index.isValid() || index.row() >= m_rows || index.column() >= m_cols)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    try {
        if (role == Qt::TextAlignmentRole) {
            const FieldType t = m_data->fields().at(index.column()).type;
            const bool number = t == FieldType::Int || t == FieldType::AutoInc || t == FieldType::Float;
            return QVariant::fromValue(
                Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        }
        if (role == Qt::EditRole)
            return m_data->valueAt(index.row(), index.column());
        return m_data->displayTextAt(index.row(), index.column());
    } catch (...) {
        // An exception must not pass through the view that asked for the value.
        return {}; // a row that cannot be read now shows empty
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row numbers start at 1 and need no dataset.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (!m_data || section < 0 || section >= m_cols)
        return {};
    if (role == Qt::DisplayRole)
        return m_data->fields().at(section).displayLabel();
    if (role == FieldNameRole)
        return m_data->fields().at(section).name;
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_table && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_table || role != Qt::EditRole || !index.isValid() || index.row() >= m_rows)
        return false;
    const QString field = m_table->fields().at(index.column()).name;
    bool ok = RunGuarded([&] {
        try {
            // Model rows count from 0 and records from 1: row 0 is record 1.
            m_table->moveTo(index.row() + 1);
            m_table->edit();
            // An emptied text cell is stored as null, not as an empty string.
            m_table->setValue(field, value.toString().isEmpty() && value.typeId() == QMetaType::QString
                                         ? QVariant()
                                         : value);
            m_table->post();
        } catch (...) {
            // If moveTo or edit failed, there may be no edit to cancel. The exception goes on to
            // RunGuarded either way.
            if (m_table->state() == Dataset::State::Edit)
                m_table->cancel();
            throw;
        }
    });
    // Sent after a failure too, so that the view reads the whole row again and shows what is
    // really stored.
    Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(m_cols - 1));
    return ok;
}

} // namespace tekavo
