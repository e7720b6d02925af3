#pragma once

#include "editors/gui/itemeditor.h"

namespace tekavo {

// The nine item editors. Each EditItem runs its editor for a new item (the flag) or
// for the current row of the item table cursor, and returns the saved item's key or -1.

class Tfrm_Szerk_Program : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_Program(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(2, c, parent)
    {
    }
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_CDZene : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_CDZene(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(3, c, parent)
    {
    }
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_CDVideo : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_CDVideo(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(4, c, parent)
    {
    }
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_Bakelit : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_Bakelit(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(5, c, parent)
    {
    }
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_VHS : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_VHS(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(6, c, parent) {}
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_Hang : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_Hang(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(7, c, parent) {}
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_DVD : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_DVD(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(8, c, parent) {}
    static int EditItem(const EditorContext& c, bool isNew);
};

class Tfrm_Szerk_Kotta : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_Kotta(const EditorContext& c, QWidget* parent = nullptr) : ItemEditor(9, c, parent) {}
    static int EditItem(const EditorContext& c, bool isNew);
};

// The editor of an item type (1..9), created for one edit.
ItemEditor* CreateItemEditor(int type, const EditorContext& c, QWidget* parent = nullptr);
// Runs the item type's editor: the saved item's key, or -1.
int EditItem(int type, bool isNew, const EditorContext& c);

} // namespace tekavo
