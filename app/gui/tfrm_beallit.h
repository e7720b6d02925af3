#pragma once

#include "catalogue/core/settingsrow.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace tekavo {

class Store;

// The settings dialog: database and HTML folders, item types with a tab, full
// screen, and the inventory counter and mask of the settings row.
class Tfrm_Beallit : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Beallit(Store& store, QWidget* parent = nullptr);
    // Opens the settings row into edit and fills the controls. Throws StoreError.
    void load();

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
    SettingsRowEdit m_row;
};

// The whole life of the settings dialog (command "Beállítások").
void ShowSettings(Store& store, QWidget* owner);

} // namespace tekavo
