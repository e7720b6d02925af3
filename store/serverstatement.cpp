/*
 * Runs one catalogue statement on a PostgreSQL server through libpq and hands its rows back with
 * SQLite's types and conventions. The constructor translates the text and notes its parameters,
 * whether it only reads and the savepoint it names; binding then turns values into the server's
 * text format. The first step sends the statement, and later steps only move m_row through the
 * result kept in m_result. Column questions may come earlier, in which case the statement is run
 * or just described. Values must be bound before the first step, or after a reset, to have an
 * effect.
 */
#include "store/serverstatement.h"

#include "store/serverdialect.h"
#include "store/serverstore.h"
#include "store/sqltokens.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDate>

#include <libpq-fe.h>

#include <climits>
#include <cstdlib>

namespace tekavo {

namespace {

// The server's built-in types the catalogue's fields and expressions come as.
enum : Oid
{
    // PostgreSQL fixes these numbers for its built-in types, the same in every database; PQftype
    // answers with them.
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    TextOid = 25,
    VarcharOid = 1043,
    BpcharOid = 1042,
    DateOid = 1082
};

// Boolean is left out: its text is "t" or "f", not digits, so the readers below handle it apart.
bool isIntegerType(Oid t)
{
    return t == Int8Oid || t == Int2Oid || t == Int4Oid || t == OidOid;
}

bool isRealType(Oid t)
{
    return t == Float4Oid || t == Float8Oid || t == NumericOid;
}

// Whether a statement only reads, by its first word (a WITH that writes is a write).
bool onlyReads(const QString& sql)
{
    const QList<SqlToken> t = tokenizeSql(sql);
    const int first = nextSolid(t, -1);
    if (first < 0)
        return true;
    const SqlToken& w = t.at(first);
    if (w.isWord("WITH")) {
        for (const SqlToken& x : t)
            if (x.isWord("INSERT") || x.isWord("UPDATE") || x.isWord("DELETE") || x.isWord("MERGE"))
                return false;
        return true;
    }
    // A true answer lets learnColumns run the statement before its first step, so whatever is not
    // listed here counts as a write.
    return w.isWord("SELECT") || w.isWord("VALUES") || w.isWord("EXPLAIN") || w.isWord("SHOW") ||
           w.isWord("TABLE") || w.isPunct('(');
}

QByteArray unescapeBytea(const char* text)
{
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
    if (!raw)
        return QByteArray();
    // The bytes are copied first because libpq allocated the buffer, which has to go back through
    // PQfreemem. The length comes from n, as a blob may hold zero bytes.
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
}

} // namespace

// An empty optional stands for SQL NULL; anything else is the value in the server's text input
// form. A blob of the bytes "AB" becomes \x4142.
std::optional<QByteArray> serverParameter(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // "1"/"0" is read as a flag by a flag's field and as a number by a number's.
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits bring the same double back when the text is read again.
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QByteArray("\\x") + value.toByteArray().toHex();
    default: {
        // The stored form may itself be a blob, so its type is looked at once more before it is
        // taken as text.
        const QVariant stored = toStorage(value);
        if (stored.typeId() == QMetaType::QByteArray)
            return QByteArray("\\x") + stored.toByteArray().toHex();
        return stored.toString().toUtf8();
    }
    }
}

ServerCursor::ServerCursor(ServerStore& server, const QString& sqliteSql) : m_server(&server)
{
    const QString text = serverSql(sqliteSql, &m_names);
    const QList<SqlToken> t = tokenizeSql(text);
    m_empty = true;
    // Only spaces, comments and semicolons leave the statement empty; step() and learnColumns()
    // then never send it.
    for (const SqlToken& x : t)
        if (x.kind != SqlToken::Space && x.kind != SqlToken::Comment && !x.isPunct(';'))
            m_empty = false;
    m_sql = text.toUtf8();
    m_values.resize(size_t(m_names.size()));
    m_readOnly = onlyReads(text);
    {
        const int first = nextSolid(t, -1);
        int name = first >= 0 ? nextSolid(t, first) : -1;
        // The word SAVEPOINT is optional after RELEASE, so the name may be one token further on.
        if (first >= 0 && t.at(first).isWord("RELEASE") && name >= 0 && t.at(name).isWord("SAVEPOINT"))
            name = nextSolid(t, name);
        if (name >= 0 && (t.at(name).kind == SqlToken::Word || t.at(name).kind == SqlToken::QuotedName)) {
            QString n = t.at(name).text;
            // An unquoted name is lowered as the server does it: SAVEPOINT Ab is matched by
            // RELEASE ab, while "Ab" in quotes keeps its case.
            n = t.at(name).kind == SqlToken::QuotedName ? n.mid(1, n.size() - 2) : n.toLower();
            if (t.at(first).isWord("SAVEPOINT"))
                m_savepoint = n;
            else if (t.at(first).isWord("RELEASE"))
                m_release = n;
        }
    }
    // Kept apart from the values because a parameter bound to NULL and one not bound yet look the
    // same there; both are sent as NULL.
    m_bound.assign(m_values.size(), false);
}

