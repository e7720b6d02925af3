// The main window's actions, menus, tool bars and pop-up menus.
#include "app/gui/tfrm_main.h"

#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/errorhandler.h"
#include "catalogue/core/views.h"
#include "online/core/download.h"
#include "online/gui/tfrm_programok.h"
#include "reports/gui/printlists.h"
#include "reports/gui/tfrm_idoszak.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"
#include "reports/layouts/periodreports.h"
#include "store/helpers.h"
#include "ui/icons.h"
#include "ui/shell.h"
#include "ui/slots.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace tekavo {

namespace {
// One row of the action table. The texts are UTF-8 literals: category, caption and hint may hold
// accented letters and are read with fromUtf8, while name, shortcut and icon are read with
// fromLatin1 and must stay plain ASCII.
struct ActionDef
{
    // Serves as the action's object name and as its key in m_actions; the menus, tool bars and
    // connections all find the action by this exact spelling.
    const char* name;
    // Kept on the action as the dynamic property "category"; the menus are not built from it but
    // from the name lists in createMenusAndToolBars.
    const char* category;
    const char* caption;
    const char* hint; // empty: the caption
    // Text form of a QKeySequence; empty leaves the action without a key.
    const char* shortcut;
    const char* icon;
};

// In the order of the action list.
const ActionDef Actions[] = {
    {"aUj", "Rekordok", "Új sor", "", "Ins", "new"},
    {"aSzerkeszt", "Rekordok", "Szerkeszt", "", "F2", "edit"},
    {"aTorol", "Rekordok", "Sor törlése", "", "Ctrl+Del", "delete"},
    {"aKilep", "Rekordok", "Kilépés a programból", "", "", "exit"},
    {"aSugo", "Súgó", "Súgó", "", "F1", "help"},
    {"aHonlap", "Súgó", "Quvadi honlapja", "", "", "home"},
    {"aLevel", "Súgó", "Levélküldés Quvadinak", "", "", "list"},
    {"aUjdonsag", "Súgó", "Quvadi további programjai", "", "", "programs"},
    {"aNevjegy", "Súgó", "Névjegy", "", "Alt+F1", "help"},
    {"aSQL", "Rendszer", "Szabad lekérdezés (SQL)", "", "", "list"},
    {"aKarbantart", "Rendszer", "Adatbázis karbantartás", "", "", "settings"},
    {"aAdatMent", "Rendszer", "Adatbázis biztonsági mentése", "", "", "export"},
    {"aKolcsonad", "Kölcsön", "Kölcsönad", "", "F5", "lend"},
    {"aVisszavesz", "Kölcsön", "Visszavesz", "", "F6", "takeback"},
    {"aNyomtat", "Nyomtatások", "Nyomtat", "Egyszerű lista nyomtatás", "Ctrl+P", "print"},
    {"aReszletes", "Nyomtatások", "Részletes lista nyomtatás", "", "", "print"},
    {"aAktualis", "Nyomtatások", "Aktuális tétel adatlapja", "", "", "print"},
    {"aKonyvek", "Ablak", "Könyvek", "", "Ctrl+F1", "book"},
    {"aCDProgi", "Ablak", "CD-Programok", "", "Ctrl+F2", "cdprogram"},
    {"aCDZene", "Ablak", "CD-Zene", "", "Ctrl+F3", "cdmusic"},
    {"aCDVideo", "Ablak", "CD-Video", "", "Ctrl+F4", "cdvideo"},
    {"aBakelit", "Ablak", "Bakelit", "", "Ctrl+F5", "vinyl"},
    {"aVHS", "Ablak", "VHS", "", "Ctrl+F6", "vhs"},
    {"aHang", "Ablak", "Hangkazetta", "", "Ctrl+F7", "tape"},
    {"aDVD", "Ablak", "DVD", "", "Ctrl+F8", "dvd"},
    {"aCsatolt", "Rekordok", "Képek", "Képek, egyebek", "F3", "attach"},
    {"aLista", "Rekordok", "Lista", "Lista összeállítás", "F4", "list"},
    {"aExcelbe", "Rekordok", "Excelbe...", "", "Ctrl+E", "export"},
    {"aBeallit", "Rendszer", "Beállítások", "", "", "settings"},
    {"aNyomCsop", "Nyomtatások", "Csoportosított lista", "", "Ctrl+Shift+P", "print"},
    {"aBetuNovel", "Nézet", "Betűméret növelése", "", "Ctrl+F10", "fontup"},
    {"aBetuCsokkent", "Nézet", "Betűméret csökkentése", "", "Shift+F10", "fontdown"},
    {"aNyomLejart", "Nyomtatások", "Kölcsönadott tételek", "", "", "print"},
    {"aBeszerzesek", "Nyomtatások", "Beszerzések időszakra", "", "", "print"},
    {"aTetelStat", "Nyomtatások", "Tételek statisztika", "", "", "print"},
    {"aKotta", "Ablak", "Kották", "", "Ctrl+F9", "sheet"},
    {"aHtml", "Rekordok", "Html export", "", "Ctrl+H", "export"},
    {"aImport", "Rekordok", "Importálás...", "Tételek felvétele határolt szövegből vagy munkafüzetből", "",
     "input"},
    {"aImportIsbn", "Rekordok", "ISBN lista...", "Könyvek felvétele ISBN számok alapján", "", "input"},
    {"aDymo", "Rekordok", "Dymo címke", "Etikett nyomtatás", "", "label"},
    {"aKereso", "Ablak", "Kereső", "", "Ctrl+F10", "search"},
};

// The view actions by item type; 0 is the search view.
const char* const ViewActions[] = {"aKereso",  "aKonyvek", "aCDProgi", "aCDZene", "aCDVideo",
                                   "aBakelit", "aVHS",     "aHang",    "aDVD",    "aKotta"};
} // namespace

