/*
 * Turns the text that names a catalogue, a folder or a server address, into what the program
 * needs: a local folder for its files, a checked and normalised path, and the value of --db.
 * ParseDatabaseArgument checks its value with DatabasePathProblem but leaves it as typed, so a
 * caller still has to pass it through DatabasePathFromText.
 */
#include "catalogue/core/cataloguelocation.h"

#include "base/basicservices.h"
#include "store/serveraddress.h"
#include "store/store.h"

#include <QDir>

namespace tekavo {

QString ServerCatalogueFolder(const QString& address)
{
    // One folder per catalogue (a database of a server), so that two catalogues' covers,
    // which are named by the items' keys, never meet: "<host or socket>_<port>_<database>",
    // with every other character than a letter, a digit, '.' or '-' made '_'.
    QString mistake;
    const std::optional<ServerAddress> a = parseServerAddress(address, &mistake);
    QString name;
    if (a) {
        const QString host = !a->service.isEmpty() ? QStringLiteral("service-") + a->service
                             : !a->host.isEmpty()  ? a->host
                             : !a->socketFolder.isEmpty() ? a->socketFolder
                                                          : QStringLiteral("localhost");
        // A missing port counts as 5432, so an address with that port written out and one without
        // it share a folder.
        name = QStringLiteral("%1_%2_%3").arg(host).arg(a->port > 0 ? a->port : 5432).arg(a->database);
    } else {
        name = address;
    }
    // The limit of 128 keeps out accented letters, which isLetterOrNumber would let through:
    // socket folder /tmp, no port and database könyv give _tmp_5432_k_nyv.
    QString clean;
    for (const QChar c : std::as_const(name))
        clean += (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
                     ? c
                     : QLatin1Char('_');
    return QDir(SettingsFolder).filePath(QStringLiteral("Kiszolgalo/") + clean);
}

QString LocalCatalogueFolder(const QString& location)
{
    return isServerAddress(location) ? ServerCatalogueFolder(location) : location;
}

QString LocalCatalogueFolder(const Store& store)
{
    return store.isServer() ? ServerCatalogueFolder(store.location()) : store.folder();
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
            // The next argument is the value whatever it looks like; the extra step keeps it out
            // of rest.
            value = args.at(++i);
        } else if (a.startsWith(QLatin1String("--db="))) {
            // Five is the length of "--db="; with nothing after it the value is empty, which
            // DatabasePathProblem reports as a mistake.
            value = a.mid(5);
        } else {
            r.rest << a;
            continue;
        }
        r.given = true;
        // A later --db replaces an earlier one, since the loop goes on after a sound value.
        r.location = value;
        if (const QString problem = DatabasePathProblem(value); !problem.isEmpty()) {
            r.mistake = problem;
            // Arguments after the wrong value are not looked at, so rest is incomplete here.
            return r;
        }
    }
    return r;
}

} // namespace tekavo