ServerCursor::~ServerCursor()
{
    PQclear(m_result);
    PQclear(m_description);
}

// The index counts from 1, as in "$1". Once rows are being read the current result stays, and the
// new value counts only after reset().
void ServerCursor::bind(int index1, const QVariant& value)
{
    if (index1 < 1 || index1 > int(m_values.size()))
        return; // a value for no parameter: nothing to do
    m_values[size_t(index1 - 1)] = serverParameter(value);
    m_bound[size_t(index1 - 1)] = true;
    dropEarlyResult();
}

void ServerCursor::bindNamed(const QString& name, const QVariant& value)
{
    // The loop goes on after a match, so names differing only in case all get the value; an
    // unknown name is ignored.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_values[size_t(i)] = serverParameter(value);
            m_bound[size_t(i)] = true;
            dropEarlyResult();
        }
}

void ServerCursor::dropEarlyResult()
{
    // Run before its values were all given (to learn its columns): run again at the step.
    if (m_result && m_row < 0) {
        PQclear(m_result);
        m_result = nullptr;
    }
}

void ServerCursor::run()
{
    // These pointers refer into m_values, which must stay unchanged until the server call returns.
    std::vector<const char*> values;
    values.reserve(m_values.size());
    for (const auto& v : m_values)
        values.push_back(v ? v->constData() : nullptr);
    PQclear(m_result);
    m_result = nullptr;
    // SQLite opens a transaction for an outermost SAVEPOINT, but PostgreSQL refuses one outside a
    // transaction. So one is begun here and the savepoint's name is remembered with it.
    if (!m_savepoint.isEmpty() && !m_server->inTransaction()) {
        m_server->begin();
        m_server->setTransactionSavepoint(m_savepoint);
    }
    try {
        m_result = m_server->run(m_sql, values);
    } catch (const StoreError&) {
        // For whoever looks into a statement the server refused.
        if (qEnvironmentVariableIsSet("TEKAVO_DEBUG_SERVER_SQL"))
            qWarning("server sql: %s", m_sql.constData());
        throw;
    }
    m_row = -1;
    // Changed rows, as SQLite counts them: by INSERT, UPDATE and DELETE alone (the
    // server gives a SELECT's row count in the same place).
    const QByteArray command(PQcmdStatus(m_result));
    // An INSERT of three rows has the command tag "INSERT 0 3", from which PQcmdTuples gives "3".
    m_changes = command.startsWith("INSERT") || command.startsWith("UPDATE") || command.startsWith("DELETE") ||
                        command.startsWith("MERGE")
                    ? QByteArray(PQcmdTuples(m_result)).toLongLong()
                    : 0;
    // Only releasing the savepoint that opened the transaction commits it, and only after the
    // RELEASE itself has run; an inner one leaves it open.
    if (!m_release.isEmpty() && m_server->inTransaction() && m_server->transactionSavepoint() == m_release)
        m_server->commit();
}

bool ServerCursor::step()
{
    if (m_empty)
        return false;
    if (!m_result)
        run();
    // A command that returns no rows has been carried out by now; it simply has nothing to step
    // to.
    if (PQresultStatus(m_result) != PGRES_TUPLES_OK)
        return false;
    ++m_row;
    return m_row < PQntuples(m_result);
}

// The bound values and the column description stay, so the next step sends the statement again
// with the same values.
void ServerCursor::reset()
{
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
}

void ServerCursor::learnColumns() const
{
    if (m_result || m_description || m_empty)
        return;
    // A statement that only reads and has all its values is simply run: its result tells
    // its columns, and the first step reads its rows without another round trip. Any
    // other is only described.
    bool allBound = true;
    for (bool b : m_bound)
        allBound = allBound && b;
    // Callers see a const question, yet the answer is cached in the cursor. A write is never
    // carried out just because its columns were asked for.
    auto* self = const_cast<ServerCursor*>(this);
    if (m_readOnly && allBound)
        self->run();
    else
        try {
            self->m_description = m_server->describe(m_sql);
        } catch (const StoreError&) {
            if (qEnvironmentVariableIsSet("TEKAVO_DEBUG_SERVER_SQL"))
                qWarning("server sql: %s", m_sql.constData());
            throw;
        }
}

// The cursor owns what is returned, and reset() or a new binding may free it. Null for an empty
// statement.
pg_result* ServerCursor::columns() const
{
    learnColumns();
    return m_result ? m_result : m_description;
}

int ServerCursor::columnCount() const
{
    return columns() ? PQnfields(columns()) : 0;
}

