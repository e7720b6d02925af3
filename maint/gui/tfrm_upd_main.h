#pragma once

#include "maint/core/maintenance.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tekavo {

class Store;

// The maintenance tool's one window: the database folder (or a server's address), the index rebuild
// ("Karbantartás"), the version upgrade ("Verzióváltás") and "Bezárás".
class Tfrm_Upd_Main : public QDialog, private MaintenanceReporter
{
    Q_OBJECT
public:
    explicit Tfrm_Upd_Main(QWidget* parent = nullptr);
    ~Tfrm_Upd_Main() override;

    static QString versionText() { return QStringLiteral("8.0.0.233"); }
    // The folder the tool starts with: "Database"/"Path" of the settings file
    // ("Vevururu.ini" beside the tool wins), or the program folder + "Data".
    static QString initialFolder();

    QLineEdit* folderEdit() const { return m_folderEdit; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }

public Q_SLOTS:
    void Button1Click(); // index rebuild
    void Button3Click(); // version upgrade
    void Button2Click(); // close

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Opens the folder's catalogue for an operation; false when it is not to run.
    bool prepareStore(bool offerUpgrade);
    void finish();
    // The box names a server: its index rebuild or upgrade is run there (or the address's
    // mistake shown). False when the box names a folder.
    bool runServerOperation(bool upgrade);
    // `offerUpgrade`: a catalogue of an older shape is offered the version upgrade first.
    void runOperation(const std::function<void(Store&, MaintenanceReporter&)>& operation, bool offerUpgrade);
    // MaintenanceReporter
    void setStatus(const QString& text) override;
    void setProgressMax(int max) override;
    void stepProgress() override;
    void showError(const QString& text) override;
    void showInfo(const QString& text) override;

    QLabel* m_picture;
    QLabel* m_folderLabel;
    QLineEdit* m_folderEdit;
    QPushButton* m_maintenanceButton;
    QPushButton* m_upgradeButton;
    QPushButton* m_closeButton;
    QPlainTextEdit* m_instructions;
    QLabel* m_statusLabel;
    QProgressBar* m_progressBar;
    Store* m_store;
    QString m_dataFolder;
};

} // namespace tekavo
