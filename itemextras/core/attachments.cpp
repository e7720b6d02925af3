/*
 * Keeps the megj rows that tie file paths to an item. A row is identified by the item key and the
 * full path together, and add() checks the path's length and then that pair before it writes.
 * Adding goes through a Table cursor, while remove() needs only the store and deletes by the same
 * pair.
 */
#include "itemextras/core/attachments.h"

#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"

namespace tekavo::attachments {

void openFor(Table& tbl, int itemKey)
{
    // Closing first lets one cursor be reused for another item: table, order and filter are set
    // before it opens again.
    tbl.close();
    tbl.setTableName(QStringLiteral("megj"));
    tbl.setIndexFieldNames(QStringLiteral("konyv;doknev"));
    tbl.setFilter(QStringLiteral("konyv=") + QString::number(itemKey));
    tbl.setDisplayLabel(QStringLiteral("doknev_rovid"), QStringLiteral("Rövid név"));
    tbl.setDisplayLabel(QStringLiteral("datum"), QStringLiteral("Dátum"));
    tbl.setDisplayFormat(QStringLiteral("datum"), QStringLiteral("yyyy.mm.dd"));
    tbl.open();
}

namespace {
bool attached(Store& store, int itemKey, const QString& path)
{
    Statement s(store, QStringLiteral("SELECT 1 FROM megj WHERE konyv = ?1 AND doknev = ?2"));
    s.bind(1, itemKey);
    s.bind(2, path);
    return s.step();
}
} // namespace

int PathWidth(Store& store)
{
    return store.field(QStringLiteral("megj"), QStringLiteral("doknev")).size;
}

QString PathProblem(Store& store, const QString& path)
{
    const int width = PathWidth(store);
    // A width of 0 or less means the limit is unknown, and no path is refused. The limit itself
    // still fits: at width 100, 100 characters pass and 101 do not.
    if (width <= 0 || path.size() <= width)
        return QString();
    return QStringLiteral("A fájl teljes elérési útja %1 karakter hosszú, a katalógus legfeljebb %2 "
                          "karakteres utat tud tárolni, ezért nem csatoltam:\r\n%3\r\n"
                          "Tegye a fájlt rövidebb nevű mappába, vagy adjon neki rövidebb nevet, és "
                          "csatolja újra.")
        .arg(path.size())
        .arg(width)
        .arg(path);
}

AddResult add(Table& tbl, int itemKey, const QString& path, const QString& description, const QDate& today)
{
    Store& store = *tbl.store();
    // A cut path would name another file (or a folder): such a path is not stored at all.
    if (const QString why = PathProblem(store, path); !why.isEmpty())
        throw StoreError(why);
    // The path is the row's key together with the item: the same file cannot be attached twice.
    if (attached(store, itemKey, path))
        return AddResult::AlreadyAttached;
    tbl.insert();
    try {
        tbl.setValue(QStringLiteral("konyv"), itemKey);
        tbl.setValue(QStringLiteral("doknev"), path);
        // Unlike the path, the description is no part of the key, so it is cut to 50 characters
        // instead of being refused.
        tbl.setValue(QStringLiteral("doknev_rovid"), description.left(DescriptionWidth));
        tbl.setValue(QStringLiteral("datum"), today);
        tbl.post();
    } catch (const StoreError&) {
        // Abandons the unposted row before looking for the cause. If the pair now exists, the
        // cursor is refreshed to take in that row; otherwise the original error goes on to the
        // caller.
        tbl.cancel();
        // Another computer may have attached the same file a moment ago.
        if (attached(store, itemKey, path)) {
            tbl.refresh();
            return AddResult::AlreadyAttached;
        }
        throw;
    }
    return AddResult::Added;
}

bool remove(Store& store, int itemKey, const QString& path)
{
    QVariantMap p;
    p.insert(QStringLiteral("konyv"), itemKey);
    p.insert(QStringLiteral("doknev"), path);
    // The count of deleted rows tells whether the entry was still there.
    return store.exec(QStringLiteral("DELETE FROM megj WHERE konyv = :konyv AND doknev = :doknev"), p) > 0;
}

} // namespace tekavo::attachments
