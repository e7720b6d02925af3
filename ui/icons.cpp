/*
 * Paints the program's icons in code on a grid of 64 by 64 units, choosing the shapes by name in
 * draw(). Two paths lead there: icon() renders a set of fixed pixel sizes once for a name and
 * caches them, while pixmap() paints a single size anew through DrawnPixmap, at the screen's pixel
 * ratio. Both scale the painter to the grid first, because the coordinates in draw() and its
 * helpers are grid units. typeIconName() turns a type number into a name that draw() knows.
 */
#include "ui/icons.h"
#include "ui/drawnpixmap.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tekavo::Icons {

namespace {

// Leaves its pen, brush and, with a label, its font set on the painter, so a caller sets its own
// before drawing over the disc.
void disc(QPainter& p, QColor rim, QColor face, const QString& label = QString())
{
    p.setPen(QPen(rim, 2));
    // The gradient starts up and left of the disc's centre (32, 32), which puts the highlight
    // there. The far rim is about 33.7 units from it, so past radius 30 the plain face colour
    // continues.
    QRadialGradient g(QPointF(28, 28), 30);
    g.setColorAt(0, face.lighter(140));
    g.setColorAt(1, face);
    p.setBrush(g);
    p.drawEllipse(QPointF(32, 32), 28, 28);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 32), 7, 7);
    if (!label.isEmpty()) {
        QFont f = p.font();
        // Pixel size, not point size: the text then scales with the grid and keeps fitting its 16
        // unit high strip.
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QRectF(4, 38, 56, 16), Qt::AlignCenter, label);
    }
}

void cassette(QPainter& p, QColor body, bool large)
{
    const QRectF r = large ? QRectF(4, 14, 56, 36) : QRectF(8, 18, 48, 30);
    p.setPen(QPen(body.darker(180), 2));
    p.setBrush(body);
    p.drawRoundedRect(r, 4, 4);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(r.adjusted(8, 6, -8, -14));
    p.setBrush(Qt::white);
    // Three units above the body's middle, to bring the reels into the window. For the large body
    // the window spans y 20 to 36 and the reels, centred at 29, span 24 to 34.
    const double y = r.center().y() - 3;
    // 0.32 and 0.68 lie equally far from the middle, so the reels stay symmetric at both widths: x
    // is about 21.9 and 42.1 on the large body.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.32, y), 5, 5);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.68, y), 5, 5);
}

// The point is the centre of the note's head; the stem rises 20 units above it and the flag ends
// 12 to the right, so leave that room when placing one.
void note(QPainter& p, QPointF at, QColor c)
{
    p.setPen(QPen(c, 3));
    p.setBrush(c);
    p.drawEllipse(at, 6, 4.5);
    p.drawLine(at + QPointF(5, 0), at + QPointF(5, -20));
    p.drawLine(at + QPointF(5, -20), at + QPointF(12, -14));
}