// The type is the index into ViewActions, so 0 gives "aKereso" and 9 gives "aKotta"; a type
// outside 0..9 gives an empty name, which no action has.
QString Tfrm_Main::viewActionName(int type)
{
    return type >= 0 && type <= 9 ? QString::fromLatin1(ViewActions[type]) : QString();
}

// Fills m_actions from the table first and only then connects the commands, because each later
// step looks its action up by name and a name not yet inserted would come back as a null pointer.
// For the same reason this must run before createMenusAndToolBars.
void Tfrm_Main::createActions()
{
    m_viewGroup = new QActionGroup(this);
    // Exclusive: checking one view's action unchecks the one checked before, so at most one view
    // is marked at a time.
    m_viewGroup->setExclusive(true);
    for (const ActionDef& d : Actions) {
        auto* a = new QAction(Icons::icon(QString::fromLatin1(d.icon)), QString::fromUtf8(d.caption), this);
        const QString name = QString::fromLatin1(d.name);
        a->setObjectName(name);
        a->setProperty("category", QString::fromUtf8(d.category));
        const QString hint = *d.hint ? QString::fromUtf8(d.hint) : QString::fromUtf8(d.caption);
        a->setStatusTip(hint);
        a->setToolTip(hint);
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window itself makes its shortcut work without a visible menu or
        // button. "aHtml" with Ctrl+H needs this, as it is otherwise found only in the print
        // button's pop-up menu.
        addAction(a);
        m_actions.insert(name, a);
    }

    // Ctrl+F10 belongs to "Betűméret növelése"; the search view's entry only shows it.
    QAction* kereso = m_actions.value(QStringLiteral("aKereso"));
    // Two window-wide actions on the same key are ambiguous to Qt, which then triggers neither.
    // The narrower context counts only while the window itself has the focus, so the key stays
    // with the font action.
    kereso->setShortcutContext(Qt::WidgetShortcut);

    // Of the nine item types only type 1 starts visible and checked; the actions of types 2 to 9
    // are made and connected here but left hidden. The lambda takes t by value, so each action
    // keeps its own type after the loop.
    for (int t = 1; t <= 9; ++t) {
        QAction* a = m_actions.value(viewActionName(t));
        a->setCheckable(true);
        a->setActionGroup(m_viewGroup);
        a->setVisible(t == 1);
        a->setChecked(t == 1);
        connectCommand(a, this, [this, t] { viewActionExecute(t); });
    }
    // The search view joins the same group, so choosing it unchecks the item type's action. Unlike
    // types 2 to 9 it is not hidden here.
    kereso->setCheckable(true);
    kereso->setActionGroup(m_viewGroup);
    connectCommand(kereso, this, [this] { viewActionExecute(0); });

    connectCommand(m_actions.value(QStringLiteral("aKilep")), this, [this] { close(); });
    connectOtherWindows();
    connectCommand(m_actions.value(QStringLiteral("aTorol")), this, [this] { aTorolExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aKolcsonad")), this, [this] { aKolcsonadExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aVisszavesz")), this, [this] { aVisszaveszExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aUj")), this, [this] { aUjExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aSzerkeszt")), this, [this] { aSzerkesztExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aUjdonsag")), this,
                   [this] { ShowPrograms(m_store, this); });
    connectCommand(m_actions.value(QStringLiteral("aKarbantart")), this, [this] { aKarbantartExecute(); });
    connectPrintActions();
    connectExportActions();
    // The size grows while it is at most 10 and shrinks while it is above 8, so the two commands
    // move it between 8 and 11: from 10 one step gives 11, and a further step leaves 11.
    // ApplyFontSize runs even when the limit has stopped the change.
    connectCommand(m_actions.value(QStringLiteral("aBetuNovel")), this, [this] {
        if (Beall.FontSize <= 10)
            ++Beall.FontSize;
        ApplyFontSize();
    });
    connectCommand(m_actions.value(QStringLiteral("aBetuCsokkent")), this, [this] {
        if (Beall.FontSize > 8)
            --Beall.FontSize;
        ApplyFontSize();
    });
    connectCommand(m_actions.value(QStringLiteral("aSugo")), this, [this] {
        ShellOpen(webSetting("DocsUrl", WebBaseAddress()) + QStringLiteral("/prgdocs/index.php?prg=21"));
    });
    connectCommand(m_actions.value(QStringLiteral("aHonlap")), this,
                   [this] { ShellOpen(webSetting("HomeUrl", WebBaseAddress())); });
    connectCommand(m_actions.value(QStringLiteral("aLevel")), this, [this] {
        ShellOpen(QStringLiteral("mailto:") + webSetting("Mail", QStringLiteral("info@tovzerodida.hu")) +
                  QStringLiteral("?subject=Tov Tekavo program"));
    });
}

