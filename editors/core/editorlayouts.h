#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace tekavo {

// One control of an editor's first tab.
struct EditorCell
{
    enum Kind
    {
        Text,   // text box bound to `column`
        Combo,  // lookup drop-down box; `name` is the box, the binding table gives the rest
        List,   // list field: text box `name` bound to `column` with its add and clear buttons
        Date,   // the purchase-date box
        Polcon, // the "Polcon" check box
        Isbn    // the book editor's ISBN lookup button
    };
    Kind kind;
    QString label;
    QString column;
    QString name;
    int width;
    bool capitals = false;
};

// The fixed parts of one editor window and its first tab, row by row.
struct EditorLayout
{
    int type = 0;
    QString windowName; // frm_Szerk_Konyv: also the settings section of its position
    QString caption;
    QString secondTab;
    QSize clientSize; // the window's size at the smallest font
    QList<QList<EditorCell>> rows;
    EditorCell polcon{EditorCell::Polcon, QStringLiteral("Polcon"), QStringLiteral("polcon"),
                      QStringLiteral("DBCheckBox1"), 100};
    bool polconInFirstRow = false; // otherwise at the top right
    bool polconEditable = false;
    bool buttonsInTabOrder = false;
    QString lastInTabOrder;      // a box that comes after all others in tab order
    bool listOnTartalom = false; // the "Lista" tab edits tartalom too
};

// The layout of the item type's editor (1..9).
const EditorLayout& editorLayout(int type);

} // namespace tekavo
