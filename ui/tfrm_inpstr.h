#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tekavo {

// The one-line text input window.
class Tfrm_InpStr : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_InpStr(QWidget* parent = nullptr);
    QLabel* promptLabel;
    QLineEdit* textEdit;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

// Shows the input window; true when confirmed, and then text holds the box's content.
// Tests answer it through TestSeam.
bool InputText(const QString& caption, const QString& prompt, QString& text, QWidget* owner = nullptr);

} // namespace tekavo