// The printed lists: each borrows the shown view (or runs its own query) for the time
// its preview is open.
void Tfrm_Main::connectPrintActions()
{
    // Ties a named action to a print command through connectCommand, as createActions does for the
    // others; the name must be one from the Actions table.
    auto on = [this](const char* name, std::function<void()> run) {
        connectCommand(m_actions.value(QString::fromLatin1(name)), this, std::move(run));
    };
    on("aNyomtat", [this] {
        const int type = currentType();
        QTableView* g = currentGrid();
        // Without a current grid there are neither columns nor a width to print from, so the
        // command ends quietly.
        if (!g)
            return;
        // Prints the dataset on show with the grid's own columns and width, so the list follows
        // what the user sees. The search view takes its title from its tab caption, the item types
        // from printTitle.
        reports::PrintGrid(shownDataset(), reports::columnsOfGrid(g), g->width(),
                           type == 0 ? views::tabCaption(0) : views::printTitle(type), this);
    });
    // The detailed list and the single item's sheet below make the same call on m_itemQuery and
    // differ only in the flag before the owner. Type 0, the search view, is left out, so both
    // commands do nothing there.
    on("aReszletes", [this] {
        if (const int type = currentType(); type > 0)
            reports::PrintDetailed(m_itemQuery, type, statusText(2), false, this);
    });
    on("aAktualis", [this] {
        if (const int type = currentType(); type > 0)
            reports::PrintDetailed(m_itemQuery, type, statusText(2), true, this);
    });
    on("aNyomCsop", [this] {
        const int type = currentType();
        if (type <= 0)
            return;
        // The item last opened in an editor: its director preselects the VHS director picker.
        const int director = m_itemTable.isOpen() && !m_itemTable.isEmpty() &&
                                     !m_itemTable.value(QStringLiteral("kiado")).isNull()
                                 ? m_itemTable.value(QStringLiteral("kiado")).toInt()
                                 : -1;
        reports::PrintGrouped(m_store, type, director, this);
    });
    on("aNyomLejart", [this] { reports::PrintLent(m_store, this); });
    on("aTetelStat", [this] { reports::PrintStatistics(m_store, this); });
    on("aBeszerzesek", [this] {
        const QDate today = reports::Tfrm_Idoszak::today();
        // The period offered starts 30 days before today: on 31 March it runs from 1 March to 31
        // March. The report is printed only when the dialog's Execute returns true.
        QDate from = today.addDays(-30), to = today;
        if (reports::Tfrm_Idoszak::Execute(from, to, QString(), this))
            reports::PrintAcquisitions(m_store, from, to, this);
    });
}

