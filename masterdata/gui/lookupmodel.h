#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace tekavo {

class LookupRows;

// The picker grid's one column: the rows' names, with the caption as its title.
class LookupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LookupModel(LookupRows* rows, QObject* parent = nullptr);

    void setTitle(const QString& title);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void reset();
    LookupRows* m_rows;
    QString m_title;
    int m_nameCol = -1;
    bool m_open = false;
};

// Paints each cell in its column's colour (HighlightColumn).
class ColumnColourDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tekavo
