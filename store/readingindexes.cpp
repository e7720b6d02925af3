/*
 * Reads a table's index definitions from sqlite_master, drops the non-unique ones and returns
 * their CREATE statements.
 */
#include "store/readingindexes.h"

#include "store/store.h"
#include "store/storeerror.h"

namespace tekavo {

QStringList DropReadingIndexes(Store& store, const QString& table)
{
    if (!store.inTransaction())
        throw StoreError(QStringLiteral("Az indexek csak tranzakción belül dobhatók el."));
    QStringList names, again;
    {
        // Indexes SQLite makes itself (for UNIQUE and PRIMARY KEY) have no statement.
        Statement q(store, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                          "tbl_name = ?1 AND sql IS NOT NULL"));
        q.bind(1, table);
        while (q.step()) {
            const QString sql = q.value(1).toString();
            // simplified() folds line breaks and repeated spaces, so a statement typed over
            // several lines still matches the prefix.
            if (sql.simplified().startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive))
                continue;
            names << q.value(0).toString();
            again << sql;
        }
    }
    // The drops wait until the reading statement is gone, because SQLite refuses to drop an index
    // while a SELECT is active.
    for (QString name : std::as_const(names))
        store.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name.replace(QLatin1Char('"'), QLatin1String("\"\""))));
    return again;
}

} // namespace tekavo
