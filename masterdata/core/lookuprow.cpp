/*
 * Reads, adds, renames and deletes single rows of the lookup tables, so that an edit based on an
 * outdated name is refused. RenameRow and DeleteRow pass their SQL as a callback to checkedWrite,
 * which reads the row again inside a transaction and runs the callback only if the name still
 * equals `seen`. The caller must therefore keep the name it read earlier and hand it back
 * unchanged. AddRow has nothing to compare and goes through a Table instead.
 */
#include "masterdata/core/lookuprow.h"

#include "masterdata/core/lookuprows.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <functional>

namespace tekavo::lookup {

QString TypedText(const QString& boxText, const QString& typed)
{
    // In an empty box "k" becomes "K". An "á" is outside a-z and a pasted "kiss" is longer than
    // one character, so both stay as they are.
    if (boxText.isEmpty() && typed.size() == 1 && typed.at(0) >= QLatin1Char('a') &&
        typed.at(0) <= QLatin1Char('z'))
        return typed.toUpper();
    return typed;
}

namespace {
// Table names are put into the SQL text and cannot be bound, so only a name that the store
// resolves gets that far.
QString checkedTable(Store& store, const QString& table)
{
    const QString resolved = store.resolveTable(table);
    if (resolved.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(table), StoreError::NotFound);
    return resolved;
}

// Null equals only null. The separate test is needed because toString turns null into an empty
// string, which would then match a name that really is empty. The comparison is case-sensitive, so
// a change of case alone counts as a change.
bool sameName(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}
} // namespace

// A missing key is not an error: the result then has `exists` false and a null name.
StoredRow ReadRow(Store& store, const QString& table, int key)
{
    const QString resolved = checkedTable(store, table);
    Statement q(
        store,
        QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?1").arg(resolved, nameColumn(table), keyColumn(table)));
    q.bind(1, key);
    StoredRow r;
    if (q.step()) {
        r.exists = true;
        r.name = q.value(0);
    }
    return r;
}

int AddRow(Store& store, const QString& table, const QString& scopeColumn, int scopeValue,
           const QString& name)
{
    Table tbl(&store);
    tbl.setTableName(checkedTable(store, table));
    tbl.open();
    tbl.insert();
    tbl.setValue(nameColumn(table), name.isNull() ? QStringLiteral("") : name);
    if (!scopeColumn.isEmpty())
        tbl.setValue(scopeColumn, scopeValue);
    tbl.post(); // cuts the name to the column's width; the table gives the key
    // The key is there only after post, and has to be read before close, while the table still
    // stands on the new row.
    const int key = KeyValue(tbl.value(keyColumn(table)));
    tbl.close();
    return key;
}

namespace {
// Runs the write in one transaction with the check that the row is still stored with the
// name that was read: nobody changes the row in between.
WriteOutcome checkedWrite(Store& store, const QString& table, int key, const QVariant& seen,
                          StoredRow* stored, const std::function<void()>& write,
                          const std::function<int()>& users = {})
{
    // Inside a caller's transaction this neither commits nor rolls back; both are left to the
    // caller. Otherwise the exclusive transaction begins before the row is read, which is what
    // makes the check hold until the write.
    const bool own = !store.inTransaction();
    if (own)
        store.beginExclusive();
    try {
        const StoredRow now = ReadRow(store, table, key);
        if (stored)
            *stored = now;
        WriteOutcome outcome = WriteOutcome::Saved;
        if (!now.exists)
            outcome = WriteOutcome::Deleted;
        else if (!sameName(now.name, seen))
            outcome = WriteOutcome::Changed;
        else if (const int n = users ? users() : 0; n > 0) {
            // Reached only when the row exists under the expected name, so the use count is not
            // even queried for a deleted or changed row.
            outcome = WriteOutcome::InUse;
            if (stored)
                stored->users = n;
        } else
            write();
        // The refusing outcomes commit too: nothing was written, but the transaction has to end.
        if (own)
            store.commit();
        return outcome;
    } catch (...) {
        // The transaction may already be over when the exception arrives, so it is checked before
        // the rollback.
        if (own && store.inTransaction())
            store.rollback();
        throw;
    }
}
} // namespace

WriteOutcome RenameRow(Store& store, const QString& table, int key, const QVariant& seen, const QString& name,
                       StoredRow* stored)
{
    const QString resolved = checkedTable(store, table);
    QString text = name;
    const FieldDef f = store.field(resolved, nameColumn(table));
    // The UPDATE does not go through Table::post, which does the cutting in AddRow, so it is done
    // here. With a width of 30, a name of 35 characters keeps its first 30.
    if (f.type == FieldType::Char && f.size > 0 && text.size() > f.size)
        text = text.left(f.size);
    return checkedWrite(store, table, key, seen, stored, [&] {
        Statement u(store, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 = ?2")
                               .arg(resolved, nameColumn(table), keyColumn(table)));
        u.bind(1, text);
        u.bind(2, key);
        u.step();
    });
}

WriteOutcome DeleteRow(Store& store, const QString& table, int key, const QVariant& seen, StoredRow* stored)
{
    const QString resolved = checkedTable(store, table);
    std::function<int()> users;
    // For other tables `users` stays empty, checkedWrite counts 0 and InUse cannot occur. For this
    // one the count runs in the same transaction as the delete: 12 matching rows in konyv give
    // InUse with `users` = 12.
    if (resolved.compare(QLatin1String("tipus"), Qt::CaseInsensitive) == 0)
        users = [&] {
            Statement q(store, QStringLiteral("SELECT count(*) FROM konyv WHERE tipus = ?1"));
            q.bind(1, key);
            q.step();
            return int(q.int64(0));
        };
    return checkedWrite(
        store, table, key, seen, stored,
        [&] {
            store.exec(QStringLiteral("DELETE FROM ") + resolved + QStringLiteral(" WHERE ") +
                       keyColumn(table) + QStringLiteral(" = ") + QString::number(key) + QLatin1Char(';'));
        },
        users);
}

QString InUseText(const QString& table, const StoredRow& stored)
{
    // Expects the row that DeleteRow filled in together with InUse; after other outcomes `users`
    // is not set by it.
    const QString name = stored.name.toString();
    if (table.compare(QLatin1String("tipus"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(
                   "A(z) „%1” típus nem törölhető: %2 tétel ilyen típusú. Előbb ezeket a tételeket "
                   "kell más típusba tenni vagy törölni.")
            .arg(name)
            .arg(stored.users);
    return QStringLiteral("A(z) „%1” sor nem törölhető: %2 tétel használja.").arg(name).arg(stored.users);
}

} // namespace tekavo::lookup
