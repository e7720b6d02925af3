#pragma once

#include "editors/core/editorlayouts.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tekavo {

class DateBox;
class Store;
class Table;
struct LookupBinding;
struct ListBinding;

// What an editor needs from the main window: the catalogue, the item table cursor
// whose current row it edits, and the new-item routines.
struct EditorContext
{
    Store* store = nullptr;
    Table* tbl = nullptr;
    // Inserts a new row of the type into tbl with the new-item defaults.
    std::function<void(int type)> prepareNewItem;
    // Discards the new row and gives its inventory number back.
    std::function<void()> cancelNewItem;
    QWidget* owner = nullptr;
};

// The common item editor: edits tbl's current row in place (in insert or edit state),
// resolves every lookup text on "OK" and saves the row.
class ItemEditor : public QDialog
{
    Q_OBJECT
public:
    ItemEditor(int type, const EditorContext& context, QWidget* parent = nullptr);
    ~ItemEditor() override;

    int itemType() const { return m_layout.type; }
    const EditorLayout& layout() const { return m_layout; }
    // The control bound to an item column (memos: "tartalom", "lista"; the date box:
    // "dat_beszerzes"), or the control of a component name.
    QWidget* controlFor(const QString& column) const { return m_byColumn.value(column); }
    QWidget* control(const QString& name) const;
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QTabWidget* pages() const { return m_pages; }
    DateBox* dateBox() const { return m_date; }
    // The controls in tab order on the first tab, then "OK" and "Mégsem".
    QList<QWidget*> tabChain() const { return m_chain; }

    // Fills the drop-down lists and shows the row; called once before the window is shown.
    void begin(bool isNew);
    // The lines of a drop-down box (the text in it stays).
    void setLookupNames(const QString& comboName, const QStringList& lines);
    // Shows the row's values in every bound control.
    void loadFromRow();
    // "OK": copies the date, resolves every lookup, saves. False when it failed: the
    // error was reported and the editor stays open with its input.
    bool saveItem();
    int savedKey() const { return m_savedKey; }

    // The picker, add and clear buttons (also run by their buttons).
    void pickLookup(const QString& comboName);
    void addToList(const QString& column);
    void clearList(const QString& column);

    // Runs the editor of the type for a new item or for tbl's current row; the saved
    // item's key or -1 when cancelled. Tests drive the window through TestSeam.
    static int run(int type, bool isNew, const EditorContext& context);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    Store& store() const { return *m_ctx.store; }
    Table& tbl() const { return *m_ctx.tbl; }
    // Writes a control's value into the row (errors go to the error handler).
    void writeColumn(const QString& column, const QVariant& value);
    void refreshColumn(const QString& column);
    // Runs after the item was saved (its key known), still before the window closes:
    // for what goes with the item besides its row. Must not throw.
    virtual void itemSaved(int az) { Q_UNUSED(az) }
    // The box, drop-down box, memo or date box that had the focus last.
    QWidget* lastInput() const { return m_lastInput; }

private:
    void buildWindow();
    QWidget* buildCell(const EditorCell& cell, QList<QWidget*>& chain);
    QLineEdit* makeTextBox(const EditorCell& cell);
    QComboBox* makeCombo(const EditorCell& cell, QToolButton*& button);
    QCheckBox* makePolcon();
    QPlainTextEdit* makeMemo(const QString& column, const QString& name);
    QToolButton* makeButton(const QString& name, const QString& icon, const QString& hint);
    void watch(QWidget* w);
    void focusControl(const QString& name);
    bool handleSaveConflict();
    void postRow();
    void tellNewNumbers(const QVariant& numberBefore, const QVariant& inventoryBefore);
    int scaled(int px) const;

    EditorLayout m_layout;
    EditorContext m_ctx;
    bool m_isNew = false;
    bool m_loading = false;
    int m_savedKey = -1;
    double m_scale = 1.0;
    QHash<QString, QWidget*> m_byColumn;
    QHash<QString, QWidget*> m_byName;
    QList<QWidget*> m_chain;
    QList<QComboBox*> m_combos;
    QVariantList m_asRead; // the row as read when editing began
    QTabWidget* m_pages = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    DateBox* m_date = nullptr;
    QPointer<QWidget> m_lastInput;
};

} // namespace tekavo
