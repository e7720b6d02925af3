// The commands of a catalogue on a PostgreSQL server: its backup and its maintenance.
#include "cli/servercmd.h"

#include "catalogue/core/backup.h"
#include "cli/commandline.h"
#include "cli/consolereporter.h"
#include "maint/core/maintenance.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace tekavo {

namespace {

QString seconds(qint64 ms)
{
    // QString::number writes a decimal point whatever the locale, so it is swapped for the
    // Hungarian comma: 1234 ms becomes 1,2.
    return QString::number(ms / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

int backup(const QString& address, const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString target;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--to"))
            target = cli::optionValue(args, i);
        else
            cli::unknownArgument(args[i]);
    }
    // Without --to the archive gets a proposed name made from today's date. The success message
    // resolves the target to an absolute path, so a relative name still shows where the file went.
    if (target.isEmpty())
        target = ProposedArchiveName(QDate::currentDate());
    QElapsedTimer timer;
    timer.start();
    try {
        const BackupResult r = WriteServerBackupArchive(address, target);
        out << "Mentés kész: " << QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) << " ("
            << r.files << " fájl, " << r.bytes << " bájt, " << seconds(timer.elapsed()) << " mp)\n"
            << "A kiszolgálón levő katalógus mentése csak az adatbázist tartalmazza (" << catalogueFileName()
            << "): a csatolt dokumentumok fájljai, a Html és az Archiv mappa a gépeken vannak, nem a "
               "kiszolgálón, ezért nincsenek benne.\n";
        out.flush();
        return 0;
    } catch (const BackupError& e) {
        // Flushing out first keeps its earlier lines ahead of the error text when both streams go
        // to the same console.
        out.flush();
        err << "Hiba az archiválás közben\n" << e.message() << "\nAz archívum nem készült el.\n";
        return 1;
    }
}

} // namespace

bool AcceptsServerAddress(const QString& command)
{
    // ServerCommand runs whatever is neither backup nor reindex as an upgrade, so a name added
    // here needs its own branch there.
    return command == QLatin1String("backup") || command == QLatin1String("reindex") ||
           command == QLatin1String("upgrade");
}

QString FolderOnlyCommandRefusal(const QString& command)
{
    if (command == QLatin1String("init"))
        return QStringLiteral("A „tekavo init” adatbázis mappában készít új katalógust; a kiszolgálóra a "
                              "„tekavo copy” parancs visz katalógust (--from MAPPA --to CÍM).");
    if (command == QLatin1String("import-paradox"))
        return QStringLiteral("A Paradox táblák átvétele adatbázis mappába történik; onnan a „tekavo copy” "
                              "parancs viszi a katalógust a kiszolgálóra.");
    return QString();
}

int ServerCommand(const QString& command, const QString& address, const QStringList& args, QTextStream& out,
                  QTextStream& err)
{
    QString mistake;
    const std::optional<ServerAddress> a = parseServerAddress(address, &mistake);
    // The address is parsed before any work starts, for backup as well, although backup is then
    // handed the original text and not the parsed form.
    if (!a)
        throw cli::WrongUse{mistake};
    if (command == QLatin1String("backup"))
        return backup(address, args, out, err);
    // Only backup has an option; for reindex and upgrade the first extra argument is reported as
    // unknown.
    if (!args.isEmpty())
        cli::unknownArgument(args.first());
    ConsoleReporter reporter(out, err, a->displayText());
    try {
        const bool done = command == QLatin1String("reindex") ? RebuildServerIndexes(*a, reporter)
                                                              : UpgradeServerCatalogue(*a, reporter);
        out.flush();
        // Success needs both a true result and a reporter that recorded no failure; either one
        // alone gives exit code 1.
        return done && !reporter.failed ? 0 : 1;
    } catch (const StoreError& e) {
        out.flush();
        err << e.message() << "\n";
        // With no catalogue found there was nothing to change, so this case leaves with its own
        // code before the message about the rollback.
        if (e.kind() == StoreError::NotFound)
            return 2;
        err << "A katalógus nem változott: a kiszolgáló az egész munkát visszavonta.\n";
        return 1;
    }
}

} // namespace tekavo
