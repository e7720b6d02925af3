/*
 * Shows the files attached to one item, with a grid, a path line and a picture preview, and lets
 * the user attach, remove and open them. The cursor of m_attachments ties it together: a row
 * change in the grid moves it, afterScroll shows the record it stands on, and the commands act on
 * that record. After a change to the table the model is reloaded, then syncGrid selects the
 * cursor's row, then afterScroll refreshes the rest. Pictures are decoded on a worker thread, one
 * at a time, and m_previewPath holds the one wanted last.
 */
#include "itemextras/gui/tfrm_megj.h"

#include "itemextras/core/attachments.h"
#include "store/queryhelpers.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/tfrm_inpstr.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tekavo {

namespace {
// Pictures are fitted into this fixed box in pixels, not into the pane, so resizing the window
// needs no new decoding.
constexpr int PreviewWidth = 240;
constexpr int PreviewHeight = 320;

// The path line: it holds the whole path but shows, when the window is narrower, its start
// and end with "…" between, so that a long path never widens the window.
class PathLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // The width asked for depends on the font alone, about 20 average characters, and not on the
    // text; the height is still QLabel's own.
    QSize sizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * 20, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
    }

protected:
    // Just the drawing is shortened. text() keeps the whole path, which afterScroll reads back for
    // the tool tip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
        style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};
} // namespace

bool IsPicture(const QString& path)
{
    if (path.isEmpty())
        return false;
    // canRead checks whether a decoder accepts the file without decoding the picture, so a picture
    // that is damaged further in can still pass; showPreview handles a failed read. A missing file
    // gives false.
    QImageReader r(path);
    r.setDecideFormatFromContent(true);
    return r.canRead();
}

// ---------------------------------------------------------------- model

AttachmentModel::AttachmentModel(Table& tbl, QObject* parent) : QAbstractTableModel(parent), m_tbl(tbl)
{
    reload();
}

void AttachmentModel::reload()
{
    beginResetModel();
    // The count is a snapshot, so the view sees a steady number of rows between resets. Whatever
    // adds or removes records has to call reload() afterwards.
    m_rows = m_tbl.isOpen() ? m_tbl.recordCount() : 0;
    endResetModel();
}

int AttachmentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int AttachmentModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AttachmentModel::data(const QModelIndex& index, int role) const
{
    // The table is checked as well as the row, because it can be closed while m_rows still holds
    // the old count.
    if (!index.isValid() || index.row() >= m_rows || !m_tbl.isOpen())
        return {};
    if (role == Qt::BackgroundRole)
        return index.column() == 0 ? QVariant(HighlightColor()) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const QString field = index.column() == 0 ? QStringLiteral("doknev_rovid") : QStringLiteral("datum");
    // A table without the field gives a negative index, and the cell stays empty.
    const int col = m_tbl.fieldIndex(field);
    // Views call data() while they paint, so a store error is caught here and shown as an empty
    // cell.
    try {
        return col < 0 ? QVariant() : QVariant(m_tbl.displayTextAt(index.row(), col));
    } catch (const StoreError&) {
        return {}; // a vanished row is noticed by the next command
    }
}

QVariant AttachmentModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Rövid név") : QStringLiteral("Dátum");
    return {};
}

// ---------------------------------------------------------------- window

