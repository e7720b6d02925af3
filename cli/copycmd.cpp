// tekavo copy: a catalogue moved between a folder and a PostgreSQL server (or two of either).
#include "cli/copycmd.h"

#include "cli/commandline.h"
#include "store/cataloguecopy.h"
#include "store/serveraddress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace tekavo {

namespace {

// How the copy names a side: a server by its address as read (it holds no password),
// a folder by its path.
QString sideText(const QString& side)
{
    // CopyCommand refuses an address that does not parse before it calls this, so the empty text
    // is only a fallback.
    if (isServerAddress(side)) {
        const std::optional<ServerAddress> a = parseServerAddress(side, nullptr);
        return a ? a->displayText() : QString();
    }
    // A relative path is resolved against the working directory, so "." is shown as the full
    // folder path.
    return QDir::toNativeSeparators(QDir(side).absolutePath());
}

void printCounts(const QList<CopiedTable>& tables, QTextStream& out)
{
    out << "Tábla\tForrás\tCél\n";
    for (const CopiedTable& t : tables)
        out << t.table << '\t' << t.sourceRows << '\t' << t.targetRows << '\n';
}

} // namespace

// A wrong use leaves by throwing cli::WrongUse, a StoreError from the copy by the return value. An
// option given twice keeps its last value.
int CopyCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString from, to;
    // optionValue moves i onto the value and the loop steps past it: with --from A --to B, i goes
    // 0 to 1, then 2 to 3, and ends at 4.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--from"))
            from = cli::optionValue(args, i);
        else if (args[i] == QLatin1String("--to"))
            to = cli::optionValue(args, i);
        else
            cli::unknownArgument(args[i]);
    }
    if (from.isEmpty())
        throw cli::WrongUse{QStringLiteral("hiányzik a --from (adatbázis mappa vagy kiszolgáló cím)")};
    if (to.isEmpty())
        throw cli::WrongUse{QStringLiteral("hiányzik a --to (adatbázis mappa vagy kiszolgáló cím)")};
    // Both addresses are checked before the copy starts, so a mistyped one counts as a wrong use
    // and not as a failed copy. A folder path is not checked here.
    for (const QString& side : {from, to}) {
        QString mistake;
        if (isServerAddress(side) && !parseServerAddress(side, &mistake))
            throw cli::WrongUse{mistake};
    }
    QElapsedTimer timer;
    timer.start();
    err << "Másolás: " << sideText(from) << " -> " << sideText(to) << "\n";
    err.flush();
    try {
        const QList<CopiedTable> tables = copyCatalogue(from, to, [&](const QString& table, qint64 rows) {
            // Flushed per table so that progress shows at once. It goes to err, which keeps out
            // free for the counts when it is redirected.
            err << table << ": " << rows << " sor\n";
            err.flush();
        });
        printCounts(tables, out);
        qint64 rows = 0;
        for (const CopiedTable& t : tables)
            rows += t.targetRows;
        // Elapsed milliseconds become seconds with one decimal and a decimal comma: 12340 gives
        // "12,3".
        out << "Kész: " << tables.size() << " tábla, " << rows << " sor, "
            << QString::number(timer.elapsed() / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
            << " mp.\n";
        out.flush();
        return 0;
    } catch (const CopyCountMismatch& e) {
        // The exception carries the counts of both sides, so the user can see which table differs.
        printCounts(e.tables, out);
        out.flush();
        err << e.message() << "\n";
        return 1;
    } catch (const StoreError& e) {
        out.flush();
        err << e.message() << "\nA célon nem maradt semmi a másolásból.\n";
        return e.kind() == StoreError::NotFound ? 2 : 1;
    }
}

} // namespace tekavo
