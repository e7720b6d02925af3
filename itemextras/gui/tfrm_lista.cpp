/*
 * Lets the user pick one line from a gathered two-column list and hands back its key.
 * ShowContentList fills the dialog, runs it modally and reads the key of the selected row once it
 * is accepted. The model leaves the gathered lines where they are and sorts by rebuilding m_order,
 * a list of line indexes, so a row number means nothing without it. A sort resets the model, so
 * the window notes the current line beforehand and selects it again afterwards.
 */
#include "itemextras/gui/tfrm_lista.h"

#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/slots.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QAction>

#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace tekavo {

// ---------------------------------------------------------------- model

void ContentListModel::setLines(std::vector<contentlist::Line> lines)
{
    beginResetModel();
    // The lines go in first, since sortedOrder reads them; the column chosen earlier stays in
    // force for the new lines.
    m_lines = std::move(lines);
    m_order = contentlist::sortedOrder(m_lines, m_column);
    endResetModel();
}

void ContentListModel::sortBy(int column)
{
    // A column other than 0 or 1 leaves the order and m_column untouched.
    if (column < 0 || column > 1)
        return;
    // The reset makes the view drop its current index and selection, so the caller has to put them
    // back.
    beginResetModel();
    m_column = column;
    m_order = contentlist::sortedOrder(m_lines, m_column);
    endResetModel();
}

int ContentListModel::lineAt(int row) const
{
    return row >= 0 && row < int(m_order.size()) ? m_order[size_t(row)] : -1;
}

int ContentListModel::rowOfLine(int line) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), line);
    return it == m_order.end() ? 0 : int(it - m_order.begin());
}

int ContentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ContentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ContentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_order.size()))
        return {};
    const contentlist::Line& l = m_lines[size_t(m_order[size_t(index.row())])];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? l.line : l.title;
    // The key is the same in both columns, so callers may ask through either cell of the row.
    if (role == Qt::UserRole)
        return l.az;
    return {};
}

QVariant ContentListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Lista") : QStringLiteral("Cím");
    return {};
}

// ---------------------------------------------------------------- window

Tfrm_Lista::Tfrm_Lista(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Lista"));
    setWindowTitle(QStringLiteral("Lista"));
    setSizeGripEnabled(true);
    ApplyWindowFont(this);
    resize(601, 448);

    aUgrik = new QAction(Icons::icon(QStringLiteral("search")), QStringLiteral("Erre ugrunk"), this);
    aUgrik->setObjectName(QStringLiteral("aUgrik"));
    // Return and the keypad's Enter are separate keys in Qt, so both are listed.
    aUgrik->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    aBezar = new QAction(Icons::icon(QStringLiteral("exit")), QStringLiteral("Bezár"), this);
    aBezar->setObjectName(QStringLiteral("aBezar"));
    aBezar->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {aUgrik, aBezar}) {
        a->setToolTip(a->text());
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connectCommand(aUgrik, this, [this] { aUgrikExecute(); });
    connect(aBezar, &QAction::triggered, this, &QDialog::reject);

    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addAction(aUgrik);
    bar->addAction(aBezar);

    model = new ContentListModel(this);
    listView = new QTreeView(this);
    listView->setObjectName(QStringLiteral("ListView1"));
    listView->setAccessibleName(QStringLiteral("Lista"));
    listView->setRootIsDecorated(false);
    listView->setItemsExpandable(false);
    listView->setUniformRowHeights(true); // 100,000 rows stay quick
    listView->setAllColumnsShowFocus(true);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setModel(model);
    listView->header()->setStretchLastSection(true);
    listView->header()->setSectionsClickable(true);
    listView->header()->setSortIndicatorShown(true);
    // The arrow matches the model's initial m_column of 0. The view's own sorting stays off; a
    // click reaches sortBy through ListView1ColumnClick.
    listView->header()->setSortIndicator(0, Qt::AscendingOrder);
    // Widths come after setModel, because the header has no sections to size before it.
    listView->setColumnWidth(0, 300);
    listView->setColumnWidth(1, 250);
    connectCommand(listView->header(), &QHeaderView::sectionClicked, this,
                   QStringLiteral("ListView1ColumnClick"),
                   [this](int column) { ListView1ColumnClick(column); });
    connectCommand(listView, &QAbstractItemView::doubleClicked, this, QStringLiteral("ListView1DblClick"),
                   [this] { aUgrikExecute(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(listView, 1);
}

void Tfrm_Lista::load(Store& store, const PagedSelect& view, const QVariantMap& params)
{
    // gather runs before the model is touched, so an error it throws leaves the old lines in
    // place.
    model->setLines(contentlist::gather(store, view, params));
    if (model->rowCount() > 0)
        listView->setCurrentIndex(model->index(0, 0));
}

int Tfrm_Lista::selectedKey() const
{
    const QModelIndexList rows = listView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return model->data(rows.first(), Qt::UserRole).toInt();
}

void Tfrm_Lista::ListView1ColumnClick(int column)
{
    // Sorting is always ascending: a second click on the same title changes nothing.
    // The selected line stays selected.
    const QModelIndex cur = listView->currentIndex();
    const int line = cur.isValid() ? model->lineAt(cur.row()) : -1;
    model->sortBy(column);
    // The header flips its arrow by itself on a repeated click; this sets it back to match the
    // ascending order.
    listView->header()->setSortIndicator(column, Qt::AscendingOrder);
    const int row = line >= 0 ? model->rowOfLine(line) : 0;
    if (model->rowCount() > 0) {
        listView->setCurrentIndex(model->index(row, 0));
        listView->scrollTo(model->index(row, 0));
    }
}

void Tfrm_Lista::aUgrikExecute()
{
    // Key 0 counts as a choice. With no row selected, or a negative key, the window stays open.
    if (selectedKey() >= 0)
        accept();
}

void Tfrm_Lista::showEvent(QShowEvent* e)
{
    RestoreWindowBounds(this, objectName());
    QDialog::showEvent(e);
}

void Tfrm_Lista::done(int r)
{
    // accept() and reject() both end in done(), so the bounds are saved on either way out.
    SaveWindowBounds(this, objectName());
    QDialog::done(r);
}

int ShowContentList(Store& store, const PagedSelect& view, const QVariantMap& params, QWidget* owner)
{
    Tfrm_Lista w(owner);
    try {
        // Loaded before exec(), so a store error returns without the window having been shown.
        w.load(store, view, params);
    } catch (const StoreError& e) {
        ReportAppError(e.message());
        return -1;
    }
    // Recorded with the lines the window holds, in its order, one "line|title|key" a line
    // (gathered only for tests: a long list is not copied for nothing); the choice is a row.
    QStringList rows;
    for (int r = 0; TestSeam::scripted(TestSeam::Kind::Pick) && r < w.model->rowCount(); ++r)
        rows << w.model->data(w.model->index(r, 0), Qt::DisplayRole).toString() + QLatin1Char('|') +
                    w.model->data(w.model->index(r, 1), Qt::DisplayRole).toString() + QLatin1Char('|') +
                    QString::number(w.model->data(w.model->index(r, 0), Qt::UserRole).toInt());
    if (const auto a = TestSeam::ask(TestSeam::Kind::Pick, {w.windowTitle(), rows.join(u'\n')})) {
        if (a->choice < 0 || a->choice >= w.model->rowCount())
            return -1;
        return w.model->data(w.model->index(a->choice, 0), Qt::UserRole).toInt();
    }
    // The window is hidden by now but still holds its selection, so the key can be read after
    // exec().
    return w.exec() == QDialog::Accepted ? w.selectedKey() : -1;
}

} // namespace tekavo
