#pragma once

#include <QWidget>

class QTimer;

namespace tekavo {

// The splash window: the logo for a second, then faded out in about half a second.
// Not modal; frees itself when it closes.
class Tfrm_Logo : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_Logo(QWidget* parent = nullptr);
    int alphaBlendValue() const { return m_alpha; }
    QTimer* showTimer = nullptr;
    QTimer* fadeTimer = nullptr;
    // The timers' handlers, public so that tests can drive them.
    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_alpha = 255;
};

} // namespace tekavo
