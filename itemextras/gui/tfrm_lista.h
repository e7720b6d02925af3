#pragma once

#include "itemextras/core/contentlist.h"

#include <QAbstractTableModel>
#include <QDialog>

class QAction;
class QTreeView;

namespace tekavo {

class Store;

// The gathered list lines in the current sort order: "Lista", "Cím"; the item key
// under Qt::UserRole.
class ContentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ContentListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setLines(std::vector<contentlist::Line> lines);
    void sortBy(int column);
    int sortColumn() const { return m_column; }
    int lineAt(int row) const; // the gathered line shown in the row
    int rowOfLine(int line) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<contentlist::Line> m_lines;
    std::vector<int> m_order;
    int m_column = 0;
};

// The content list window.
class Tfrm_Lista : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Lista(QWidget* parent = nullptr);
    // Gathers the lines of the item query and sorts them by the first column. Throws StoreError.
    void load(Store& store, const PagedSelect& view, const QVariantMap& params);
    // The key of the selected row; -1 when none.
    int selectedKey() const;

    QTreeView* listView = nullptr;
    ContentListModel* model = nullptr;
    QAction* aUgrik = nullptr;
    QAction* aBezar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void ListView1ColumnClick(int column);
    void aUgrikExecute();
};

// Shows the content list of the item query; the chosen item's key, or -1.
// A store error while gathering goes to the application error handler (then -1).
// Tests choose a row through TestSeam.
int ShowContentList(Store& store, const PagedSelect& view, const QVariantMap& params,
                    QWidget* owner = nullptr);

} // namespace tekavo
