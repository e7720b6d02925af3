#pragma once

#include "masterdata/core/lookuprows.h"

#include <QDialog>
#include <QHash>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTableView;
class QToolBar;

namespace tekavo {

class Store;
class LookupModel;

// The lookup browser and picker: one lookup table's rows of one scope, by name, narrowed by
// the search box; rows are added, renamed and deleted here, and one is accepted.
class Tfrm_Torzsadat : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Torzsadat(Store& store, QWidget* parent = nullptr);
    ~Tfrm_Torzsadat() override;

    // Steps 2 to 5 of opening: table, scope, caption, the query opened on the initial key's row.
    void setUp(int initialKey, const QString& table, const QString& caption, const QString& scopeColumn,
               int scopeValue);
    // The current row's key (an empty key reads as 0) and its name as shown.
    int currentKey() const;
    QString currentName() const;

    QAction* action(const QString& name) const { return m_actions.value(name); }
    LookupRows& rows() { return m_rows; }
    QString caption() const { return m_caption; }

    QLineEdit* searchEdit = nullptr;
    QTableView* grid = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* captionLabel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void createActions();
    // A command's name for the error handler: the window's name, a full stop, the command's.
    QString commandName(const char* name) const;
    void aUjExecute();
    void aSzerkesztExecute();
    void aTorolExecute();
    void aKeresExecute();
    void aElfogadExecute();
    void aBezarExecute();
    void Edit1Change(const QString& text);
    void reopen(const QVariant& key);
    void afterRowEditor(int key, qint64 stampBefore);
    void QryAfterScroll();
    void syncGrid();
    void fitColumn();

    Store& m_store;
    LookupRows m_rows;
    LookupModel* m_model = nullptr;
    QString m_caption;
    QHash<QString, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_gridMenu = nullptr;
    QLabel* m_statusPanels[2] = {};
    bool m_syncing = false;
    bool m_keepCaret = false; // the grid handed a typed character to the search box
    bool m_placed = false;
};

} // namespace tekavo
