#pragma once

#include "store/storeerror.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace tekavo {

class Query;
class Store;
class Table;
struct TBeall;

// A command refused for a reason the user can mend; the message is Hungarian and is
// meant to be shown as it is (ShowError), not as an error report.
class ItemCommandError : public StoreError
{
public:
    using StoreError::StoreError;
};

// An item as the view showed it when the user started a command: its key and the
// values of the fields that the view showed (a field the view did not carry is left out).
struct ShownItem
{
    int az = 0;
    QVariantMap fields;
};

// What became of a write that follows a row the user saw.
enum class WriteResult
{
    Done,
    Changed, // another program changed the row meanwhile: nothing was written
    Gone     // the row is no longer there: nothing was written
};

// An inventory number and the counter value it was made of.
struct InventoryNumber
{
    QString text;
    int number = 0;
};
// The first inventory number from the counter on (by the mask; the number itself without
// one) that `taken` does not know. Throws ItemCommandError when the mask gives no new text.
InventoryNumber FreeInventoryNumber(int counter, const QString& mask,
                                    const std::function<bool(const QString&)>& taken);

// The stored value still equals the one shown or expected: an empty text and no value are
// alike, truth values and dates by their meaning, everything else by its text.
bool SameStoredValue(const QVariant& stored, const QVariant& shown);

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
    // Throws ItemCommandError when the mask gives no new text and the one it gives is taken.
    QString NextInventoryNumber();
    // Inserts a new row of the type into Tbl with the defaults; the row stays in insert state.
    void PrepareNewItem(int type);
    // For a new row about to be saved: a running number (within its type) or an inventory
    // number that another row has taken meanwhile is replaced by the next free one. Part of
    // the post rules; meant to run inside the saving transaction.
    void ClaimFreeNumbers(Table& t);
    // A cancelled new item steps the in-memory counter back.
    void CancelNewItem();
    // Removes the item's row / lends the item to the borrower (cut to the field's width) /
    // takes it back. Each checks, in the same transaction, that the row as stored still
    // holds what the view showed; when it does not, nothing is written.
    WriteResult DeleteItem(const ShownItem& shown);
    WriteResult LendItem(const ShownItem& shown, const QString& borrower);
    WriteResult TakeBackItem(const ShownItem& shown);
    // At exit: writes the counter back when new items were started and it is ahead.
    void WriteBackCounter();

    // The Hungarian message for a write that found the row changed or gone; `viewReread`:
    // the window has read its view again (a command line has none).
    static QString conflictMessage(WriteResult r, bool viewReread = true);
    // Why the item cannot be lent / taken back by the shelf flag the row shows; empty when
    // it can (an empty flag passes both).
    static QString lendRefusal(const QVariant& polcon);
    static QString takeBackRefusal(const QVariant& polcon);

private:
    WriteResult writeChecked(const ShownItem& shown, const QString& sql, const QVariantMap& params);
    Store& m_store;
    Query& m_tmp;
    Table& m_tbl;
    TBeall& m_beall;
    bool m_tblReady = false;
};

} // namespace tekavo
