#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

// Types a text as a keyboard would: QTest's own typing takes Latin letters only, so the
// other letters (ő, ű, á) arrive as key events that carry just their text.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
