#include "app/gui/tfrm_logo.h"

#include "app/gui/logo.h"
#include "ui/slots.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace tekavo {

Tfrm_Logo::Tfrm_Logo(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_Logo"));
    setAttribute(Qt::WA_DeleteOnClose);
    // It never takes the keyboard from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(600, 200);
    showTimer = new QTimer(this);
    showTimer->setInterval(1000);
    fadeTimer = new QTimer(this);
    fadeTimer->setInterval(21);
    connectCommand(showTimer, &QTimer::timeout, this, QStringLiteral("Timer1Timer"),
                   [this] { Timer1Timer(); });
    connectCommand(fadeTimer, &QTimer::timeout, this, QStringLiteral("Timer2Timer"),
                   [this] { Timer2Timer(); });
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void Tfrm_Logo::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    showTimer->start();
}

void Tfrm_Logo::Timer1Timer()
{
    fadeTimer->start();
    showTimer->stop();
}

void Tfrm_Logo::Timer2Timer()
{
    m_alpha -= 10;
    if (m_alpha <= 33) {
        fadeTimer->stop();
        close();
        return;
    }
    // Where a compositor blends windows, the window fades; elsewhere the painting does.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setWindowOpacity(m_alpha / 255.0);
    update();
}

void Tfrm_Logo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    // Without a compositor the window's own opacity has no effect: the logo then fades into grey.
    p.setOpacity(m_alpha / 255.0);
    p.drawPixmap(0, 0, TekavoLogo());
}

} // namespace tekavo
