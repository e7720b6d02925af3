/*
 * Runs SQL from a code editor against the store and shows the result on a second tab. A run first
 * drops the former result, then goes one of three ways by the opening word: TABLE opens a table,
 * SELECT opens a query and enables the export, and other text is run as a script, statement by
 * statement. The grid's model works on m_query or m_table, so it is detached before either is
 * closed. exec() holds the caller in a nested event loop that closeEvent ends. Opening and saving
 * share the remembered file name and encoding.
 */
#include "export/gui/tfrm_sql.h"

#include "base/basicservices.h"
#include "export/core/sqlscript.h"
#include "export/core/textfile.h"
#include "export/gui/datasetmodel.h"
#include "export/gui/tfrm_hatarolt.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tekavo {

namespace {

// Tab indents the SQL text as in any code editor; Ctrl+Tab and Ctrl+Shift+Tab take the
// focus on to the next or back to the previous control, so that the keyboard never stays
// caught in the editor.
class SqlEditor : public QsciScintilla
{
public:
    using QsciScintilla::QsciScintilla;

protected:
    // Filters out the two focus keys and leaves every other key, plain Tab included, to the
    // editor. The backward test must come first: Ctrl+Shift+Tab can arrive as Key_Backtab or as
    // Key_Tab with Shift, and the second form would also match the forward test below.
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (ctrl && (e->key() == Qt::Key_Backtab ||
                     (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))) {
            // The QWidget version is named outright so that an override in the editor class cannot
            // keep the focus here.
            QWidget::focusNextPrevChild(false);
            return;
        }
        if (ctrl && e->key() == Qt::Key_Tab) {
            QWidget::focusNextPrevChild(true);
            return;
        }
        QsciScintilla::keyPressEvent(e);
    }
};
const char* const Section = "Tfrm_SQL";
}

