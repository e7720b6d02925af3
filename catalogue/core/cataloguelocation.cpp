#include "catalogue/core/cataloguelocation.h"

#include "base/basicservices.h"
#include "store/serveraddress.h"
#include "store/store.h"

#include <QDir>

namespace tekavo {

QString LocalCatalogueFolder(const QString& location)
{
    return isServerAddress(location) ? SettingsFolder : location;
}

QString LocalCatalogueFolder(const Store& store)
{
    return store.isServer() ? SettingsFolder : store.folder();
}

QString DatabasePathProblem(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Nincs megadva az adatbázis mappája vagy a kiszolgáló címe.");
    if (!isServerAddress(trimmed))
        return QString();
    QString mistake;
    if (parseServerAddress(trimmed, &mistake))
        return QString();
    return mistake;
}

QString DatabasePathFromText(const QString& text)
{
    return isServerAddress(text) ? text.trimmed() : QDir::fromNativeSeparators(text);
}

DatabaseArgument ParseDatabaseArgument(const QStringList& args)
{
    DatabaseArgument r;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString value;
        if (a == QLatin1String("--db")) {
            if (i + 1 >= args.size()) {
                r.given = true;
                r.mistake =
                    QStringLiteral("hiányzik a --db után az adatbázis mappája vagy a kiszolgáló címe");
                return r;
            }
            value = args.at(++i);
        } else if (a.startsWith(QLatin1String("--db="))) {
            value = a.mid(5);
        } else {
            r.rest << a;
            continue;
        }
        r.given = true;
        r.location = value;
        if (const QString problem = DatabasePathProblem(value); !problem.isEmpty()) {
            r.mistake = problem;
            return r;
        }
    }
    return r;
}

} // namespace tekavo