// Expects a fresh painter already scaled to the grid. Some branches move or turn the painter and
// none restores it, so a second icon needs a new painter. Names must match exactly, case included;
// an unknown one falls through to the last branch.
void draw(QPainter& p, const QString& n)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(52, 101, 164), green(78, 154, 6), red(204, 0, 0), orange(245, 121, 0), grey(85, 87, 83);
    if (n == QLatin1String("book") || n == QLatin1String("header")) {
        p.setPen(QPen(QColor(92, 53, 102), 2));
        p.setBrush(QColor(117, 80, 123));
        p.drawRoundedRect(QRectF(12, 6, 40, 52), 3, 3);
        p.setBrush(QColor(250, 246, 230));
        p.drawRect(QRectF(16, 10, 34, 44));
        p.setPen(QPen(QColor(160, 160, 160), 2));
        for (int y = 18; y <= 42; y += 8)
            p.drawLine(22, y, 44, y);
        // The same book with an orange ribbon over its top edge; it must come after the page,
        // which would otherwise cover it.
        if (n == QLatin1String("header")) {
            p.setPen(QPen(orange, 3));
            p.drawLine(40, 6, 40, 24);
        }
    } else if (n == QLatin1String("cdprogram")) {
        disc(p, grey, QColor(190, 210, 230));
        p.setPen(QPen(blue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(36, 36, 22, 16));
        p.drawLine(42, 56, 52, 56);
    } else if (n == QLatin1String("cdmusic")) {
        disc(p, grey, QColor(200, 225, 190));
        note(p, QPointF(44, 50), green.darker(130));
    } else if (n == QLatin1String("cdvideo")) {
        disc(p, grey, QColor(235, 210, 190));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(50, 50, 50));
        p.drawRect(QRectF(34, 38, 26, 18));
        p.setBrush(Qt::white);
        for (int x = 36; x < 58; x += 6)
            p.drawRect(QRectF(x, 40, 3, 3));
    } else if (n == QLatin1String("vinyl")) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(25, 25, 25));
        p.drawEllipse(QPointF(32, 32), 29, 29);
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::NoBrush);
        // Rings at radius 12, 16, 20 and 24, between the red centre (9) and the edge (29).
        for (int r = 12; r < 28; r += 4)
            p.drawEllipse(QPointF(32, 32), r, r);
        p.setBrush(red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(32, 32), 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 32), 2, 2);
    } else if (n == QLatin1String("vhs")) {
        cassette(p, QColor(45, 45, 45), true);
    } else if (n == QLatin1String("tape")) {
        cassette(p, orange, false);
    } else if (n == QLatin1String("dvd")) {
        disc(p, grey, QColor(210, 200, 235), QStringLiteral("DVD"));
    } else if (n == QLatin1String("sheet")) {
        p.setPen(QPen(grey, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 6, 48, 52));
        // Five lines, at y 18, 22, 26, 30 and 34.
        for (int y = 18; y <= 34; y += 4)
            p.drawLine(12, y, 52, y);
        note(p, QPointF(24, 34), Qt::black);
        note(p, QPointF(40, 30), Qt::black);
    } else if (n == QLatin1String("search")) {
        // The handle goes first, so that the lens ring painted afterwards covers its rounded inner
        // end.
        p.setPen(QPen(grey, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(40, 40, 56, 56);
        p.setPen(QPen(blue, 5));
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(QPointF(26, 26), 17, 17);
    } else if (n == QLatin1String("new")) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(26, 8, 12, 48), 3, 3);
        p.drawRoundedRect(QRectF(8, 26, 48, 12), 3, 3);
    } else if (n == QLatin1String("edit")) {
        // With the origin in the middle, the pencil is drawn upright and turned as a whole. Its
        // tip at (0, 26) lands at about (13.6, 50.4), the lower left.
        p.translate(32, 32);
        p.rotate(45);
        p.setPen(QPen(QColor(120, 80, 0), 2));
        p.setBrush(QColor(252, 175, 62));
        p.drawRect(QRectF(-6, -26, 12, 40));
        p.setBrush(QColor(233, 185, 110));
        QPainterPath tip;
        tip.moveTo(-6, 14);
        tip.lineTo(6, 14);
        tip.lineTo(0, 26);
        tip.closeSubpath();
        p.drawPath(tip);
    } else if (n == QLatin1String("delete")) {
        p.setPen(QPen(red, 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(14, 14, 50, 50);
        p.drawLine(50, 14, 14, 50);
    } else if (n == QLatin1String("lend") || n == QLatin1String("takeback")) {
        // One drawing serves both names: "lend" has the box at x 6 to 28 and an arrow pointing
        // right to 56, "takeback" has the box at 34 to 56 and an arrow pointing left to 8.
        const bool out = n == QLatin1String("lend");
        p.setPen(QPen(grey, 2));
        p.setBrush(QColor(117, 80, 123));
        p.drawRect(QRectF(out ? 6 : 34, 14, 22, 36));
        p.setPen(QPen(out ? orange : green, 6, Qt::SolidLine, Qt::RoundCap));
        const double y = 32;
        p.drawLine(QPointF(out ? 32 : 8, y), QPointF(out ? 56 : 30, y));
        p.drawLine(QPointF(out ? 56 : 8, y), QPointF(out ? 46 : 18, y - 10));
        p.drawLine(QPointF(out ? 56 : 8, y), QPointF(out ? 46 : 18, y + 10));
    } else if (n == QLatin1String("print")) {
        p.setPen(QPen(grey, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18, 6, 28, 20));
        p.setBrush(QColor(186, 189, 182));
        // Painted between the two sheets: it hides the lower edge of the back one and lies under
        // the front one.
        p.drawRoundedRect(QRectF(6, 22, 52, 24), 4, 4);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(16, 38, 32, 20));
    } else if (n == QLatin1String("fontup") || n == QLatin1String("fontdown")) {
        QFont f = p.font();
        f.setPixelSize(40);
        f.setBold(true);
        p.setFont(f);
        p.setPen(blue);
        p.drawText(QRectF(0, 8, 44, 50), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(QPen(n == QLatin1String("fontup") ? green : red, 6));
        p.drawLine(42, 20, 60, 20);
        // The upright crosses the bar at its middle, x 51 of 42 to 60, and makes the minus a plus.
        if (n == QLatin1String("fontup"))
            p.drawLine(51, 11, 51, 29);
    } else if (n == QLatin1String("settings")) {
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.translate(32, 32);
        // The turns add up: eight steps of 45 degrees close the circle. The teeth begin 15 units
        // from the centre, so the wheel of radius 20, drawn afterwards, hides their inner ends.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-5, -29, 10, 14));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 20, 20);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 8, 8);
    } else if (n == QLatin1String("help")) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(QPointF(32, 32), 28, 28);
        QFont f = p.font();
        f.setPixelSize(40);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
    } else if (n == QLatin1String("home")) {
        p.setPen(QPen(QColor(120, 40, 20), 2));
        p.setBrush(red);
        QPainterPath roof;
        roof.moveTo(4, 30);
        roof.lineTo(32, 6);
        roof.lineTo(60, 30);
        roof.closeSubpath();
        p.drawPath(roof);
        p.setBrush(QColor(252, 233, 79));
        p.drawRect(QRectF(12, 30, 40, 28));
        p.setBrush(QColor(143, 89, 2));
        p.drawRect(QRectF(26, 40, 12, 18));
    } else if (n == QLatin1String("programs")) {
        p.setPen(Qt::NoPen);
        const QColor cs[] = {blue, green, orange, red};
        // The remainder gives the column and the whole division the row: i = 2 is the lower left
        // square, at (6, 34).
        for (int i = 0; i < 4; ++i) {
            p.setBrush(cs[i]);
            p.drawRoundedRect(QRectF(6 + (i % 2) * 28, 6 + (i / 2) * 28, 24, 24), 4, 4);
        }
    } else if (n == QLatin1String("exit")) {
        p.setPen(QPen(QColor(143, 89, 2), 2));
        p.setBrush(QColor(193, 125, 17));
        p.drawRect(QRectF(10, 6, 30, 52));
        p.setPen(QPen(red, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(30, 32, 58, 32);
        p.drawLine(58, 32, 48, 22);
        p.drawLine(58, 32, 48, 42);
    } else if (n == QLatin1String("attach")) {
        p.setPen(QPen(grey, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(20, 6, 22, 52), 11, 11);
        p.drawRoundedRect(QRectF(27, 16, 8, 34), 4, 4);
    } else if (n == QLatin1String("label")) {
        p.setPen(QPen(QColor(143, 89, 2), 2));
        p.setBrush(QColor(252, 233, 79));
        QPainterPath tag;
        tag.moveTo(6, 18);
        tag.lineTo(42, 18);
        tag.lineTo(58, 32);
        tag.lineTo(42, 46);
        tag.lineTo(6, 46);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(46, 32), 4, 4);
    } else if (n == QLatin1String("list") || n == QLatin1String("export") || n == QLatin1String("input")) {
        p.setPen(QPen(grey, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 4, 44, 56));
        // "list" and "input" look alike; only "export" differs, by its green lines.
        p.setPen(QPen(n == QLatin1String("export") ? green : blue, 4));
        for (int y = 16; y <= 48; y += 10)
            p.drawLine(18, y, 46, y);
    } else {
        // A plain grey square for an unknown name, so a mistyped one shows up as a picture and not
        // as an error.
        p.setPen(QPen(grey, 2));
        p.setBrush(QColor(211, 215, 207));
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
    }
}

// The picture drawn `side` device pixels wide: the drawing is scaled, never the pixels,
// so that it stays sharp at every size.
QPixmap render(const QString& name, int side)
{
    QPixmap pm(side, side);
    // A new pixmap's content is undefined; without this the area around the drawing could show
    // garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The divisor must be a floating-point number: 16 / 64.0 is 0.25, whereas whole division would
    // give 0 for sizes below 64.
    p.scale(side / 64.0, side / 64.0);
    draw(p, name);
    return pm;
}

} // namespace

} // namespace tekavo::Icons

