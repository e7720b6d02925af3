#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace tekavo {

class Query;
class Store;
class Table;
struct TBeall;

// Opens the one-row table beallit (inventory counter and mask) in its key order.
void OpenSettingsRow(Table& t);

// What the main window does to items, without a window: new-item defaults,
// inventory numbers, the post rules of the items table, delete, lend, take back.
class ItemCommands
{
public:
    ItemCommands(Store& store, Query& qryTmp, Table& tbl, TBeall& beall);

    // "Today"; tests set their own.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // Opens Tbl on "Konyv.DB" by sorszam with the post rules installed.
    void openTbl();
    // The next free inventory number by the counter and mask; advances the stored counter.
    QString NextInventoryNumber();
    // Inserts a new row of the type into Tbl with the defaults; the row stays in insert state.
    void PrepareNewItem(int type);
    // A cancelled new item steps the in-memory counter back.
    void CancelNewItem();
    // Removes the item's row.
    void DeleteItem(int az);
    // Lends the item to the borrower (cut to 50 characters) / takes it back.
    void LendItem(int az, const QString& borrower);
    void TakeBackItem(int az);
    // At exit: writes the counter back when new items were started and it is ahead.
    void WriteBackCounter();

private:
    bool moveTblTo(int az);
    Store& m_store;
    Query& m_tmp;
    Table& m_tbl;
    TBeall& m_beall;
    bool m_tblReady = false;
};

} // namespace tekavo
