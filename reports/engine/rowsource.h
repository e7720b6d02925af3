#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace tekavo {
class Dataset;
}

namespace tekavo::reports {

// What a report reads: rows by number, fields by name. Rows are read one at a time,
// so a source over a dataset never holds more than the dataset's own page cache.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;
    // The value as the field displays it (its display format applies).
    virtual QString text(int row, const QString& field) const = 0;
};

// The rows of an open dataset in its order; the dataset's current row does not move.
class DatasetSource : public RowSource
{
public:
    explicit DatasetSource(const Dataset& d) : m_d(d) {}
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;
    QString text(int row, const QString& field) const override;

private:
    int column(const QString& field) const;
    const Dataset& m_d;
    mutable QHash<QString, int> m_cols;
};

// One row of another source (the item data sheet: only the current item).
class SingleRowSource : public RowSource
{
public:
    SingleRowSource(const RowSource& base, int row) : m_base(base), m_row(row) {}
    int rowCount() const override { return m_row >= 0 && m_row < m_base.rowCount() ? 1 : 0; }
    QVariant value(int, const QString& field) const override { return m_base.value(m_row, field); }
    QString text(int, const QString& field) const override { return m_base.text(m_row, field); }

private:
    const RowSource& m_base;
    int m_row;
};

// Rows held in memory (tests, small computed lists).
class MemorySource : public RowSource
{
public:
    QList<QVariantMap> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, const QString& field) const override { return rows.value(row).value(field); }
    QString text(int row, const QString& field) const override;
};

} // namespace tekavo::reports