namespace tekavo {

QPixmap DrawnPixmap(QSize size, const std::function<void(QPainter&)>& paint)
{
    // As many pixels as the screen shows for `size` (twice as many at 200 %).
    const qreal dpr = qGuiApp ? std::max<qreal>(1.0, qGuiApp->devicePixelRatio()) : 1.0;
    // The product is rounded to whole pixels: 24 at a ratio of 1.5 gives 36.
    QPixmap pm(size * dpr);
    // Set before the painter starts, so that it works in logical units and `paint` need not know
    // the ratio.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p);
    return pm;
}

} // namespace tekavo

namespace tekavo::Icons {

QPixmap pixmap(const QString& name, int size)
{
    return DrawnPixmap(QSize(size, size), [&](QPainter& p) {
        // Comes on top of the pixel ratio: size 32 at 200 % scales by 0.5 here and by 2 in the
        // painter, so the grid fills 64 device pixels.
        p.scale(size / 64.0, size / 64.0);
        draw(p, name);
    });
}

// Needs the running GUI application, as pixmaps do, and belongs to the GUI thread, since the cache
// has no lock. Unknown names are cached too.
QIcon icon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return *it;
    // The sizes of menus, tool bars, tabs and buttons, also at 150 % and 200 %: the icon
    // picks the one that fits the device pixels.
    QIcon ic;
    // A 20 pixel icon finds its exact picture at 200 % in the 40, a 16 pixel one at 150 % in the
    // 24.
    for (int s : {16, 20, 24, 32, 40, 48, 64, 96, 128})
        ic.addPixmap(render(name, s));
    cache.insert(name, ic);
    return ic;
}

QString typeIconName(int type)
{
    // The position is the type number, so the order is fixed: 0 is "search", 1 "book", 9 "sheet".
    // A new name goes at the end, and the bound below must grow with it.
    static const char* const names[] = {"search", "book", "cdprogram", "cdmusic", "cdvideo",
                                        "vinyl",  "vhs",  "tape",      "dvd",     "sheet"};
    // The range is tested before the table is read; -1 or 10 gives "book".
    return type >= 0 && type <= 9 ? QString::fromLatin1(names[type]) : QStringLiteral("book");
}

} // namespace tekavo::Icons