// Builds one command of the window and files it in m_actions under its object name, where the rest
// of the class looks it up. The shortcut may be an empty string but not a null pointer, as its
// first character is read.
QAction* Tfrm_SQL::addAction(const char* name, const char* caption, const char* hint, const char* shortcut,
                             const char* icon, void (Tfrm_SQL::*slot)())
{
    auto* a = new QAction(Icons::icon(QString::fromLatin1(icon)), QString::fromUtf8(caption), this);
    const QString n = QString::fromLatin1(name);
    a->setObjectName(n);
    a->setStatusTip(QString::fromUtf8(hint));
    a->setToolTip(QString::fromUtf8(hint));
    if (*shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // The shortcut works wherever the focus is in this window. For that the action must belong to
    // the window itself, hence the call below; it needs the QWidget:: prefix because this class's
    // own addAction hides the inherited ones.
    a->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(a);
    m_actions.insert(n, a);
    connectCommand(a, this, [this, slot] { (this->*slot)(); });
    return a;
}

// The actions are made first because the menus, the toolbar and the editor's context menu share
// the same objects: disabling one of them greys it in each place at once.
Tfrm_SQL::Tfrm_SQL(Store& store, QWidget* parent)
    : QMainWindow(parent), m_store(store), m_query(&store), m_table(&store)
{
    setWindowTitle(QStringLiteral("SQL lekérdezés"));
    // Execute keeps the window on the stack, so Qt must not delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 520);

    QAction* uj = addAction("aUj", "Új SQL file", "Új SQL", "Ctrl+N", "new", &Tfrm_SQL::aUjExecute);
    QAction* megnyit =
        addAction("aMegnyit", "Megnyit", "SQL megnyitása", "Ctrl+O", "list", &Tfrm_SQL::aMegnyitExecute);
    QAction* ment = addAction("aMent", "Mentés", "SQL mentése", "Ctrl+S", "edit", &Tfrm_SQL::aMentExecute);
    QAction* exp = addAction("aExport", "Export", "Export", "Ctrl+E", "export", &Tfrm_SQL::aExportExecute);
    QAction* futtat =
        addAction("aFuttat", "Futtat", "SQL lekérdezés", "F5", "search", &Tfrm_SQL::aFuttatExecute);
    // Made by hand because addAction takes a member returning void, while close() returns bool. It
    // gets no shortcut.
    auto* bezar = new QAction(Icons::icon(QStringLiteral("exit")), QStringLiteral("Bezár"), this);
    bezar->setObjectName(QStringLiteral("aBezar"));
    bezar->setStatusTip(QStringLiteral("Bezár"));
    m_actions.insert(QStringLiteral("aBezar"), bezar);
    connectCommand(bezar, this, [this] { close(); });
    // Stays disabled until a SELECT has been opened; aFuttatExecute and closeEvent switch it from
    // then on.
    exp->setEnabled(false);

    QMenu* file = menuBar()->addMenu(QStringLiteral("Fájl"));
    file->addActions({uj, megnyit, ment});
    file->addSeparator();
    file->addAction(exp);
    file->addSeparator();
    file->addAction(bezar);
    menuBar()->addMenu(QStringLiteral("SQL"))->addAction(futtat);

    QToolBar* tb = addToolBar(QStringLiteral("SQL"));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setMovable(false);
    tb->addActions({uj, megnyit, ment});
    tb->addSeparator();
    tb->addAction(exp);
    tb->addSeparator();
    tb->addAction(futtat);
    tb->addSeparator();
    tb->addAction(bezar);

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(central);
    m_editor = new SqlEditor(m_tabs);
    m_editor->setObjectName(QStringLiteral("SQLEditor"));
    // The lexer is a child of the editor and goes with it, as setLexer does not take ownership.
    auto* lexer = new QsciLexerSQL(m_editor);
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleHint(QFont::Monospace);
    lexer->setDefaultFont(mono);
    // Without a style number this sets the font of all styles, so the bold keyword font has to be
    // set after it or it would be overwritten.
    lexer->setFont(mono);
    const QColor green(0, 128, 0), blue(0, 0, 255), red(255, 0, 0);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword})
        lexer->setColor(green, style);
    lexer->setColor(blue, QsciLexerSQL::Number);
    lexer->setColor(red, QsciLexerSQL::SingleQuotedString);
    lexer->setColor(red, QsciLexerSQL::DoubleQuotedString);
    QFont bold = mono;
    bold.setBold(true);
    lexer->setFont(bold, QsciLexerSQL::Keyword);
    m_editor->setLexer(lexer);
    m_editor->setUtf8(true);
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginsFont(mono);
    // The width is measured from the sample text: room for line numbers of up to four digits.
    m_editor->setMarginWidth(0, QStringLiteral("0000"));
    m_editor->setMarginLineNumbers(0, true);
    m_editor->setCaretLineVisible(true);
    m_editor->setCaretLineBackgroundColor(QColor(225, 240, 255));
    m_editor->setSelectionBackgroundColor(QColor(0xC0, 0xC0, 0xC0));
    // With this policy Qt builds the context menu from the actions added to the editor below, in
    // that order.
    m_editor->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* sep = new QAction(m_editor);
    sep->setSeparator(true);
    m_editor->addActions({futtat, sep, uj, megnyit, ment});
    m_tabs->addTab(m_editor, QStringLiteral("SQL"));

    m_grid = new QTableView(m_tabs);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new DatasetModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_tabs->addTab(m_grid, QStringLiteral("Eredmény"));
    lay->addWidget(m_tabs, 1);
    m_progress = new QProgressBar(central);
    m_progress->setTextVisible(false);
    m_progress->hide();
    lay->addWidget(m_progress);
    setCentralWidget(central);
    statusBar();
}

// The datasets are members and are destroyed before the QMainWindow base deletes its child
// widgets. The model lives among those children, so it has to let go of its dataset here, before
// the datasets close.
Tfrm_SQL::~Tfrm_SQL()
{
    m_model->setDataset(nullptr);
    m_query.close();
    m_table.close();
}

