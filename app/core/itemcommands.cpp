/*
 * Carries out changes to the konyv table and keeps the inventory counter. New, lent and returned
 * items go through the shared table m_tbl, which openTbl opens on demand, while DeleteItem runs
 * SQL through m_tmp. The counter lives in m_beall.Leltszam and in the leltszam field of beallit:
 * NextInventoryNumber advances both, CancelNewItem lowers only the first, and WriteBackCounter
 * raises the stored one if it lags.
 */
#include "itemcommands.h"

#include "beall.h"
#include "dataset.h"
#include "queryhelpers.h"
#include "store.h"
#include "storeerror.h"
#include "views.h"

namespace tekavo {

void OpenSettingsRow(Table& t)
{
    t.setTableName(QStringLiteral("beallit.db"));
    t.setIndexFieldNames(QStringLiteral("beallit"));
    t.open();
}

ItemCommands::ItemCommands(Store& store, Query& qryTmp, Table& tbl, TBeall& beall)
    : m_store(store), m_tmp(qryTmp), m_tbl(tbl), m_beall(beall)
{
}

void ItemCommands::openTbl()
{
    if (m_tbl.isOpen())
        return;
    m_tbl.setTableName(QStringLiteral("Konyv.DB"));
    m_tbl.setIndexFieldNames(QStringLiteral("sorszam"));
    m_tbl.setDisplayFormat(QStringLiteral("sorszam"), QStringLiteral("00000"));
    m_tbl.setDisplayLabel(QStringLiteral("sorszam"), QStringLiteral("Sorszám"));
    m_tbl.setDisplayLabel(QStringLiteral("kiado_nev"), QStringLiteral("Kiadó"));
    for (const char* f : {"dat_kiadva", "dat_visszakell", "dat_vissza", "dat_beszerzes"})
        m_tbl.setDisplayFormat(QString::fromLatin1(f), QStringLiteral("yyyy.mm.dd"));
    // LendItem and TakeBackItem close the table, so this code runs again on reopening; the flag
    // keeps addPolconstr to one call per object.
    if (!m_tblReady) {
        m_tblReady = true;
        views::addPolconstr(m_tbl);
    }
    // Post rule: a new row gets the largest az + 1.
    m_tbl.beforePost = [this](Table& t) {
        // Null or 0 means no key yet; an edited row keeps its own. With 41 as the largest az, a
        // new row gets 42.
        const QVariant az = t.value(QStringLiteral("az"));
        if (az.isNull() || az.toInt() == 0)
            t.setValue(QStringLiteral("az"),
                       QueryInt(m_tmp, QStringLiteral("SELECT MAX(az) FROM konyv;"), 0) + 1);
    };
    m_tbl.open();
}

QString ItemCommands::NextInventoryNumber()
{
    int n = std::max(0, m_beall.Leltszam);
    auto format = [this](int v) {
        return m_beall.LeltszamMaszk.isEmpty() ? QString::number(v)
                                               : formatNumberPicture(v, m_beall.LeltszamMaszk);
    };
    Table tblL(&m_store);
    tblL.setTableName(QStringLiteral("konyv.DB"));
    tblL.setIndexFieldNames(QStringLiteral("azonosito"));
    tblL.open();
    QString text = format(n);
    // Skips numbers already in use, comparing the formatted text. With no mask, a counter of 12
    // and "12" and "13" taken, it returns "14" and leaves the counter at 15.
    while (tblL.locate(QStringLiteral("azonosito"), text)) {
        ++n;
        text = format(n);
    }
    tblL.close();
    m_beall.Leltszam = n + 1;
    Table tblBeallit(&m_store);
    OpenSettingsRow(tblBeallit);
    if (tblBeallit.isEmpty())
        tblBeallit.insert();
    else
        tblBeallit.edit();
    tblBeallit.setValue(QStringLiteral("leltszam"), m_beall.Leltszam);
    tblBeallit.post();
    tblBeallit.close();
    return text;
}

void ItemCommands::PrepareNewItem(int type)
{
    openTbl();
    // The stored counter moves on here, before the new row is posted.
    const QString inventory = NextInventoryNumber();
    m_tbl.insert();
    m_tbl.setValue(QStringLiteral("azonosito"), inventory);
    // sorszam runs separately for each tipus: if the largest in this type is 7, the new item gets
    // 8 whatever the other types hold.
    m_tbl.setValue(
        QStringLiteral("sorszam"),
        QueryInt(m_tmp, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = %1;").arg(type), 0) + 1);
    m_tbl.setValue(QStringLiteral("tipus"), type);
    for (const char* f : {"kiado", "kiadas", "targykor", "prgtipus", "mufaj", "minoseg", "ar", "sorozat",
                          "polc", "kolcsonzes"})
        m_tbl.setValue(QString::fromLatin1(f), 0);
    m_tbl.setValue(QStringLiteral("polcon"), true);
    m_tbl.setValue(QStringLiteral("kotetszam"), 1);
    m_tbl.setValue(QStringLiteral("dat_beszerzes"), today());
}

void ItemCommands::CancelNewItem()
{
    m_tbl.cancel();
    // Only the memory copy steps back, say from 15 to 14; the next new item then tries 14 first
    // and stores the counter anew.
    --m_beall.Leltszam;
}

void ItemCommands::DeleteItem(int az)
{
    // Works past m_tbl and its post rule; an az that no row has deletes nothing and raises no
    // error.
    ExecSql(m_tmp, QStringLiteral("DELETE FROM konyv WHERE az = %1;").arg(az));
}

bool ItemCommands::moveTblTo(int az)
{
    openTbl();
    return m_tbl.locate(QStringLiteral("az"), az);
}

void ItemCommands::LendItem(int az, const QString& borrower)
{
    if (!moveTblTo(az))
        throw StoreError(QStringLiteral("Nem létező tétel: %1").arg(az));
    m_tbl.edit();
    m_tbl.setValue(QStringLiteral("polcon"), false);
    m_tbl.setValue(QStringLiteral("kolcsonadva"), borrower); // cut to the field's width on post
    m_tbl.setValue(QStringLiteral("datum"), today());
    m_tbl.post();
    // Leaves m_tbl closed even if it was open before the call; later users must go through
    // openTbl.
    m_tbl.close();
}

void ItemCommands::TakeBackItem(int az)
{
    if (!moveTblTo(az))
        throw StoreError(QStringLiteral("Nem létező tétel: %1").arg(az));
    m_tbl.edit();
    m_tbl.setValue(QStringLiteral("polcon"), true);
    // The empty values clear the borrower and date that LendItem wrote.
    m_tbl.setValue(QStringLiteral("kolcsonadva"), QVariant());
    m_tbl.setValue(QStringLiteral("datum"), QVariant());
    m_tbl.post();
    m_tbl.close();
}

void ItemCommands::WriteBackCounter()
{
    if (!m_beall.ItemCreated)
        return;
    Table t(&m_store);
    OpenSettingsRow(t);
    // The stored value is only ever raised: with 15 stored and 14 in memory after a cancel, 15
    // stays. An empty table gets no row here, unlike in NextInventoryNumber.
    if (!t.isEmpty() && t.value(QStringLiteral("leltszam")).toInt() < m_beall.Leltszam) {
        t.edit();
        t.setValue(QStringLiteral("leltszam"), m_beall.Leltszam);
        t.post();
    }
    t.close();
}

} // namespace tekavo
