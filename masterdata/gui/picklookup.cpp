/*
 * Turns the modal picker and the row editor into plain calls that give back a row key or -1. A
 * pick is offered to TestSeam first; without an answer there, the window is built, set up, run and
 * read. The shorter calls forward to fuller ones, dropping the name or working out a caption.
 */
#include "masterdata/gui/picklookup.h"

#include "masterdata/gui/tfrm_torzsadat.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "ui/apperror.h"
#include "ui/testseam.h"

#include <QWidget>

namespace tekavo {

int PickLookup(Store& store, int initialKey, const QString& table, const QString& caption,
               const QString& scopeColumn, int scopeValue, QString& name, QWidget* owner)
{
    // Recorded as "caption|table|scope column|scope value|initial key".
    const QString asked =
        QStringList{table, scopeColumn, QString::number(scopeValue), QString::number(initialKey)}.join(u'|');
    if (const auto a = TestSeam::ask(TestSeam::Kind::Pick, {caption, asked})) {
        if (a->choice != -1)
            name = a->text;
        return a->choice;
    }
    int key = -1;
    // A catalogue that cannot be read goes to the error handler; nothing is picked then.
    RunGuarded([&] {
        Tfrm_Torzsadat w(store, owner);
        w.setUp(initialKey, table, caption, scopeColumn, scopeValue);
        if (w.exec() != QDialog::Accepted)
            return;
        // Key and name are read while the window still exists: it and its rows are destroyed when
        // this block ends.
        key = w.currentKey();
        name = w.currentName();
    });
    return key;
}

int PickLookupKey(Store& store, int initialKey, const QString& table, const QString& caption,
                  const QString& scopeColumn, int scopeValue, QWidget* owner)
{
    QString name;
    return PickLookup(store, initialKey, table, caption, scopeColumn, scopeValue, name, owner);
}

int EditLookupRow(Store& store, int key, const QString& table, const QString& scopeColumn, int scopeValue,
                  QWidget* owner)
{
    // The dialog is captioned like the window that opened it.
    const QString caption = owner ? owner->window()->windowTitle() : QString();
    // Without an owner, or with an untitled one, the table name serves as the caption.
    return EditLookupRow(store, key, table, scopeColumn, scopeValue, caption.isEmpty() ? table : caption,
                         owner);
}

} // namespace tekavo