QString ServerCursor::columnName(int i) const
{
    return columns() ? QString::fromUtf8(PQfname(columns(), i)) : QString();
}

unsigned ServerCursor::columnType(int i) const
{
    return columns() ? PQftype(columns(), i) : 0;
}

FieldDef ServerCursor::columnDef(int i) const
{
    FieldDef f;
    f.name = columnName(i);
    f.type = declaredType(i, &f.size);
    return f;
}

FieldType ServerCursor::declaredType(int i, int* size) const
{
    // As SQLite, only a column of a table has a declared type; an expression has none.
    if (!columns() || PQftable(columns(), i) == InvalidOid)
        return FieldType::Unknown;
    const Oid t = columnType(i);
    // The catalogue keeps only its flags as smallint (0 or 1, as in a folder).
    if (t == Int2Oid || t == BoolOid)
        return FieldType::Boolean;
    if (isIntegerType(t))
        return FieldType::Int;
    if (isRealType(t))
        return FieldType::Float;
    if (t == DateOid)
        return FieldType::Date;
    if (t == ByteaOid)
        return FieldType::Blob;
    if (t == VarcharOid || t == BpcharOid) {
        // The modifier is the declared length plus 4: varchar(30) gives 34, hence size 30. Without
        // a length it is -1, and the field is taken as a Memo.
        const int mod = PQfmod(columns(), i);
        if (size)
            *size = mod > 4 ? mod - 4 : 0;
        return mod > 4 ? FieldType::Char : FieldType::Memo;
    }
    return t == TextOid ? FieldType::Memo : FieldType::Unknown;
}

// Also true before the first step and past the last row, which keeps the readers below from asking
// libpq for a row that is not there.
bool ServerCursor::isNull(int i) const
{
    return !m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, i);
}

// 0 is NULL, 1 integer, 2 real, 3 text and 4 blob; rawValue() switches on these numbers. A date
// counts as text.
int ServerCursor::storageKind(int i) const
{
    if (isNull(i))
        return 0;
    const Oid t = columnType(i);
    if (isIntegerType(t) || t == BoolOid)
        return 1;
    if (isRealType(t))
        return 2;
    if (t == ByteaOid)
        return 4;
    return 3;
}

qint64 ServerCursor::int64(int i) const
{
    if (isNull(i))
        return 0;
    const char* v = PQgetvalue(m_result, m_row, i);
    const Oid t = columnType(i);
    if (t == BoolOid)
        return v[0] == 't' ? 1 : 0;
    // Read as a double first, then cut toward zero: strtoll would stop at the "e" of "1e+15" and
    // give 1.
    if (isRealType(t))
        return qint64(std::strtod(v, nullptr));
    return std::strtoll(v, nullptr, 10);
}

double ServerCursor::real(int i) const
{
    if (isNull(i))
        return 0;
    const char* v = PQgetvalue(m_result, m_row, i);
    if (columnType(i) == BoolOid)
        return v[0] == 't' ? 1 : 0;
    return std::strtod(v, nullptr);
}

// The view points into the result's own memory, so it ends with reset(), a new run or the cursor.
// NULL and an empty string both give an empty view; isNull() tells them apart.
std::string_view ServerCursor::text(int i) const
{
    if (isNull(i))
        return std::string_view();
    const char* v = PQgetvalue(m_result, m_row, i);
    if (columnType(i) == BoolOid)
        return v[0] == 't' ? std::string_view("1") : std::string_view("0");
    return std::string_view(v, size_t(PQgetlength(m_result, m_row, i)));
}

QVariant ServerCursor::rawValue(int i) const
{
    switch (storageKind(i)) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(int64(i));
    case 2:
        return QVariant(real(i));
    case 4:
        // The server sends a blob as escaped text, which is decoded here; text() would give it
        // undecoded.
        return QVariant(unescapeBytea(PQgetvalue(m_result, m_row, i)));
    default: {
        const std::string_view s = text(i);
        return QVariant(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    }
}

QVariant ServerCursor::value(int i) const
{
    const QVariant raw = rawValue(i);
    if (raw.isNull())
        return QVariant();
    const FieldType type = declaredType(i); // no name made for every value
    if (type == FieldType::Unknown || type == FieldType::Int || type == FieldType::AutoInc) {
        if (raw.typeId() == QMetaType::LongLong) {
            const qint64 v = raw.toLongLong();
            // A COUNT(*) of 5 arrives as a 64-bit number and is handed on as an int; 3000000000
            // does not fit and stays 64-bit.
            if (v >= INT_MIN && v <= INT_MAX)
                return QVariant(static_cast<int>(v));
        }
        if (type == FieldType::Unknown)
            return raw;
    }
    return fromStorage(type, raw);
}

} // namespace tekavo
