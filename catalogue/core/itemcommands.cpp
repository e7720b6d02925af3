#include "catalogue/core/itemcommands.h"

#include "catalogue/core/beall.h"
#include "catalogue/core/views.h"
#include "store/dataset.h"
#include "store/queryhelpers.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <limits>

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
    if (!m_tblReady) {
        m_tblReady = true;
        views::addPolconstr(m_tbl);
    }
    // Post rules: a new row keeps its running and inventory numbers only while no other row
    // has taken them meanwhile, and gets the largest az + 1. Run inside the saving
    // transaction, the numbers are checked against the rows as stored.
    m_tbl.beforePost = [this](Table& t) {
        if (t.state() == Dataset::State::Insert)
            ClaimFreeNumbers(t);
        const QVariant az = t.value(QStringLiteral("az"));
        if (az.isNull() || az.toInt() == 0)
            t.setValue(QStringLiteral("az"),
                       QueryInt(m_tmp, QStringLiteral("SELECT MAX(az) FROM konyv;"), 0) + 1);
    };
    m_tbl.open();
}

InventoryNumber FreeInventoryNumber(int counter, const QString& mask,
                                    const std::function<bool(const QString&)>& taken)
{
    int n = std::max(0, counter);
    auto format = [&mask](int v) {
        return mask.isEmpty() ? QString::number(v) : formatNumberPicture(v, mask);
    };
    // A mask without digits ("K-", "ABC") gives the same text for every number: once that
    // text is taken no number will ever do. Numbers that give the text just found taken are
    // stepped over without asking again; when the text stays the same for this many numbers
    // in a row, the mask is taken to give no new text.
    constexpr int MaxSameText = 10000;
    QString text = format(n);
    QString takenText;
    int sameInARow = 0;
    for (;;) {
        if (text != takenText) {
            if (!taken(text))
                break;
            takenText = text;
            sameInARow = 0;
        } else if (++sameInARow >= MaxSameText || n == std::numeric_limits<int>::max()) {
            throw ItemCommandError(
                QStringLiteral("Az azonosító maszk (\"%1\") nem ad új azonosítót: a következő számokból "
                               "mind a már foglalt \"%2\" lesz.\r\nÁllítson be olyan maszkot, amelyben "
                               "számjegy is van (például K-00000).")
                    .arg(mask, takenText));
        }
        ++n;
        text = format(n);
    }
    return InventoryNumber{text, n};
}

QString ItemCommands::NextInventoryNumber()
{
    Table tblL(&m_store);
    tblL.setTableName(QStringLiteral("konyv.DB"));
    tblL.setIndexFieldNames(QStringLiteral("azonosito"));
    tblL.open();
    const InventoryNumber free =
        FreeInventoryNumber(m_beall.Leltszam, m_beall.LeltszamMaszk, [&tblL](const QString& text) {
            return tblL.locate(QStringLiteral("azonosito"), text);
        });
    tblL.close();
    const QString text = free.text;
    const int n = free.number;
    m_beall.Leltszam = n + 1;
    // The stored counter only moves forward: another program starting a new item at the
    // same moment may have moved it on already, and its number must not be handed out again.
    const QVariantMap counter{{QStringLiteral("n"), m_beall.Leltszam}};
    if (m_store.exec(
            QStringLiteral("UPDATE beallit SET leltszam = :n WHERE leltszam IS NULL OR leltszam < :n"),
            counter) == 0 &&
        QueryInt(m_tmp, QStringLiteral("SELECT COUNT(*) FROM beallit;"), 0) == 0)
        m_store.exec(QStringLiteral("INSERT INTO beallit (leltszam) VALUES (:n)"), counter);
    return text;
}

