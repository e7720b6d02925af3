/*
 * Paints the program's logo and its square mark with QPainter calls, so neither is read from an
 * image file. paintMark draws in a square of 100 by 100 units scaled to the rectangle it is given;
 * TekavoLogo places it beside three lines of text on a banner, and TekavoMark lets it fill a
 * pixmap of the asked size. Painting goes from back to front, so the order of the calls decides
 * what covers what.
 */
#include "app/gui/logo.h"

#include "ui/drawnpixmap.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tekavo {

namespace {

// Three book spines leaning on a disc: a home library of books and records.
void paintMark(QPainter& p, const QRectF& r)
{
    p.save();
    // In the logo's 140 pixel square the scale is 1.4, so the disc's centre (62, 56) lands at 28 +
    // 86.8 = 114.8 across and 30 + 78.4 = 108.4 down.
    p.translate(r.topLeft());
    p.scale(r.width() / 100.0, r.height() / 100.0);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc.
    QRadialGradient disc(QPointF(62, 56), 36);
    disc.setColorAt(0.0, QColor(0x3a, 0x3f, 0x4a));
    disc.setColorAt(1.0, QColor(0x16, 0x19, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(62, 56), 34, 34);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.2));
    p.setBrush(Qt::NoBrush);
    // The rings have radii 28, 23, 18 and 13, between the orange label (8) and the disc's edge
    // (34).
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(62, 56), 28 - 5 * i, 28 - 5 * i);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x8c, 0x1e));
    p.drawEllipse(QPointF(62, 56), 8, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(62, 56), 2, 2);
    // The spines.
    const QColor spines[] = {QColor(0x1f, 0x5f, 0xa8), QColor(0xc0, 0x39, 0x2b), QColor(0x2e, 0x8b, 0x57)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // The origin moves to the spine's foot, so heights are negative and the third spine turns
        // about its bottom left corner. The spines are 78, 72 and 66 high, and the upper band
        // stays 14 below each top.
        p.translate(10 + 13 * i, 92);
        p.rotate(i == 2 ? 12 : 0);
        QPainterPath spine;
        spine.addRoundedRect(QRectF(0, -78 + 6 * i, 12, 78 - 6 * i), 2, 2);
        p.fillPath(spine, spines[i]);
        p.fillRect(QRectF(2, -64 + 6 * i, 8, 3), QColor(255, 255, 255, 170));
        p.fillRect(QRectF(2, -14, 8, 2), QColor(255, 255, 255, 120));
        p.restore();
    }
    p.restore();
}

} // namespace

QPixmap TekavoLogo()
{
    // Drawn for the screen's pixels: sharp on a screen scaled to 150 % or 200 % as well.
    return DrawnPixmap(QSize(600, 200), [](QPainter& p) {
        p.fillRect(QRect(0, 0, 600, 200), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QLinearGradient bg(0, 0, 0, 200);
        bg.setColorAt(0.0, QColor(0xfb, 0xfc, 0xfe));
        bg.setColorAt(1.0, QColor(0xe4, 0xec, 0xf7));
        p.fillRect(QRect(0, 0, 600, 200), bg);
        p.fillRect(QRect(0, 192, 600, 8), QColor(0x1f, 0x5f, 0xa8));
        p.fillRect(QRect(0, 188, 600, 4), QColor(0xf0, 0x8c, 0x1e));
        paintMark(p, QRectF(28, 30, 140, 140));

        QFont title(QStringLiteral("Liberation Sans"));
        title.setStyleHint(QFont::SansSerif);
        // Pixel sizes keep the text in step with the fixed rectangles it is drawn into; point
        // sizes would change with the screen's resolution.
        title.setPixelSize(58);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x1a, 0x2a, 0x44));
        p.drawText(QRect(190, 34, 400, 72), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tov Tekavo"));
        QFont sub(title);
        sub.setPixelSize(21);
        sub.setBold(false);
        p.setFont(sub);
        p.setPen(QColor(0x45, 0x55, 0x6e));
        p.drawText(QRect(194, 106, 400, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("könyvek, lemezek, filmek katalógusa"));
        QFont mark(sub);
        mark.setPixelSize(16);
        mark.setItalic(true);
        p.setFont(mark);
        p.setPen(QColor(0x1f, 0x5f, 0xa8));
        p.drawText(QRect(194, 140, 390, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tov Zerodida"));
    });
}

QPixmap TekavoMark(int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined content; clearing it first keeps the area around the mark
    // transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintMark(p, QRectF(0, 0, size, size));
    return pm;
}

} // namespace tekavo
