#pragma once

#include "store/schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

struct pg_result;

namespace tekavo {

class ServerStore;

// A statement on a server catalogue, behind Statement: the translated text, its values,
// and the rows of its last run. It is run at its first step, and its rows are then read
// from the result one by one, as SQLite's would be. Its columns asked for before that are
// learnt by running it then, when it only reads and has its values, else by asking the
// server to describe it (a mistake in the statement is told then).
struct ServerCursor
{
    ServerCursor(ServerStore& server, const QString& sqliteSql); // throws StoreError
    ~ServerCursor();
    ServerCursor(const ServerCursor&) = delete;
    ServerCursor& operator=(const ServerCursor&) = delete;

    void bind(int index1, const QVariant& value);
    void bindNamed(const QString& name, const QVariant& value); // every parameter of that name
    bool step();  // throws StoreError
    void reset(); // the next step runs the statement again, with the values bound now
    bool isEmpty() const { return m_empty; }
    bool readOnly() const { return m_readOnly; }
    int columnCount() const;
    QString columnName(int i) const;
    FieldDef columnDef(int i) const;
    QVariant value(int i) const;
    QVariant rawValue(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    bool isNull(int i) const;
    // The value's text as the folder's SQLite would give it (flags "1"/"0"), valid until the
    // next step.
    std::string_view text(int i) const;
    // The kind of value SQLite would hold for it: 0 null, 1 integer, 2 real, 3 text, 4 blob.
    int storageKind(int i) const;
    qint64 changes() const { return m_changes; }
    const QStringList& parameterNames() const { return m_names; }

private:
    unsigned columnType(int i) const; // the server's type of a result column
    pg_result* columns() const;       // the result, else the description
    FieldType declaredType(int i, int* size = nullptr) const; // as SQLite's declared type
    void learnColumns() const;
    void run();
    void dropEarlyResult();

    ServerStore* m_server;
    QByteArray m_sql;
    QStringList m_names;
    std::vector<std::optional<QByteArray>> m_values;
    std::vector<bool> m_bound;
    pg_result* m_description = nullptr;
    pg_result* m_result = nullptr;
    int m_row = -1;
    bool m_empty = false;
    bool m_readOnly = true;
    qint64 m_changes = 0;
    // SQLite's savepoints outside a transaction: SAVEPOINT begins one, and the RELEASE of
    // that savepoint commits it. The name a SAVEPOINT or RELEASE statement names.
    QString m_savepoint;
    QString m_release;
};

// A value as a server statement takes it: its text, or nothing for NULL.
std::optional<QByteArray> serverParameter(const QVariant& value);

} // namespace tekavo