void ItemCommands::PrepareNewItem(int type)
{
    openTbl();
    const QString inventory = NextInventoryNumber();
    m_tbl.insert();
    m_tbl.setValue(QStringLiteral("azonosito"), inventory);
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

namespace {
// The first value of a statement with named parameters; null when it gives no row.
QVariant firstValue(Store& store, const QString& sql, const QVariantMap& params)
{
    Query q(&store);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    const QVariant v = q.isEmpty() ? QVariant() : q.value(q.fields().at(0).name);
    q.close();
    return v;
}
} // namespace

void ItemCommands::ClaimFreeNumbers(Table& t)
{
    // Another computer may have saved a new item with the same numbers since this one was
    // started: the running number within the type, the inventory number over all items.
    const QVariant type = t.value(QStringLiteral("tipus"));
    const QVariant number = t.value(QStringLiteral("sorszam"));
    if (!type.isNull() && !number.isNull() &&
        !firstValue(m_store,
                    QStringLiteral("SELECT az FROM konyv WHERE tipus = :tipus AND sorszam = :sorszam"),
                    {{QStringLiteral("tipus"), type.toInt()}, {QStringLiteral("sorszam"), number.toInt()}})
             .isNull()) {
        const QVariant highest =
            firstValue(m_store, QStringLiteral("SELECT MAX(sorszam) AS m FROM konyv WHERE tipus = :tipus"),
                       {{QStringLiteral("tipus"), type.toInt()}});
        t.setValue(QStringLiteral("sorszam"), (highest.isNull() ? 0 : highest.toInt()) + 1);
    }
    const QString inventory = t.value(QStringLiteral("azonosito")).toString();
    if (inventory.isEmpty() ||
        firstValue(m_store, QStringLiteral("SELECT az FROM konyv WHERE azonosito = :azonosito"),
                   {{QStringLiteral("azonosito"), inventory}})
            .isNull())
        return;
    // The next free number, counted on from the stored counter when another program is ahead.
    Table tblBeallit(&m_store);
    OpenSettingsRow(tblBeallit);
    if (!tblBeallit.isEmpty())
        m_beall.Leltszam = std::max(m_beall.Leltszam, tblBeallit.value(QStringLiteral("leltszam")).toInt());
    tblBeallit.close();
    t.setValue(QStringLiteral("azonosito"), NextInventoryNumber());
}

void ItemCommands::CancelNewItem()
{
    m_tbl.cancel();
    --m_beall.Leltszam;
}

namespace {
bool isBlank(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
} // namespace

bool SameStoredValue(const QVariant& stored, const QVariant& shown)
{
    if (isBlank(stored) || isBlank(shown))
        return isBlank(stored) && isBlank(shown);
    if (stored.typeId() == QMetaType::Bool || shown.typeId() == QMetaType::Bool)
        return stored.toBool() == shown.toBool();
    if (stored.typeId() == QMetaType::QDate || shown.typeId() == QMetaType::QDate)
        return stored.toDate() == shown.toDate();
    return stored.toString() == shown.toString();
}

WriteResult ItemCommands::writeChecked(const ShownItem& shown, const QString& sql, const QVariantMap& params)
{
    // The check and the change in one exclusive transaction: no other program can write
    // between them, so a change made meanwhile elsewhere is never overwritten.
    m_store.beginExclusive();
    try {
        Query row(&m_store);
        QStringList fields = shown.fields.keys();
        row.setSql(QStringLiteral("SELECT az%1 FROM konyv WHERE az = :az")
                       .arg(fields.isEmpty() ? QString()
                                             : QStringLiteral(", ") + fields.join(QStringLiteral(", "))));
        row.setParam(QStringLiteral("az"), shown.az);
        row.open();
        WriteResult result = WriteResult::Done;
        if (row.isEmpty())
            result = WriteResult::Gone;
        for (const QString& f : fields)
            if (result == WriteResult::Done && !SameStoredValue(row.value(f), shown.fields.value(f)))
                result = WriteResult::Changed;
        row.close();
        if (result == WriteResult::Done && m_store.exec(sql, params) == 0)
            result = WriteResult::Gone;
        if (result == WriteResult::Done)
            m_store.commit();
        else
            m_store.rollback();
        return result;
    } catch (...) {
        try {
            m_store.rollback();
        } catch (const StoreError&) {
        }
        throw;
    }
}

QString ItemCommands::conflictMessage(WriteResult r, bool viewReread)
{
    if (r == WriteResult::Gone)
        return viewReread ? QStringLiteral("A tételt közben egy másik gépen vagy programban törölték, ezért "
                                           "nem változtattam semmit. A nézetet újra beolvastam.")
                          : QStringLiteral("A tételt közben egy másik gépen vagy programban törölték, ezért "
                                           "nem változtattam semmit.");
    return viewReread ? QStringLiteral("A tételt közben egy másik gépen vagy programban módosították, ezért "
                                       "nem változtattam semmit. A nézetet újra beolvastam: nézze meg a "
                                       "tétel mostani adatait, és ha kell, próbálja újra.")
                      : QStringLiteral("A tételt közben egy másik gépen vagy programban módosították, ezért "
                                       "nem változtattam semmit. Nézze meg a tétel mostani adatait, és ha "
                                       "kell, próbálja újra.");
}

QString ItemCommands::lendRefusal(const QVariant& polcon)
{
    if (!polcon.isNull() && !polcon.toBool())
        return QStringLiteral("Ez a tétel már ki lett adva.");
    return QString();
}

QString ItemCommands::takeBackRefusal(const QVariant& polcon)
{
    if (!polcon.isNull() && polcon.toBool())
        return QStringLiteral("Ez a tétel nincs kölcsönadva");
    return QString();
}

WriteResult ItemCommands::DeleteItem(const ShownItem& shown)
{
    if (shown.az <= 0)
        return WriteResult::Done; // no current row: nothing to delete
    return writeChecked(shown, QStringLiteral("DELETE FROM konyv WHERE az = :az"),
                        {{QStringLiteral("az"), shown.az}});
}

WriteResult ItemCommands::LendItem(const ShownItem& shown, const QString& borrower)
{
    const int width = m_store.field(QStringLiteral("konyv"), QStringLiteral("kolcsonadva")).size;
    return writeChecked(
        shown,
        QStringLiteral(
            "UPDATE konyv SET polcon = :polcon, kolcsonadva = :kinek, datum = :datum WHERE az = :az"),
        {{QStringLiteral("polcon"), false},
         {QStringLiteral("kinek"), width > 0 ? borrower.left(width) : borrower},
         {QStringLiteral("datum"), today()},
         {QStringLiteral("az"), shown.az}});
}

WriteResult ItemCommands::TakeBackItem(const ShownItem& shown)
{
    return writeChecked(
        shown,
        QStringLiteral("UPDATE konyv SET polcon = :polcon, kolcsonadva = NULL, datum = NULL WHERE az = :az"),
        {{QStringLiteral("polcon"), true}, {QStringLiteral("az"), shown.az}});
}

void ItemCommands::WriteBackCounter()
{
    if (!m_beall.ItemCreated)
        return;
    Table t(&m_store);
    OpenSettingsRow(t);
    if (!t.isEmpty() && t.value(QStringLiteral("leltszam")).toInt() < m_beall.Leltszam) {
        t.edit();
        t.setValue(QStringLiteral("leltszam"), m_beall.Leltszam);
        t.post();
    }
    t.close();
}

} // namespace tekavo
