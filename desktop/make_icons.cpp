// Draws the desktop icons of both programs as PNG files in the usual sizes, from the
// same product mark the program shows: make_icons OUTPUT_FOLDER
#include "app/gui/logo.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

using namespace tekavo;

namespace {
// The maintenance tool: the mark with a small wrench badge.
QPixmap maintenanceIcon(int size)
{
    QPixmap pm = TekavoMark(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 100.0;
    p.translate(64 * s, 64 * s);
    p.scale(s, s);
    p.setPen(QPen(QColor(0x5b, 0x65, 0x78), 2));
    p.setBrush(QColor(0xf5, 0xf7, 0xfa));
    p.drawEllipse(QPointF(16, 16), 18, 18);
    p.translate(16, 16);
    p.rotate(-45);
    p.setBrush(QColor(0x5b, 0x65, 0x78));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(-3, -2, 6, 16), 2, 2);
    QPainterPath head;
    head.addEllipse(QPointF(0, -6), 7, 7);
    QPainterPath notch;
    notch.addRect(QRectF(-2.5, -14, 5, 8));
    p.drawPath(head.subtracted(notch));
    return pm;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QDir(out).filePath(QStringLiteral("%1x%1/apps").arg(size));
        QDir().mkpath(dir);
        if (!TekavoMark(size).save(QDir(dir).filePath(QStringLiteral("tov-tekavo.png"))) ||
            !maintenanceIcon(size).save(QDir(dir).filePath(QStringLiteral("tov-tekavo-upd.png"))))
            return 1;
    }
    return 0;
}
