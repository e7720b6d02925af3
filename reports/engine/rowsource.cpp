/*
 * Answers a report's reads by field name, from a dataset whose column indexes are looked up once
 * and kept, or from rows in memory.
 */
#include "reports/engine/rowsource.h"

#include "store/dataset.h"

#include <QDate>

namespace tekavo::reports {

int DatasetSource::rowCount() const
{
    return m_d.isOpen() ? m_d.recordCount() : 0;
}

int DatasetSource::column(const QString& field) const
{
    auto it = m_cols.constFind(field);
    if (it != m_cols.constEnd())
        return it.value();
    // A negative index is kept like any other; value() and text() answer it with an empty result.
    const int c = m_d.fieldIndex(field);
    m_cols.insert(field, c);
    return c;
}

QVariant DatasetSource::value(int row, const QString& field) const
{
    const int c = column(field);
    return c < 0 ? QVariant() : m_d.valueAt(row, c);
}

QString DatasetSource::text(int row, const QString& field) const
{
    const int c = column(field);
    return c < 0 ? QString() : m_d.displayTextAt(row, c);
}

QString MemorySource::text(int row, const QString& field) const
{
    const QVariant v = value(row, field);
    // Dates get a fixed form, 2024.03.09 for 9 March 2024.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    return v.toString();
}

} // namespace tekavo::reports
