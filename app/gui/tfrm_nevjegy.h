#pragma once

#include <QDialog>

class QLabel;

namespace tekavo {

// The About window.
class Tfrm_Nevjegy : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Nevjegy(QWidget* parent = nullptr);
    QLabel* ProductName = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

// Shows the About window modally; it frees itself when it closes.
void ShowAbout(QWidget* owner);

} // namespace tekavo
