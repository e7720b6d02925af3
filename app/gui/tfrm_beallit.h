#pragma once

#include "catalogue/core/settingsrow.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace tekavo {

class Store;

// The settings dialog: the database (a folder, or a server's address) and the HTML folder,
// item types with a tab, full screen, and the inventory counter and mask of the settings
// row. Without an open catalogue (a start that could not open it) the settings row's boxes
// are disabled and the rest can still be set.
class Tfrm_Beallit : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Beallit(Store& store, QWidget* parent = nullptr);
    // Opens the settings row into edit and fills the controls. Throws StoreError.
    void load();
    // Whether the settings row is edited too (the catalogue was open at load()).
    bool withCatalogue() const { return m_withCatalogue; }

    QLineEdit* databaseFolderEdit = nullptr;
    QToolButton* databaseFolderButton = nullptr;
    QLineEdit* htmlFolderEdit = nullptr;
    QToolButton* htmlFolderButton = nullptr;
    QListWidget* cb = nullptr;
    QCheckBox* fullScreenCheck = nullptr;
    QLineEdit* counterEdit = nullptr;
    QLineEdit* counterMaskEdit = nullptr;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void fillRowBoxes();
    void browse(QLineEdit* edit, const QString& caption);
    Store& m_store;
    SettingsRowEdit m_row;
    bool m_withCatalogue = false;
};

// The whole life of the settings dialog (command "Beállítások"). Without an open catalogue
// the database and HTML paths the user confirms are written to the settings file at once,
// since a program whose start failed saves no settings when it ends. True on OK.
bool ShowSettings(Store& store, QWidget* owner);

} // namespace tekavo
