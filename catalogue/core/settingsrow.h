#pragma once

#include "store/dataset.h"

#include <QString>
#include <QVariant>

namespace tekavo {

class Store;

// The settings row (table beallit) as the settings dialog edits it: opened into
// edit when the dialog opens, posted on OK, cancelled otherwise. A field is written
// only when the user changed it, and only when no other program changed it meanwhile.
class SettingsRowEdit
{
public:
    explicit SettingsRowEdit(Store& store);
    ~SettingsRowEdit();

    void open(); // throws StoreError
    QVariant leltszam() const { return m_leltszam; }
    QString leltszamMaszk() const { return m_maszk; }

    enum class Result
    {
        Posted,
        Conflict // another program changed a field the user changed too; nothing written
    };
    // leltszam: the box's text (empty: no number). The stored counter afterwards,
    // 0 when empty, is in storedLeltszam(). Throws StoreError.
    Result post(const QString& leltszamText, const QString& maszk);
    void cancel();
    int storedLeltszam() const { return m_stored; }

private:
    Store& m_store;
    Table m_tbl;
    QVariant m_leltszam;
    QString m_maszk;
    int m_stored = 0;
};

} // namespace tekavo