void Tfrm_SQL::Execute(Store& store, QWidget* parent)
{
    Tfrm_SQL w(store, parent);
    w.exec();
}

// QMainWindow has no exec of its own, so a local event loop stands in for it. m_loop points to
// that loop only while it runs; closeEvent uses the pointer to end it.
void Tfrm_SQL::exec()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void Tfrm_SQL::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Position and font are applied at the first showing only; a later show must not move a window
    // that the user has placed.
    if (m_placed)
        return;
    m_placed = true;
    RestoreWindowPos(this, QString::fromLatin1(Section));
    ApplyWindowFont(this);
    m_editor->setFocus();
}

// Stores the position, then empties the grid before closing the query it may be reading. With the
// query closed there is nothing to export, so that action goes off too. The editor's text stays.
void Tfrm_SQL::closeEvent(QCloseEvent* e)
{
    SaveWindowPos(this, QString::fromLatin1(Section));
    m_model->setDataset(nullptr);
    m_query.close();
    m_actions.value(QStringLiteral("aExport"))->setEnabled(false);
    QMainWindow::closeEvent(e);
    // Null when the window was opened with show() and not exec(); then no loop is waiting.
    if (m_loop)
        m_loop->quit();
}

// Puts a dataset into the grid and brings its tab forward. A SELECT passes null for editable, a
// TABLE run passes the table in both places. The widths are set after the model has its dataset,
// since the column count comes from there.
void Tfrm_SQL::showResult(Dataset* data, Table* editable)
{
    m_model->setDataset(data, editable);
    m_tabs->setCurrentWidget(m_grid);
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, 64);
}

// Clears the old result before anything else, so an empty text, an error or a script leaves an
// empty grid and a disabled export, not rows of an earlier run.
void Tfrm_SQL::aFuttatExecute()
{
    m_model->setDataset(nullptr);
    m_query.close();
    m_table.close();
    m_actions.value(QStringLiteral("aExport"))->setEnabled(false);
    m_query.setSql(QStringList());

    // The selection's own text: the editor's "has a selection" flag is brought up to
    // date only when it next paints, so it may still be set after typing over a selection.
    const QString selected = m_editor->selectedText();
    // With a selection only the selected part runs, otherwise the whole text.
    const QString sql = selected.isEmpty() ? m_editor->text() : selected;
    const QString trimmed = sql.trimmed();
    if (trimmed.isEmpty()) {
        ShowInfo(QStringLiteral("Nincs futtatandó SQL utasítás."), this);
        return;
    }
    // The upper-case copy serves only to recognise the first word; what is run keeps its own case,
    // so quoted values are not altered.
    const QString upper = trimmed.toUpper();
    if (upper.startsWith(QLatin1String("TABLE"))) {
        const QString first = trimmed.section(QLatin1Char('\n'), 0, 0);
        // The table name is the part between the first and second colon of the first line: "table:
        // Cikk" gives "Cikk". Further lines are ignored.
        const QString name = first.section(QLatin1Char(':'), 1, 1).trimmed();
        m_table.setTableName(name);
        m_table.open(); // a missing table goes to the error handling
        showResult(&m_table, &m_table);
        return;
    }
    if (upper.startsWith(QLatin1String("SELECT"))) {
        m_query.setSql(sql);
        try {
            m_query.open();
        } catch (const StoreError& e) {
            // The export is still disabled from the start of the run, so closing the query is all
            // the tidying needed before the message.
            m_query.close();
            ShowError(QStringLiteral("SQL hiba:\n") + e.message(), this);
            return;
        }
        showResult(&m_query, nullptr);
        m_actions.value(QStringLiteral("aExport"))->setEnabled(true);
        return;
    }
    // Whatever begins with another word comes here, including a SELECT that has a comment in front
    // of it.
    runScript(trimmed);
}

