#pragma once

#include "store/dataset.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tekavo {

class Store;

// Prints a shelf label for one item through the label printer's command-line tool.
class Tfrm_Dymo : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Dymo(Store& store, int az, QWidget* parent = nullptr);
    ~Tfrm_Dymo() override;

    // Shows the window modally for the item.
    static void Execute(Store& store, int az, QWidget* parent = nullptr);

    QComboBox* printerBox() const { return m_printer; }
    QLineEdit* layoutBox() const { return m_layout; }
    QLabel* preview() const { return m_preview; }
    void okClicked();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    Query m_query;
    QComboBox* m_printer = nullptr;
    QLineEdit* m_layout = nullptr;
    QLabel* m_preview = nullptr;
    bool m_placed = false;
    bool m_saved = false;
};

} // namespace tekavo
