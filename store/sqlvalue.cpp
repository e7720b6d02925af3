/*
 * Turns SQLite column values into QVariants that suit the catalogue's field types. columnValue
 * reads the common pairs of storage class and field type straight from the statement; the rest
 * goes through convertedValue, which fetches the raw value with storedValue and mostly hands it to
 * fromStorage. Both routes follow the same rules, so a change to one conversion belongs in the
 * other too. The statement must stand on a row, as nothing here steps it. NULL becomes an invalid
 * QVariant whatever the type.
 */
#include "store/sqlvalue.h"

#include "store/store.h"

#include <QDate>

#include <sqlite3.h>

#include <climits>

namespace tekavo {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every value that the quick conversions of columnValue do not take.
QVariant convertedValue(sqlite3_stmt* st, int col, FieldType type)
{
    const QVariant raw = storedValue(st, col);
    if (raw.isNull())
        return QVariant();
    if (raw.typeId() == QMetaType::QByteArray && type == FieldType::Blob)
        return raw;
    // Without a known field type the value keeps its storage type, so a blob stays a byte array.
    if (type == FieldType::Unknown) {
        if (raw.typeId() == QMetaType::LongLong) {
            const qint64 v = raw.toLongLong();
            if (v >= INT_MIN && v <= INT_MAX)
                return QVariant(static_cast<int>(v));
        }
        return raw;
    }
    return fromStorage(type, raw);
}

} // namespace

// Goes by the storage class of this one value, not by a declared column type, because SQLite may
// hold different classes in one column. Integers stay 64-bit here; narrowing them is left to the
// callers.
QVariant storedValue(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                          sqlite3_column_bytes(st, col)));
    }
}

QVariant columnValue(sqlite3_stmt* st, int col, FieldType type)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Int:
        case FieldType::AutoInc:
        case FieldType::Unknown: {
            const qint64 v = sqlite3_column_int64(st, col);
            // 2147483647 still comes back as an int, 2147483648 as a 64-bit value, so a caller
            // that checks the variant's type must expect both.
            return v >= INT_MIN && v <= INT_MAX ? QVariant(static_cast<int>(v)) : QVariant(v);
        }
        case FieldType::Boolean:
            return QVariant(sqlite3_column_int64(st, col) != 0);
        case FieldType::Float:
            return QVariant(double(sqlite3_column_int64(st, col)));
        default:
            break;
        }
        break;
    case SQLITE_FLOAT:
        switch (type) {
        case FieldType::Float:
        case FieldType::Int:
        case FieldType::AutoInc:
        case FieldType::Unknown:
            // A fraction found in an integer field is kept as a double: 2.5 is not cut to 2.
            return QVariant(sqlite3_column_double(st, col));
        default:
            break;
        }
        break;
    case SQLITE_TEXT: {
        // The text is fetched before its length, the order SQLite advises, since fetching may
        // convert the value and so change the byte count.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        switch (type) {
        case FieldType::Char:
        case FieldType::Memo:
        case FieldType::Int:
        case FieldType::AutoInc:
        case FieldType::Unknown:
            return QVariant(QString::fromUtf8(p, n));
        case FieldType::Date:
            // "yyyy-mm-dd", as dates are stored; anything else the long way.
            if (n >= 10 && isDigit(p[0]) && isDigit(p[1]) && isDigit(p[2]) && isDigit(p[3]) && p[4] == '-' &&
                isDigit(p[5]) && isDigit(p[6]) && p[7] == '-' && isDigit(p[8]) && isDigit(p[9])) {
                const int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
                const QDate d(y, (p[5] - '0') * 10 + (p[6] - '0'), (p[8] - '0') * 10 + (p[9] - '0'));
                // "2024-02-30" has the right shape but is no day, so it falls through to
                // fromStorage, which returns the stored text unchanged.
                if (y > 0 && d.isValid())
                    return QVariant(d);
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    // Reached by each pair that broke out above, such as a number in a Char field, which comes
    // back as text: 7 becomes "7".
    return convertedValue(st, col, type);
}

QVariant fromStorage(FieldType type, const QVariant& raw)
{
    if (raw.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Date: {
        const QString s = raw.toString();
        QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        // A value that cannot be read as a date is handed back as stored rather than as null, so
        // the caller can still see it.
        return d.isValid() ? QVariant(d) : raw;
    }
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toUpper();
            // Case and outer blanks do not matter, so " t " is true. Other text is false, even
            // "2", though the number 2 is true by the line below.
            return QVariant(s == QLatin1String("TRUE") || s == QLatin1String("T") ||
                            s == QLatin1String("1") || s == QLatin1String("I"));
        }
        return QVariant(raw.toLongLong() != 0);
    case FieldType::Float:
        return QVariant(raw.toDouble());
    case FieldType::Int:
    case FieldType::AutoInc: {
        // Text and fractions in an integer field pass through untouched, as in columnValue,
        // instead of being forced into a whole number.
        if (raw.typeId() == QMetaType::QString || raw.typeId() == QMetaType::Double)
            return raw;
        const qint64 v = raw.toLongLong();
        if (v >= INT_MIN && v <= INT_MAX)
            return QVariant(static_cast<int>(v));
        return QVariant(v);
    }
    case FieldType::Char:
    case FieldType::Memo:
        // Bytes stored in a text field are read as UTF-8, the same encoding used for SQLite's own
        // text values.
        if (raw.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(raw.toByteArray()));
        return QVariant(raw.toString());
    default:
        return raw;
    }
}

} // namespace tekavo
