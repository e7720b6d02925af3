// The main window's item commands: new, edit, delete, lend, take back, maintenance.
#include "app/gui/tfrm_main.h"

#include "editors/gui/tfrm_szerk.h"

#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/tfrm_inpstr.h"

#include <QDir>

namespace tekavo {

ShownItem Tfrm_Main::shownItem(bool forDelete)
{
    ShownItem shown;
    Dataset& d = shownDataset();
    if (!d.isOpen() || d.isEmpty())
        return shown;
    shown.az = d.value(QStringLiteral("az")).toInt();
    // The values as the view holds them (the rows it shows), not read anew.
    QStringList fields{QStringLiteral("polcon"), QStringLiteral("kolcsonadva")};
    if (forDelete)
        fields << QStringLiteral("szerzo") << QStringLiteral("cim") << QStringLiteral("kiado_nev");
    for (const QString& f : fields)
        if (d.hasField(f))
            shown.fields.insert(f, d.value(f));
    // The search view shows the borrower in its detail strip, read from the item.
    if (!shown.fields.contains(QStringLiteral("kolcsonadva")) &&
        m_searchDetail.value(QStringLiteral("az")).toInt() == shown.az && shown.az > 0)
        shown.fields.insert(QStringLiteral("kolcsonadva"),
                            m_searchDetail.value(QStringLiteral("kolcsonadva")));
    return shown;
}

void Tfrm_Main::reopenShownView(int az)
{
    Query& q = currentTab() == Beall.SearchTab ? m_searchQuery : m_itemQuery;
    q.close();
    q.open();
    if (az > 0)
        q.locate(QStringLiteral("az"), az);
}

// After a write that checked the row: the view is read again on the item, and when
// another program changed or removed it meanwhile, the user is told that nothing changed.
void Tfrm_Main::afterChecked(WriteResult result, int az)
{
    if (result == WriteResult::Done)
        m_index.preload(m_store.location()); // the search texts are read again meanwhile
    reopenShownView(az);
    if (result != WriteResult::Done)
        ShowWarning(ItemCommands::conflictMessage(result), this);
}

void Tfrm_Main::aTorolExecute()
{
    const ShownItem shown = shownItem(true);
    if (!AskYesNo(QStringLiteral("Valóban töröljem a sort?"), QStringLiteral("Megerősítés"), this))
        return;
    const WriteResult r = m_cmd.DeleteItem(shown);
    afterChecked(r, r == WriteResult::Done ? 0 : shown.az);
}

void Tfrm_Main::aKolcsonadExecute()
{
    const ShownItem shown = shownItem(false);
    if (shown.az <= 0)
        return; // no current row
    // A row whose polcon is empty passes the check.
    if (const QString refusal = ItemCommands::lendRefusal(shown.fields.value(QStringLiteral("polcon")));
        !refusal.isEmpty()) {
        ShowError(refusal, this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban kölcsönadod a tételt?"), QStringLiteral("Megerősítés"), this))
        return;
    QString borrower;
    if (!InputText(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön?"), borrower, this))
        return;
    // The view stays open while the item is written: when the write fails (a lock held
    // elsewhere for too long), the view is left as it was.
    afterChecked(m_cmd.LendItem(shown, borrower), shown.az);
}

void Tfrm_Main::aVisszaveszExecute()
{
    const ShownItem shown = shownItem(false);
    if (shown.az <= 0)
        return; // no current row
    if (const QString refusal = ItemCommands::takeBackRefusal(shown.fields.value(QStringLiteral("polcon")));
        !refusal.isEmpty()) {
        ShowError(refusal, this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban visszaveszed a tételt?"), QStringLiteral("Megerősítés"), this))
        return;
    afterChecked(m_cmd.TakeBackItem(shown), shown.az);
}

void Tfrm_Main::aUjExecute()
{
    const int type = currentType();
    if (type == 0)
        return; // nothing to add on the search tab
    Beall.ItemCreated = true;
    // Opened afresh, so that rows added on other computers are known.
    m_itemTable.close();
    m_cmd.openTbl();
    EditorContext c;
    c.store = &m_store;
    c.tbl = &m_itemTable;
    c.prepareNewItem = [this](int t) { m_cmd.PrepareNewItem(t); };
    c.cancelNewItem = [this] { m_cmd.CancelNewItem(); };
    c.owner = this;
    const int az = EditItem(type, true, c);
    if (az >= 0)
        afterItemSaved(az);
}

void Tfrm_Main::aSzerkesztExecute()
{
    const int az = shownItem(false).az;
    if (az <= 0)
        return; // no current row
    m_itemTable.close();
    m_cmd.openTbl();
    if (!m_itemTable.locate(QStringLiteral("az"), az))
        return; // deleted meanwhile: nothing to edit
    // The search view holds every type: the row's own editor.
    const int type =
        currentTab() == Beall.SearchTab ? m_itemTable.value(QStringLiteral("tipus")).toInt() : currentType();
    EditorContext c;
    c.store = &m_store;
    c.tbl = &m_itemTable;
    c.owner = this;
    const int saved = EditItem(type, false, c);
    if (saved >= 0)
        afterItemSaved(saved);
}

void Tfrm_Main::afterItemSaved(int az)
{
    m_itemTable.close();
    m_index.preload(m_store.location()); // the search texts are read again meanwhile
    reopenShownView(az);
}

void Tfrm_Main::aKarbantartExecute()
{
    ShowWarning(QStringLiteral("Az adatbázis karbantartó indításához a programot be kell zárni."), this);
    m_useMark.release(); // the tool must not find this program's own mark
    // A catalogue named by --db for this run is the tool's too (the settings name another).
    QStringList args;
    if (!m_dbOverride.commandLine.isEmpty())
        args << QStringLiteral("--db") << Beall.DatabasePath;
    StartProgram(QDir(ProgramFolder).filePath(QStringLiteral("Tov_Tekavo_Upd")), args);
    // From here on nothing may use the store: the close step closes it for the tool.
    m_closed = true;
    close();
}

} // namespace tekavo
