/*
 * Maps an item type number to its editor window and runs one modal edit on the item table's
 * cursor. The static EditItem functions and the free one all end in ItemEditor::run, which creates
 * the editor, opens the row as new or for editing, lets the editor begin and shows it. An accepted
 * dialog returns the saved key, while any other result cancels the table edit and returns -1.
 */
#include "editors/gui/tfrm_szerk.h"

#include "editors/gui/tfrm_szerk_konyv.h"
#include "store/dataset.h"
#include "store/storeerror.h"
#include "ui/testseam.h"

#include <memory>

namespace tekavo {

ItemEditor* CreateItemEditor(int type, const EditorContext& c, QWidget* parent)
{
    switch (type) {
    case 1:
        return new Tfrm_Szerk_Konyv(c, parent);
    case 2:
        return new Tfrm_Szerk_Program(c, parent);
    case 3:
        return new Tfrm_Szerk_CDZene(c, parent);
    case 4:
        return new Tfrm_Szerk_CDVideo(c, parent);
    case 5:
        return new Tfrm_Szerk_Bakelit(c, parent);
    case 6:
        return new Tfrm_Szerk_VHS(c, parent);
    case 7:
        return new Tfrm_Szerk_Hang(c, parent);
    case 8:
        return new Tfrm_Szerk_DVD(c, parent);
    case 9:
        return new Tfrm_Szerk_Kotta(c, parent);
    default:
        // Reached for a number outside 1..9, such as 0 or 10, before any window is created.
        throw StoreError(QStringLiteral("Ismeretlen tételtípus: %1").arg(type));
    }
}

int ItemEditor::run(int type, bool isNew, const EditorContext& c)
{
    // The editor is created before the row is opened, so an unknown type throws while the table is
    // still untouched. The unique_ptr deletes the window on return although it has a parent, so
    // editors don't pile up under the owner.
    std::unique_ptr<ItemEditor> editor(CreateItemEditor(type, c, c.owner));
    Table& tbl = *c.tbl;
    if (isNew)
        c.prepareNewItem(type);
    else
        tbl.edit();
    // From here on every way out leaves the row as it was.
    auto giveBack = [&] {
        // cancelNewItem may be unset, and it runs before the table's own cancel. An existing row
        // needs the table's cancel alone.
        if (isNew && c.cancelNewItem)
            c.cancelNewItem();
        tbl.cancel();
    };
    try {
        editor->begin(isNew);
    } catch (...) {
        // A failing begin means the dialog is never shown, so the opened row is given back here
        // and the same exception goes on to the caller.
        giveBack();
        throw;
    }
    if (TestSeam::exec(*editor) == QDialog::Accepted)
        return editor->savedKey();
    giveBack();
    return -1;
}

int EditItem(int type, bool isNew, const EditorContext& c)
{
    return ItemEditor::run(type, isNew, c);
}

// The number must match this class's case in CreateItemEditor, and the same holds for the eight
// functions below.
int Tfrm_Szerk_Konyv::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(1, isNew, c);
}
int Tfrm_Szerk_Program::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(2, isNew, c);
}
int Tfrm_Szerk_CDZene::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(3, isNew, c);
}
int Tfrm_Szerk_CDVideo::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(4, isNew, c);
}
int Tfrm_Szerk_Bakelit::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(5, isNew, c);
}
int Tfrm_Szerk_VHS::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(6, isNew, c);
}
int Tfrm_Szerk_Hang::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(7, isNew, c);
}
int Tfrm_Szerk_DVD::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(8, isNew, c);
}
int Tfrm_Szerk_Kotta::EditItem(const EditorContext& c, bool isNew)
{
    return ItemEditor::run(9, isNew, c);
}

} // namespace tekavo