// Hangs the actions made by createActions into the menu bar, the two tool bars and the two pop-up
// menus. The same QAction object sits in several places, so its enabled, checked and visible state
// changes everywhere at once. The grids must already be in m_grids, since the last loop gives the
// pop-up menu only to those it finds there.
void Tfrm_Main::createMenusAndToolBars()
{
    // Fills a menu or a tool bar from a list of action names, in the order given. An entry
    // beginning with '-' becomes a separator; QWidget has no addSeparator of its own, hence the
    // casts to the two kinds of widget that do. Names must match the Actions table, because an
    // unknown one gives a null action instead of an entry.
    auto add = [this](QWidget* w, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (*n == '-') {
                if (auto* m = qobject_cast<QMenu*>(w))
                    m->addSeparator();
                else if (auto* t = qobject_cast<QToolBar*>(w))
                    t->addSeparator();
            } else {
                w->addAction(m_actions.value(QString::fromLatin1(n)));
            }
        }
    };
    QMenuBar* mb = menuBar();
    add(mb->addMenu(QStringLiteral("Rekordok")),
        {"aUj", "aSzerkeszt", "aTorol", "-", "aCsatolt", "aLista", "-", "aNyomtat", "aExcelbe", "aImport",
         "aImportIsbn", "-", "aKilep"});
    add(mb->addMenu(QStringLiteral("Kölcsön")), {"aKolcsonad", "aVisszavesz"});
    add(mb->addMenu(QStringLiteral("Nézet")), {"aBetuNovel", "aBetuCsokkent"});
    add(mb->addMenu(QStringLiteral("Nyomtatás")), {"aNyomtat", "aReszletes", "aAktualis", "aNyomCsop", "-",
                                                   "aNyomLejart", "aBeszerzesek", "-", "aTetelStat"});
    add(mb->addMenu(QStringLiteral("Rendszer")), {"aKarbantart", "aAdatMent", "-", "aSQL", "-", "aBeallit"});
    add(mb->addMenu(QStringLiteral("Ablak")), {"aKonyvek", "aCDProgi", "aCDZene", "aCDVideo", "aBakelit",
                                               "aVHS", "aHang", "aDVD", "aKotta", "aKereso"});
    add(mb->addMenu(QStringLiteral("Súgó")),
        {"aSugo", "-", "aHonlap", "aLevel", "aUjdonsag", "-", "aNevjegy"});

    m_upper = addToolBar(QStringLiteral("Nézetek"));
    // QMainWindow's saveState and restoreState recognise a tool bar by its object name, so a state
    // saved under the old name would no longer fit after a rename.
    m_upper->setObjectName(QStringLiteral("ToolBar1"));
    m_upper->setMovable(false);
    m_upper->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_upper->setIconSize(QSize(24, 24));
    add(m_upper,
        {"aKonyvek", "aCDProgi", "aCDZene",   "aCDVideo",   "aBakelit",      "aVHS", "aHang",    "aDVD",
         "aKotta",   "aKereso",  "-",         "aBetuNovel", "aBetuCsokkent", "-",    "aBeallit", "-",
         "aSugo",    "aHonlap",  "aUjdonsag", "-",          "aKilep"});
    // The break puts the next tool bar on a row of its own below the first.
    addToolBarBreak();
    m_lower = addToolBar(QStringLiteral("Parancsok"));
    m_lower->setObjectName(QStringLiteral("ToolBar2"));
    m_lower->setMovable(false);
    m_lower->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_lower->setIconSize(QSize(20, 20));

    // Made before the tool button that opens it. The window owns both pop-up menus as their
    // parent, so they live as long as it does.
    m_printMenu = new QMenu(this);
    add(m_printMenu, {"aNyomtat", "aReszletes", "aAktualis", "aNyomCsop", "-", "aExcelbe", "aHtml"});
    m_gridMenu = new QMenu(this);
    add(m_gridMenu,
        {"aUj", "aSzerkeszt", "aTorol", "-", "aNyomtat", "aExcelbe", "-", "aKolcsonad", "aVisszavesz"});

    // The lower bar is filled in two parts because its entries appear in the order they are added,
    // and the print button, a widget and not an action, belongs between them.
    add(m_lower, {"aUj", "aSzerkeszt", "aTorol", "-", "aCsatolt", "-"});
    auto* printButton = new QToolButton(m_lower);
    printButton->setObjectName(QStringLiteral("btnNyomtat"));
    printButton->setText(QStringLiteral("Nyomtat"));
    printButton->setIcon(Icons::icon(QStringLiteral("print")));
    printButton->setToolTip(QStringLiteral("Egyszerű lista nyomtatás"));
    printButton->setStatusTip(QStringLiteral("Egyszerű lista nyomtatás"));
    printButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click opens the menu at once; the button runs no command of its own, so a list is printed
    // only after a choice from the menu.
    printButton->setPopupMode(QToolButton::InstantPopup);
    printButton->setMenu(m_printMenu);
    m_lower->addWidget(printButton);
    add(m_lower, {"-", "aKolcsonad", "aVisszavesz", "-", "aDymo"});
    // QToolBar creates a QToolButton for each action added to it, so this must come after the last
    // add to reach them all, the print button included. A button added later would miss the common
    // minimum size.
    for (QToolButton* b : m_lower->findChildren<QToolButton*>())
        b->setMinimumSize(68, 36);

    for (QTableView* g : m_grids) {
        // With this policy Qt emits customContextMenuRequested instead of handling the right click
        // itself; without it the connection below would never be called.
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area such as a table view the signal's position is relative to the
        // viewport, not to the whole widget. Mapping it from the grid would shift the menu by the
        // size of the headers.
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { m_gridMenu->popup(g->viewport()->mapToGlobal(p)); });
    }
}

// Switches to the view of an item type, or to the search view for 0. The type is used as an index
// into Beall.TypeTab without a check, so callers must keep to the types known there; createActions
// passes 0 to 9.
void Tfrm_Main::viewActionExecute(int type)
{
    const int tab = type == 0 ? Beall.SearchTab : Beall.TypeTab[type];
    // A type whose tab number is 99, or lies outside the tabs that exist, changes nothing: the
    // current tab stays and no view is read.
    if (tab == 99 || tab < 0 || tab >= m_tabs->count())
        return;
    // Keeps the tab bar from announcing the change, so that the view is read once, by the explicit
    // call below. That call also reads the view again when its tab is already the current one,
    // where the tab bar would report no change. The block lasts until the function returns, so it
    // covers ShowView too.
    QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(tab);
    viewRead([this] { ShowView(currentTab()); });
}

} // namespace tekavo
