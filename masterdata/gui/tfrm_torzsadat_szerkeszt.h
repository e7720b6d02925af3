#pragma once

#include <QDialog>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tekavo {

class Store;

// The lookup row editor: adds a row or renames one; edits the row's name only.
class Tfrm_Torzsadat_Szerkeszt : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Torzsadat_Szerkeszt(Store& store, QWidget* parent = nullptr);

    // False when the row to rename is no longer there (the user has been told).
    bool setUp(int key, const QString& table, const QString& scopeColumn, int scopeValue,
               const QString& caption);
    // The saved row's key once confirmed.
    int savedKey() const { return m_savedKey; }

    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* keyLabel = nullptr;
    QLabel* picture = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void btnOKClick();
    void fitSize();

    Store& m_store;
    QString m_table, m_scopeColumn;
    int m_scopeValue = -1;
    int m_key = -1;
    QVariant m_seen; // the name as stored when the row was read
    int m_savedKey = -1;
    bool m_placed = false;
};

// EditLookupRow with the caption of the picker that opened it.
int EditLookupRow(Store& store, int key, const QString& table, const QString& scopeColumn, int scopeValue,
                  const QString& caption, QWidget* owner);

} // namespace tekavo
