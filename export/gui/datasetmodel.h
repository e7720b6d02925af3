#pragma once

#include <QAbstractTableModel>

namespace tekavo {

class Dataset;
class Table;

// A grid's model over any dataset: every field a column, rows read page by page as
// they are shown. Over a table the cells can be edited; each edit is stored at once.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);

    // Shows the dataset (or nothing); editable when it is a table.
    void setDataset(Dataset* data, Table* editable = nullptr);
    Dataset* dataset() const { return m_data; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Dataset* m_data = nullptr;
    Table* m_table = nullptr;
    int m_rows = 0;
    int m_cols = 0;
};

} // namespace tekavo
