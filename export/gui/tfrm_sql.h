/*
 * Declares the SQL console window, which keeps a query, a table and the editor's file details
 * between commands. Each command is a public method, so it can be called directly as well as
 * through its action. Execute builds a window and runs it through exec(), which returns once
 * closeEvent has ended the loop.
 */
#pragma once

#include "export/core/sqlscript.h"
#include "store/dataset.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QEventLoop;
class QProgressBar;
class QTabWidget;
class QTableView;
class QsciScintilla;

namespace tekavo {

class DatasetModel;
class Store;

// The free SQL console: SQL text typed, loaded or saved, run against the catalogue.
class Tfrm_SQL : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfrm_SQL(Store& store, QWidget* parent = nullptr);
    ~Tfrm_SQL() override;

    // Shows the console modally for the store's connection.
    static void Execute(Store& store, QWidget* parent = nullptr);
    // Shows the window and returns when it is closed.
    void exec();

    // Looks up by object name, such as "aFuttat"; an unknown name gives null.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QsciScintilla* editor() const { return m_editor; }
    QTableView* grid() const { return m_grid; }
    QTabWidget* tabs() const { return m_tabs; }
    QProgressBar* progress() const { return m_progress; }
    Query& query() { return m_query; }
    Table& table() { return m_table; }
    QString fileName() const { return m_fileName; }
    SqlFileEncoding fileEncoding() const { return m_fileEncoding; }

    void aFuttatExecute();
    void aUjExecute();
    void aMegnyitExecute();
    void aMentExecute();
    void aExportExecute();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* addAction(const char* name, const char* caption, const char* hint, const char* shortcut,
                       const char* icon, void (Tfrm_SQL::*slot)());
    void showResult(Dataset* data, Table* editable);
    QString sqlFolder() const;
    void runScript(const QString& text);

    // Held by reference, so the store must outlive the window.
    Store& m_store;
    Query m_query;
    Table m_table;
    QHash<QString, QAction*> m_actions;
    QsciScintilla* m_editor = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_grid = nullptr;
    DatasetModel* m_model = nullptr;
    QProgressBar* m_progress = nullptr;
    QString m_fileName;
    // Used for the first save of a text that was not loaded from a file; opening or saving
    // replaces it.
    SqlFileEncoding m_fileEncoding = SqlFileEncoding::Cp1250;
    // Not owned: points to a local of exec() and is null outside it.
    QEventLoop* m_loop = nullptr;
    // Set at the first showing, so that position and font are applied once.
    bool m_placed = false;
};

} // namespace tekavo
