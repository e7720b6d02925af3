#pragma once

#include <QDate>
#include <QString>

namespace tekavo {

class Store;
class Table;

// The attached documents of an item (table megj): the file's full path, a short
// description and the day of attaching. The file itself is never copied or touched.
namespace attachments {

constexpr int DescriptionWidth = 50;

// Opens the cursor on megj in (konyv, doknev) order, filtered to the item.
void openFor(Table& tbl, int itemKey);

// The longest path the catalogue holds (the width of megj.doknev); 0 when unknown.
int PathWidth(Store& store);
// Why the path cannot be stored (longer than the catalogue holds); empty when it can.
QString PathProblem(Store& store, const QString& path);

enum class AddResult
{
    Added,
    AlreadyAttached // the same path is already attached to the item: nothing added
};
// Adds a row through the cursor, which then stands on it. Throws StoreError, with the
// message of PathProblem for a path longer than the catalogue holds (never stored cut).
AddResult add(Table& tbl, int itemKey, const QString& path, const QString& description, const QDate& today);

// Removes the entry (not the file). False when it was no longer there. Throws StoreError.
bool remove(Store& store, int itemKey, const QString& path);

} // namespace attachments
} // namespace tekavo
