/*
 * Edits the settings row with a check for changes made elsewhere: open() puts the dataset into
 * edit or insert and remembers the number and mask shown, and post() compares them with a fresh
 * read inside an exclusive transaction before it writes. post() needs a preceding open(), as it
 * relies on that dataset state and those remembered values. A conflict or an exception leaves the
 * remembered values as they were.
 */
#include "catalogue/core/settingsrow.h"

#include "catalogue/core/itemcommands.h"
#include "store/store.h"
#include "store/storeerror.h"

namespace tekavo {

namespace {
const QString Leltszam = QStringLiteral("leltszam");
const QString Maszk = QStringLiteral("leltszammaszk");

// Blank text becomes a null variant, " 12 " becomes 12; "12a" or a number too large for int
// throws. post() calls this before its transaction begins, so bad text leaves nothing to roll
// back.
QVariant numberOrNull(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw StoreError(QStringLiteral("Az azonosító csak egész szám lehet: %1").arg(t));
    return v;
}
} // namespace

SettingsRowEdit::SettingsRowEdit(Store& store) : m_store(store), m_tbl(&store) {}

SettingsRowEdit::~SettingsRowEdit()
{
    m_tbl.close();
}

void SettingsRowEdit::open()
{
    m_tbl.close();
    OpenSettingsRow(m_tbl);
    if (m_tbl.isEmpty()) {
        m_tbl.insert();
        m_leltszam = QVariant();
        m_maszk.clear();
    } else {
        m_tbl.edit();
        m_leltszam = m_tbl.value(Leltszam);
        m_maszk = m_tbl.value(Maszk).toString();
    }
}

SettingsRowEdit::Result SettingsRowEdit::post(const QString& leltszamText, const QString& maszk)
{
    const QVariant number = numberOrNull(leltszamText);
    // Two nulls can still compare unequal as variants, so both null counts explicitly as
    // unchanged.
    const bool numberChanged = number != m_leltszam && !(number.isNull() && m_leltszam.isNull());
    const bool maskChanged = maszk != m_maszk;
    const bool inserting = m_tbl.state() == Dataset::State::Insert;
    m_store.beginExclusive();
    try {
        // The row as stored now: a field the user changed must still hold what the dialog showed.
        Statement now(m_store,
                      QStringLiteral("SELECT leltszam, leltszammaszk FROM beallit ORDER BY beallit LIMIT 1"));
        const bool exists = now.step();
        if (exists) {
            const QVariant storedNumber = now.value(0);
            const QString storedMask = now.value(1).toString();
            // toInt() turns null into 0; without the separate null test a change from null to 0
            // would go unnoticed.
            const bool numberMoved = storedNumber.isNull() != m_leltszam.isNull() ||
                                     (!storedNumber.isNull() && storedNumber.toInt() != m_leltszam.toInt());
            // When inserting, a row that exists now was added since open(). A moved field the user
            // left alone is no conflict and is not written.
            if (inserting || (numberChanged && numberMoved) || (maskChanged && storedMask != m_maszk)) {
                m_store.rollback();
                return Result::Conflict;
            }
        } else if (!inserting) {
            m_store.rollback();
            return Result::Conflict; // the row was removed meanwhile
        }
        if (numberChanged || inserting)
            m_tbl.setValue(Leltszam, number);
        if (maskChanged || inserting)
            m_tbl.setValue(Maszk, maszk);
        m_tbl.post();
        Statement after(m_store, QStringLiteral("SELECT leltszam FROM beallit ORDER BY beallit LIMIT 1"));
        m_stored = after.step() ? after.value(0).toInt() : 0;
        m_store.commit();
    } catch (...) {
        if (m_store.inTransaction())
            m_store.rollback();
        throw;
    }
    m_leltszam = number;
    m_maszk = maszk;
    return Result::Posted;
}

void SettingsRowEdit::cancel()
{
    m_tbl.cancel();
}

} // namespace tekavo
