#include "masterdata/gui/picklookup.h"

#include "masterdata/gui/tfrm_torzsadat.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "ui/apperror.h"

#include <QQueue>
#include <QWidget>

namespace tekavo {

namespace {
struct PickAnswer
{
    int key;
    QString name;
};
bool g_pickTestMode = false;
QQueue<PickAnswer> g_pickAnswers;
QList<PickRequest> g_pickRequests;

// In test mode the picker is not shown: the request is recorded and the next queued
// answer given (an empty queue closes without accepting).
int scriptedPick(const PickRequest& request, QString* name)
{
    g_pickRequests.append(request);
    if (g_pickAnswers.isEmpty())
        return -1;
    const PickAnswer answer = g_pickAnswers.dequeue();
    if (answer.key != -1 && name)
        *name = answer.name;
    return answer.key;
}
} // namespace

void PickSeam::enableTestMode()
{
    g_pickTestMode = true;
}

void PickSeam::setNextAnswer(int key, const QString& name)
{
    g_pickAnswers.enqueue({key, name});
}

QList<PickRequest> PickSeam::takeRequests()
{
    QList<PickRequest> r;
    r.swap(g_pickRequests);
    return r;
}

bool PickSeam::testMode()
{
    return g_pickTestMode;
}

int PickLookup(Store& store, int initialKey, const QString& table, const QString& caption,
               const QString& scopeColumn, int scopeValue, QString& name, QWidget* owner)
{
    const PickRequest request{initialKey, table, caption, scopeColumn, scopeValue};
    if (g_pickTestMode)
        return scriptedPick(request, &name);
    int key = -1;
    // A catalogue that cannot be read goes to the error handler; nothing is picked then.
    RunGuarded([&] {
        Tfrm_Torzsadat w(store, owner);
        w.setUp(initialKey, table, caption, scopeColumn, scopeValue);
        if (w.exec() != QDialog::Accepted)
            return;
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
    return EditLookupRow(store, key, table, scopeColumn, scopeValue, caption.isEmpty() ? table : caption,
                         owner);
}

} // namespace tekavo
