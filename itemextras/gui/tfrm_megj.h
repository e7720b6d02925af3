#pragma once

#include "store/dataset.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QStatusBar;
class QTableView;
class QThread;

namespace tekavo {

class Store;

// An item's attachments as the grid shows them: "Rövid név" and "Dátum".
class AttachmentModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AttachmentModel(Table& tbl, QObject* parent = nullptr);
    void reload();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    Table& m_tbl;
    int m_rows = 0;
};

// The attachment window of one item.
class Tfrm_Megj : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Megj(Store& store, int itemKey, QWidget* parent = nullptr);
    // Opens the item's attachments and reads its title. Throws StoreError.
    void load();
    ~Tfrm_Megj() override;

    QLabel* titleLabel = nullptr;
    QTableView* grid = nullptr;
    QLabel* pathLabel = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* Preview = nullptr;
    QAction* aUj = nullptr;
    QAction* aTorol = nullptr;
    QAction* aMegnyit = nullptr;
    QAction* aBezar = nullptr;
    Table& table() { return m_attachments; }
    QString statusText() const;
    // The picture shown in the preview pane; null while none is shown.
    QImage previewImage() const { return m_previewImage; }
    bool previewLoading() const { return m_loading != nullptr; }

    void aUjExecute();
    void aTorolExecute();
    void aMegnyitExecute();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afterScroll();
    void syncGrid();
    void updateColumnWidths();
    void showPreview(const QString& path);
    Store& m_store;
    int m_key;
    Table m_attachments;
    AttachmentModel* m_model = nullptr;
    QThread* m_loading = nullptr;
    QString m_previewPath;
    QImage m_previewImage;
    bool m_syncing = false;
};

// True when Qt can read the file as a picture (by its content, not its name).
bool IsPicture(const QString& path);

// Shows the attachments of the item modally. Errors go to the application error handler.
void ShowAttachments(Store& store, int itemKey, QWidget* owner = nullptr);

} // namespace tekavo
