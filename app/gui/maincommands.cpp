// The main window's item commands: new, edit, delete, lend, take back, maintenance.
#include "tfrm_main.h"

#include "tfrm_szerk.h"

#include "basicservices.h"
#include "beall.h"
#include "messages.h"
#include "shell.h"
#include "tfrm_inpstr.h"

#include <QDir>

namespace tekavo {

int Tfrm_Main::currentKey()
{
    Dataset& d = shownDataset();
    if (!d.isOpen() || d.isEmpty())
        return 0;
    const QVariant az = d.value(QStringLiteral("az"));
    return az.isNull() ? 0 : az.toInt();
}

void Tfrm_Main::reopenShownView(int az)
{
    Query& q = currentTab() == Beall.SearchTab ? QryKeres : Qry;
    q.close();
    q.open();
    if (az > 0)
        q.locate(QStringLiteral("az"), az);
}

void Tfrm_Main::aTorolExecute()
{
    const int az = currentKey();
    if (!AskYesNo(QStringLiteral("Valóban töröljem a sort?"), QStringLiteral("Megerősítés"), this))
        return;
    m_cmd.DeleteItem(az);
    m_index.preload(Database1.folder());
    reopenShownView(0);
}

void Tfrm_Main::aKolcsonadExecute()
{
    Dataset& d = shownDataset();
    const QVariant polcon = d.isOpen() && !d.isEmpty() ? d.value(QStringLiteral("polcon")) : QVariant();
    // A row whose polcon is empty passes the check.
    if (!polcon.isNull() && !polcon.toBool()) {
        ShowError(QStringLiteral("Ez a tétel már ki lett adva."), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban kölcsönadod a tételt?"), QStringLiteral("Megerősítés"), this))
        return;
    QString borrower;
    if (!InputText(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön?"), borrower, this))
        return;
    const int az = currentKey();
    Query& q = currentTab() == Beall.SearchTab ? QryKeres : Qry;
    q.close();
    m_cmd.LendItem(az, borrower);
    m_index.preload(Database1.folder()); // the search texts are read again meanwhile
    q.open();
    q.locate(QStringLiteral("az"), az);
}

void Tfrm_Main::aVisszaveszExecute()
{
    Dataset& d = shownDataset();
    const QVariant polcon = d.isOpen() && !d.isEmpty() ? d.value(QStringLiteral("polcon")) : QVariant();
    if (!polcon.isNull() && polcon.toBool()) {
        ShowError(QStringLiteral("Ez a tétel nincs kölcsönadva"), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban visszaveszed a tételt?"), QStringLiteral("Megerősítés"), this))
        return;
    const int az = currentKey();
    Query& q = currentTab() == Beall.SearchTab ? QryKeres : Qry;
    q.close();
    m_cmd.TakeBackItem(az);
    m_index.preload(Database1.folder());
    q.open();
    q.locate(QStringLiteral("az"), az);
}

void Tfrm_Main::aUjExecute()
{
    const int type = currentType();
    if (type == 0)
        return; // nothing to add on the search tab
    Beall.ItemCreated = true;
    // Opened afresh, so that rows added on other computers are known.
    Tbl.close();
    m_cmd.openTbl();
    EditorContext c;
    c.store = &Database1;
    c.tbl = &Tbl;
    c.prepareNewItem = [this](int t) { m_cmd.PrepareNewItem(t); };
    c.cancelNewItem = [this] { m_cmd.CancelNewItem(); };
    c.owner = this;
    const int az = EditItem(type, true, c);
    if (az >= 0)
        afterItemSaved(az);
}

void Tfrm_Main::aSzerkesztExecute()
{
    Dataset& d = shownDataset();
    if (!d.isOpen() || d.isEmpty())
        return;
    const int az = currentKey();
    Tbl.close();
    m_cmd.openTbl();
    if (!Tbl.locate(QStringLiteral("az"), az))
        return; // deleted meanwhile: nothing to edit
    // The search view holds every type: the row's own editor.
    const int type =
        currentTab() == Beall.SearchTab ? Tbl.value(QStringLiteral("tipus")).toInt() : currentType();
    EditorContext c;
    c.store = &Database1;
    c.tbl = &Tbl;
    c.owner = this;
    const int saved = EditItem(type, false, c);
    if (saved >= 0)
        afterItemSaved(saved);
}

void Tfrm_Main::afterItemSaved(int az)
{
    Tbl.close();
    m_index.preload(Database1.folder()); // the search texts are read again meanwhile
    reopenShownView(az);
}

void Tfrm_Main::aKarbantartExecute()
{
    ShowWarning(QStringLiteral("Az adatbázis karbantartó indításához a programot be kell zárni."), this);
    StartProgram(QDir(ProgramFolder).filePath(QStringLiteral("Tov_Tekavo_Upd")));
    close();
}

} // namespace tekavo