// Runs the statements in order and stops at the first that fails. Both ways out after the loop has
// begun call endUserSql with the state noted beforehand, so a transaction already open before the
// script can be told from one the script began.
void Tfrm_SQL::runScript(const QString& text)
{
    const QStringList statements = ScriptStatements(text);
    if (statements.isEmpty()) {
        ShowInfo(QStringLiteral("Nincs futtatandó SQL utasítás: az utasítás végét „;” jelzi."), this);
        return;
    }
    // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so the
    // maximum is kept at 1 or more.
    m_progress->setMaximum(std::max(1, int(statements.size())));
    m_progress->setValue(0);
    m_progress->show();
    // A transaction that the script begins it must end: one left open would keep the
    // catalogue locked for every other program, so it is rolled back and reported.
    const bool wasInTransaction = m_store.inTransaction();
    for (int i = 0; i < statements.size(); ++i) {
        // Lets the window repaint and the bar move between statements. User input is held back,
        // because a key or click handled here could start a second run inside this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_query.setSql(statements.at(i));
        try {
            m_store.exec(statements.at(i));
        } catch (const StoreError& e) {
            QString message = QStringLiteral("SQL hiba:\n") + e.message();
            // Called before the message is shown, so the transaction is not held open while the
            // user reads. A non-empty answer is added to the error text.
            if (const QString rolledBack = m_store.endUserSql(wasInTransaction); !rolledBack.isEmpty())
                message += QLatin1Char('\n') + rolledBack;
            ShowError(message, this);
            return; // the bar stays where the script stopped
        }
        m_progress->setValue(i + 1);
    }
    // A script can succeed in each statement and still leave its transaction open; that counts as
    // an error and replaces the success message.
    if (const QString rolledBack = m_store.endUserSql(wasInTransaction); !rolledBack.isEmpty()) {
        ShowError(QStringLiteral("SQL hiba:\n") + rolledBack, this);
        return;
    }
    ShowInfo(QStringLiteral("SQL futtatás kész."), this);
    m_progress->hide();
}

QString Tfrm_SQL::sqlFolder() const
{
    return FolderBesideProgram(QStringLiteral("SQL"));
}

void Tfrm_SQL::aUjExecute()
{
    m_editor->clear();
}

// Name, text and encoding change only after the file has been read; an empty path means the dialog
// was cancelled and leaves all three alone.
void Tfrm_SQL::aMegnyitExecute()
{
    const QString path = OpenFileDialog(this, QStringLiteral("SQL megnyitás"), sqlFolder(),
                                        QStringLiteral("SQL állományok (*.sql)"));
    if (path.isEmpty())
        return;
    const SqlFile file = ReadSqlFile(path);
    m_editor->setText(file.text);
    m_fileName = path;
    m_fileEncoding = file.encoding;
}

void Tfrm_SQL::aMentExecute()
{
    QDir().mkpath(sqlFolder()); // the save dialog starts in the SQL folder
    // Only the bare file name is carried over, not its folder: a file opened elsewhere as
    // lista.sql is proposed as lista.sql in the SQL folder. Without a name the proposal ends in a
    // separator, which gives the folder alone.
    const QString proposed = m_fileName.isEmpty()
                                 ? sqlFolder() + QDir::separator()
                                 : QDir(sqlFolder()).filePath(QFileInfo(m_fileName).fileName());
    const QString path = SaveFileDialog(this, QStringLiteral("SQL mentése"), proposed,
                                        QStringLiteral("SQL file-ok (*.sql)"), QStringLiteral("sql"));
    if (path.isEmpty())
        return;
    // Passes the encoding the file was read with and keeps the one returned, so the next save
    // starts from what was really written.
    m_fileEncoding = WriteSqlFile(path, m_editor->text(), m_fileEncoding);
    m_fileName = path;
}

// Hands over the open query itself, not a copy of its rows. The empty name leaves the proposal to
// the export window.
void Tfrm_SQL::aExportExecute()
{
    if (!m_query.isOpen())
        return;
    Tfrm_Hatarolt::Execute(m_query, QString(), this);
}

} // namespace tekavo