Tfrm_Megj::Tfrm_Megj(Store& store, int itemKey, QWidget* parent)
    : QDialog(parent), m_store(store), m_key(itemKey), m_attachments(&store)
{
    setObjectName(QStringLiteral("frm_Megj"));
    setWindowTitle(QStringLiteral("Képek, egyebek"));
    setSizeGripEnabled(true);
    ApplyWindowFont(this);
    resize(591, 489);

    // Adding the action to the dialog as well ties its shortcut to the window, whichever control
    // has the focus.
    auto makeAction = [this](const char* name, const QString& caption, const QIcon& icon,
                             const QKeySequence& key) {
        auto* a = new QAction(icon, caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    aUj = makeAction("aUj", QStringLiteral("Új dokumentum"), Icons::icon(QStringLiteral("attach")),
                     QKeySequence(Qt::Key_Insert));
    aTorol = makeAction("aTorol", QStringLiteral("Töröl"), Icons::icon(QStringLiteral("delete")),
                        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    aMegnyit =
        makeAction("aMegnyit", QStringLiteral("Megnyit"), style()->standardIcon(QStyle::SP_DialogOpenButton),
                   QKeySequence(Qt::CTRL | Qt::Key_O));
    aBezar = makeAction("aBezar", QStringLiteral("Bezár"), Icons::icon(QStringLiteral("exit")),
                        QKeySequence(Qt::Key_Escape));
    connectCommand(aUj, this, [this] { aUjExecute(); });
    connectCommand(aTorol, this, [this] { aTorolExecute(); });
    connectCommand(aMegnyit, this, [this] { aMegnyitExecute(); });
    connect(aBezar, &QAction::triggered, this, &QDialog::reject);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(20, 20));
    bar->addAction(aUj);
    bar->addAction(aTorol);
    bar->addSeparator();
    bar->addAction(aMegnyit);
    bar->addSeparator();
    bar->addAction(aBezar);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    QFont header(QStringLiteral("Arial"));
    header.setStyleHint(QFont::SansSerif);
    header.setPixelSize(15);
    header.setBold(true);
    titleLabel->setFont(header);
    titleLabel->setContentsMargins(8, 6, 8, 6);
    titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setAccessibleName(QStringLiteral("Csatolt fájlok"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With Tab navigation left on, the grid would keep the focus and step from cell to cell.
    grid->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setFixedWidth(12);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setWordWrap(false);
    // The context menu is built from the grid's own actions, in the order they are added below,
    // separators included.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(aUj);
    grid->addAction(aTorol);
    auto* sep = new QAction(this);
    sep->setSeparator(true);
    grid->addAction(sep);
    grid->addAction(aMegnyit);
    auto* sep2 = new QAction(this);
    sep2->setSeparator(true);
    grid->addAction(sep2);
    grid->addAction(aBezar);
    // The splitter can resize the grid while the window keeps its size, so resizeEvent alone would
    // miss it.
    grid->installEventFilter(this);

    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setMinimumWidth(120);
    Preview->setFrameShape(QFrame::StyledPanel);
    Preview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(grid);
    split->addWidget(Preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    split->setSizes({350, 220});

    pathLabel = new PathLabel(this);
    pathLabel->setObjectName(QStringLiteral("DBText1"));
    QPalette linkColour = pathLabel->palette();
    linkColour.setColor(QPalette::WindowText, Qt::blue);
    pathLabel->setPalette(linkColour);
    QFont underlined;
    underlined.setUnderline(true);
    pathLabel->setFont(underlined);
    pathLabel->setCursor(Qt::PointingHandCursor);
    pathLabel->setContentsMargins(8, 4, 8, 4);
    pathLabel->setTextFormat(Qt::PlainText);
    // QLabel has no clicked signal; eventFilter turns a left click on the path into the open
    // command.
    pathLabel->installEventFilter(this);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    auto* panel0 = new QLabel(statusBar);
    // afterScroll and statusText find this label by its object name, so the name must stay the
    // same in all three places.
    panel0->setObjectName(QStringLiteral("Panel0"));
    panel0->setMinimumWidth(80);
    panel0->setAlignment(Qt::AlignCenter);
    statusBar->addWidget(panel0);
    statusBar->addWidget(new QLabel(statusBar), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(titleLabel);
    layout->addWidget(split, 1);
    layout->addWidget(pathLabel);
    layout->addWidget(statusBar);

    m_model = new AttachmentModel(m_attachments, this);
    grid->setModel(m_model);
    // setModel gives the grid a new selection model, so the connection has to come after it.
    connectCommand(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   QStringLiteral("DBGrid1RowChange"), [this](const QModelIndex& cur) {
                       // While syncGrid sets the row, the table already stands on the right record
                       // and must not be moved again.
                       if (m_syncing || !cur.isValid() || !m_attachments.isOpen())
                           return;
                       // Grid rows count from 0 and records from 1, so row 0 is record 1; syncGrid
                       // converts the other way.
                       m_attachments.moveTo(cur.row() + 1);
                       afterScroll();
                   });
}

void Tfrm_Megj::load()
{
    attachments::openFor(m_attachments, m_key);
    // The model counts the records of the open table, so this comes after openFor and before
    // syncGrid, which needs the rows to exist.
    m_model->reload();
    Query tmp(&m_store);
    titleLabel->setText(
        QueryStr(tmp, QStringLiteral("SELECT cim FROM konyv WHERE az = %1;").arg(m_key), QString()));
    syncGrid();
    // Called directly, because the row change handler does nothing while syncGrid sets the row.
    afterScroll();
}

Tfrm_Megj::~Tfrm_Megj()
{
    // A load is still running, or its finished handler has not run yet. The handler is
    // disconnected first so that it cannot reach a window being destroyed, and wait() blocks until
    // decoding ends, because a running QThread must not be deleted. With the handler gone, its
    // deleteLater() will not come, so the thread is deleted here.
    if (m_loading) {
        m_loading->disconnect(this);
        m_loading->wait();
        delete m_loading;
    }
    m_attachments.close();
}

QString Tfrm_Megj::statusText() const
{
    auto* p = statusBar->findChild<QLabel*>(QStringLiteral("Panel0"));
    return p ? p->text() : QString();
}

void Tfrm_Megj::afterScroll()
{
    if (auto* p = statusBar->findChild<QLabel*>(QStringLiteral("Panel0")))
        p->setText(m_attachments.isOpen() ? RecordPosText(m_attachments) : QString());
    QString path;
    // If the value cannot be read, the path stays empty, which clears the path line, the tool tip
    // and the preview.
    try {
        if (m_attachments.isOpen() && !m_attachments.isEmpty())
            path = m_attachments.value(QStringLiteral("doknev")).toString();
    } catch (const StoreError&) {
    }
    pathLabel->setText(QDir::toNativeSeparators(path));
    pathLabel->setToolTip(path.isEmpty() ? QString() : QStringLiteral("Megnyitás: ") + pathLabel->text());
    showPreview(path);
}

void Tfrm_Megj::syncGrid()
{
    // Setting the current index emits currentRowChanged; the flag keeps that handler from moving
    // the table and refreshing everything a second time.
    m_syncing = true;
    if (m_attachments.isOpen() && !m_attachments.isEmpty()) {
        // Record 3 is row 2. With an empty table the selection is left alone.
        const QModelIndex idx = m_model->index(m_attachments.recNo() - 1, 0);
        grid->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        grid->scrollTo(idx);
    }
    m_syncing = false;
}

void Tfrm_Megj::showPreview(const QString& path)
{
    // Noted before the check for a running load. If A is loading and the user moves to B and then
    // to C, the end of A finds C here and starts it, and B is not decoded at all.
    m_previewPath = path;
    if (m_loading)
        return; // the running load looks at m_previewPath when it ends
    if (!IsPicture(path)) {
        m_previewImage = QImage();
        // The pixmap is cleared before the text is set, since a QLabel holds one or the other and
        // each setter drops what was there.
        Preview->setPixmap(QPixmap());
        Preview->setText(path.isEmpty() ? QString() : QStringLiteral("Nincs előnézet"));
        return;
    }
    Preview->setText(QStringLiteral("Betöltés…"));
    // Shared by the worker and the finished handler, so the image outlives whichever lets go
    // first. The handler reads it after the thread has ended, so no lock is needed. It is a QImage
    // because a QPixmap belongs to the window's thread.
    auto result = std::make_shared<QImage>();
    const QSize box(PreviewWidth, PreviewHeight);
    // Large pictures are decoded off the window's thread, already scaled down.
    m_loading = QThread::create([path, box, result] {
        QImageReader r(path);
        r.setAutoTransform(true);
        // The size before any rotation. It may be invalid for formats that do not tell it in
        // advance; the picture is then read in full and reduced below.
        const QSize full = r.size();
        // Scaling goes down, not up: 1200 x 800 becomes 240 x 160, while 100 x 80 stays as it is.
        if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
            r.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
        *result = r.read();
        // Rotation by setAutoTransform comes after the scaling and can break the limit again: 3000
        // x 4000 is read as 240 x 320, turned to 320 x 240, and reduced here to 240 x 180.
        if (!result->isNull() && (result->width() > box.width() || result->height() > box.height()))
            *result = result->scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    connectCommand(m_loading, &QThread::finished, this, QStringLiteral("PreviewLoaded"),
                   [this, path, result] {
                       m_loading->deleteLater();
                       // Cleared before showPreview is called again, which would otherwise return
                       // at its check for a running load.
                       m_loading = nullptr;
                       // Another path was asked for meanwhile, so this result is dropped and the
                       // load starts over with the latest one.
                       if (m_previewPath != path) {
                           showPreview(m_previewPath);
                           return;
                       }
                       m_previewImage = *result;
                       // IsPicture accepted the file, but reading it failed.
                       if (result->isNull()) {
                           Preview->setPixmap(QPixmap());
                           Preview->setText(QStringLiteral("Nincs előnézet"));
                       } else {
                           Preview->setPixmap(QPixmap::fromImage(*result));
                       }
                   });
    // Started after the handler is connected, so that even a very short load cannot end unnoticed.
    m_loading->start();
}

void Tfrm_Megj::aUjExecute()
{
    // The dialog opens where the current attachment lies, else in the pictures folder.
    QString folder;
    if (m_attachments.isOpen() && !m_attachments.isEmpty())
        folder =
            QFileInfo(QDir::fromNativeSeparators(m_attachments.value(QStringLiteral("doknev")).toString()))
                .absolutePath();
    // The attachment's folder may be gone, for example with a removed drive; the pictures folder
    // is tried next, then the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString file = OpenFileDialog(this, QStringLiteral("Dokumentum csatolás"), folder,
                                        QStringLiteral("JPEG képek (*.jpg *.jpeg);;Minden file (*)"));
    if (file.isEmpty())
        return;
    // The path is stored with the platform's own separators; aMegnyitExecute converts it back
    // before using the file.
    const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // Refused before anything is asked or stored: a cut path would name another file.
    if (const QString why = attachments::PathProblem(m_store, path); !why.isEmpty()) {
        ShowError(why, this);
        return;
    }
    // The file name is offered as the description. Cancelling the question ends the command with
    // nothing stored.
    QString description = QFileInfo(file).fileName();
    if (!InputText(QStringLiteral("Rövid leírás"), QStringLiteral("Add meg a rövid leírást"), description,
                   this))
        return;
    const auto r = attachments::add(m_attachments, m_key, path, description, QDate::currentDate());
    m_model->reload();
    if (r == attachments::AddResult::AlreadyAttached) {
        // Moves the table to the record that already has this path, so the syncGrid below selects
        // it in the grid.
        m_attachments.locate(QStringLiteral("doknev"), path);
        ShowInfo(QStringLiteral("Ez a fájl már csatolva van ehhez a tételhez:\r\n") + path, this);
    }
    syncGrid();
    afterScroll();
}

void Tfrm_Megj::aTorolExecute()
{
    if (!m_attachments.isOpen() || m_attachments.isEmpty())
        return;
    // Read before the question, since the removal names the record by item key and path, not by
    // the cursor's position.
    const QString path = m_attachments.value(QStringLiteral("doknev")).toString();
    if (path.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("Valóban töröljem a sort?"), QStringLiteral("Megerősítés"), this))
        return;
    const bool removed = attachments::remove(m_store, m_key, path);
    // The removal went through the store and not through this table, so the table is refreshed
    // before the model counts its records.
    m_attachments.refresh();
    m_model->reload();
    syncGrid();
    afterScroll();
    // Told last, when the window already shows the list without the row.
    if (!removed)
        ShowInfo(QStringLiteral("Ezt a sort közben egy másik program már törölte."), this);
}

void Tfrm_Megj::aMegnyitExecute()
{
    const QString path = m_attachments.isOpen() && !m_attachments.isEmpty()
                             ? m_attachments.value(QStringLiteral("doknev")).toString()
                             : QString();
    if (path.isEmpty())
        return;
    const QString local = QDir::fromNativeSeparators(path);
    // Checked here so that a missing file gets a message with its stored path instead of going to
    // ShellOpen.
    if (!QFileInfo::exists(local)) {
        ShowError(QStringLiteral("A csatolt fájl nem található:\r\n") + path, this);
        return;
    }
    ShellOpen(local);
}

void Tfrm_Megj::updateColumnWidths()
{
    // For a grid 350 wide, w is 306 and the columns get 205 and 101, about two thirds and one
    // third.
    const int w = grid->width() - 44;
    grid->setColumnWidth(0, int(std::lround(w * 0.67)));
    grid->setColumnWidth(1, int(std::lround(w * 0.33)));
}

bool Tfrm_Megj::eventFilter(QObject* o, QEvent* e)
{
    if (o == grid && e->type() == QEvent::Resize)
        updateColumnWidths();
    if (o == pathLabel && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // This click does not come through connectCommand like the other commands, so it is
        // wrapped in RunGuarded here. Returning true ends the event; the resize above goes on to
        // the base class.
        RunGuarded([this] { aMegnyitExecute(); });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Tfrm_Megj::showEvent(QShowEvent* e)
{
    RestoreWindowBounds(this, objectName());
    QDialog::showEvent(e);
    updateColumnWidths();
}

void Tfrm_Megj::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    updateColumnWidths();
}

void Tfrm_Megj::done(int r)
{
    SaveWindowBounds(this, objectName());
    QDialog::done(r);
}

void ShowAttachments(Store& store, int itemKey, QWidget* owner)
{
    // The window lives inside the guarded call: an error in load() leaves before exec(), and on
    // the way out the destructor waits for a decoding still running.
    RunGuarded([&] {
        Tfrm_Megj w(store, itemKey, owner);
        w.load();
        w.exec();
    });
}

} // namespace tekavo
