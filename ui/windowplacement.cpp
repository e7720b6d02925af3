#include "ui/windowplacement.h"

#include "base/basicservices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QPalette>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <QWindow>

namespace tekavo {

QColor HighlightColor()
{
    return QColor::fromRgb(HighlightColorRgb);
}

void InitWorkArea()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        WorkArea = s->availableGeometry();
}

namespace {

// The frame the window manager has put around a window on screen; none when the window is
// not on screen or has no frame (no window manager, as under a bare X server). Asked of the
// native window: the widget's own copy of the frame is not renewed when the window manager
// frames a window that has not moved since.
bool shownFrame(const QWidget* w, QMargins& frame)
{
    if (!w->isVisible() || !w->isWindow() || !w->windowHandle())
        return false;
    frame = w->windowHandle()->frameMargins();
    // While the window manager is still framing the window, Qt may report as its frame the
    // difference between the window and a frame of another size (sides below zero, or as
    // wide as the window): that is no frame yet.
    constexpr int Widest = 100;
    for (int side : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (side < 0 || side > Widest)
            return false;
    return !frame.isNull();
}

QMargins g_lastFrame; // the last frame seen in this run
bool g_frameSeen = false;

void noteFrame(const QWidget* w)
{
    QMargins frame;
    if (shownFrame(w, frame)) {
        g_lastFrame = frame;
        g_frameSeen = true;
    }
}

// The frame a window is about to get. Until the window manager has framed it, nobody knows;
// the windows of one program get the same frame, so the last one seen, or that of a window
// on screen, stands for it.
QMargins expectedFrame(const QWidget* w)
{
    QMargins frame;
    if (shownFrame(w, frame))
        return frame;
    if (g_frameSeen)
        return g_lastFrame;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows)
        if (other != w && !(other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip) &&
            shownFrame(other, frame))
            return frame;
    return {};
}

// Once the window manager has framed a window that was placed by its inner corner, the
// frame's corner is checked, and put right when the expected frame was not the real one.
// A window that is to fill a rectangle frame and all gets its inner size fitted as well.
class FrameCorner : public QObject
{
public:
    static constexpr QLatin1String Name{"tekavoFrameCorner"};
    FrameCorner(QWidget* w, const QPoint& corner, const QSize& outer)
        : QObject(w), m_corner(corner), m_outer(outer)
    {
        setObjectName(Name);
        w->installEventFilter(this);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w != parent())
            return false;
        if (e->type() == QEvent::Hide) {
            done(w);
            return false;
        }
        QMargins frame;
        if (w->windowHandle() && w->windowHandle()->isExposed() && shownFrame(w, frame)) {
            noteFrame(w);
            const QSize size = m_outer.isValid() ? m_outer.shrunkBy(frame) : w->size();
            if (WindowCorner(w) != m_corner || size != w->size())
                w->setGeometry(QRect(m_corner + QPoint(frame.left(), frame.top()), size));
            done(w);
        }
        return false;
    }

private:
    void done(QWidget* w)
    {
        w->removeEventFilter(this);
        deleteLater();
    }
    QPoint m_corner;
    QSize m_outer;
};

// Puts the outer corner of the window (frame included) at corner, its inner area the given
// size; with outer, the window with its frame fills that size instead.
void placeWindow(QWidget* w, const QPoint& corner, const QSize& size, const QSize& outer = QSize())
{
    QMargins shown;
    if (!shownFrame(w, shown) || outer.isValid()) {
        delete w->findChild<QObject*>(FrameCorner::Name, Qt::FindDirectChildrenOnly);
        new FrameCorner(w, corner, outer);
    }
    if (!w->testAttribute(Qt::WA_WState_Created)) {
        // Before the native window exists Qt asks the window manager to put the frame's
        // corner there.
        w->resize(size);
        w->move(corner);
        return;
    }
    // Afterwards only the inner area can be placed, and a window that places itself as it is
    // shown has no frame yet: its inner corner goes where the frame it will get puts it.
    const QMargins frame = expectedFrame(w);
    w->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size));
}

} // namespace

QPoint WindowCorner(const QWidget* w)
{
    QMargins frame;
    if (shownFrame(w, frame))
        return w->geometry().topLeft() - QPoint(frame.left(), frame.top());
    return w->pos();
}

void FillWorkArea(QWidget* w)
{
    placeWindow(w, WorkArea.topLeft(), WorkArea.marginsRemoved(expectedFrame(w)).size(), WorkArea.size());
}

void RestoreWindowPos(QWidget* w, const QString& section)
{
    int left = 10, top = 10;
    RestorePos(section, left, top);
    placeWindow(w, QPoint(left, top), w->size());
}

// "Left" and "Top" are the outer corner of the window, frame included (WindowCorner);
// "Width" and "Height" its inner size (width(), height()). Saving and restoring the same
// pair leaves a window where it was, however thick the window manager's frame.
void RestoreWindowBounds(QWidget* w, const QString& section)
{
    int left = 10, top = 10, height = w->height(), width = w->width();
    RestoreBounds(section, left, top, height, width);
    placeWindow(w, QPoint(left, top), QSize(width, height));
}

void SaveWindowPos(const QWidget* w, const QString& section)
{
    noteFrame(w);
    const QPoint corner = WindowCorner(w);
    SavePos(section, corner.x(), corner.y());
}

void SaveWindowBounds(const QWidget* w, const QString& section)
{
    noteFrame(w);
    const QPoint corner = WindowCorner(w);
    SaveBounds(section, corner.x(), corner.y(), w->height(), w->width());
}

namespace {
const char* ColorsProperty = "tekavoColumnColors";

void setColors(QTableView* grid, const QList<QColor>& colors)
{
    QVariantList v;
    for (const QColor& c : colors)
        v << c;
    grid->setProperty(ColorsProperty, v);
    grid->viewport()->update();
}
} // namespace

QColor ColumnColor(const QTableView* grid, int column)
{
    const QVariantList v = grid->property(ColorsProperty).toList();
    if (column >= 0 && column < v.size())
        return v.at(column).value<QColor>();
    return grid->palette().color(QPalette::Base);
}

void HighlightColumn(QTableView* grid, int column)
{
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    QList<QColor> colors(n, grid->palette().color(QPalette::Base));
    if (column >= 0 && column < n)
        colors[column] = HighlightColor();
    setColors(grid, colors);
}

void HighlightFieldColumn(QTableView* grid, const QString& fieldName)
{
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    QList<QColor> colors(n, grid->palette().color(QPalette::Base));
    for (int c = 0; c < n; ++c)
        if (grid->model()->headerData(c, Qt::Horizontal, FieldNameRole).toString() == fieldName)
            colors[c] = HighlightColor();
    setColors(grid, colors);
}

} // namespace tekavo
