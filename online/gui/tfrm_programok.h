#pragma once

#include "online/core/online.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTableView;

namespace tekavo {

class Store;

// The grid's rows: name, short description, category, free text.
class ProgramsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ProgramsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setRows(QList<ProgramRow> rows);
    const ProgramRow* row(int r) const { return r >= 0 && r < m_rows.size() ? &m_rows[r] : nullptr; }
    int indexOf(int number) const;
    void setSortColumn(int c);
    void setColumnColors(const QList<QColor>& colors) { m_colors = colors; }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<ProgramRow> m_rows;
    int m_sortColumn = 0;
    QList<QColor> m_colors;
};

// The programs list window: downloads the list when it opens, then shows it searchable
// and sortable with links to each program's home page and download.
class Tfrm_Programok : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Programok(Store& store, QWidget* parent = nullptr);
    QTableView* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    ProgramsModel* model() const { return m_model; }
    QStatusBar* statusBar() const { return m_status; }
    QAction* action(const QString& name) const;
    // Shows the list kept, downloads the new one in the background, then imports and
    // shows it; run by the window itself 100 ms after it shows.
    void refresh();
    bool refreshing() const { return m_refreshing; }
    void sortByColumn(int column);
    void reload();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refreshDone(const QString& error);
    void setRefreshing(bool on);
    void openAddress(bool download);
    void currentChanged();
    void updateWidths();
    // A command's name for the error handler: the window's name, a full stop, the command's.
    QString commandName(const QString& name) const;
    // Runs a command that is no signal's (a timer's, a download's answer) under its name.
    void run(const QString& name, const std::function<void()>& f);

    Store& m_store;
    QString m_orderField = QStringLiteral("programok_nev");
    int m_sortColumn = 0;
    bool m_shown = false;
    bool m_refreshing = false;
    QTableView* m_grid;
    ProgramsModel* m_model;
    QLineEdit* m_search;
    bool m_typedIntoSearch = false; // the grid is handing a typed character to the search box
    QLabel* m_home;
    QLabel* m_download;
    QPlainTextEdit* m_description;
    QStatusBar* m_status;
    QLabel* m_busyText;
    QProgressBar* m_busy;
    QList<QAction*> m_actions;
};

// The main window's entry: shows the programs window modally.
void ShowPrograms(Store& store, QWidget* owner);

} // namespace tekavo
