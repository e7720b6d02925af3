/*
 * Sends what happens while a catalogue folder is opened or maintained to two text streams, plain
 * lines to one and errors to the other. The outcome stays behind in failed and exitCode, which the
 * caller reads afterwards. The functions at the end build the option sets with which commands open
 * a folder.
 */
#include "cli/consolereporter.h"

#include "store/serveraddress.h"
#include "store/storeerror.h"

#include <QDir>
#include <QTextStream>

namespace tekavo {

ConsoleReporter::ConsoleReporter(QTextStream& out, QTextStream& err, const QString& folder,
                                 const QString& noCatalogue)
    : m_out(out), m_err(err), m_folder(folder), m_noCatalogue(noCatalogue)
{
}

void ConsoleReporter::setStatus(const QString& text)
{
    m_out << text << "\n";
}

void ConsoleReporter::showError(const QString& text)
{
    // Leaves exitCode as it is, so an error shown only here ends with the initial 1.
    failed = true;
    // Lines already buffered go out first, so that the error follows them when both streams end in
    // one terminal.
    m_out.flush();
    m_err << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << "\n";
    m_err.flush();
}

void ConsoleReporter::showInfo(const QString& text)
{
    m_out << text << "\n";
}

void ConsoleReporter::stepFailed(OpeningStep step, const StoreError& e)
{
    // Each call sets the code anew: a later failure at another step turns a 2 back into 1.
    exitCode = step == OpeningStep::Folder ? 2 : 1;
    failed = true;
    m_out.flush();
    // A server says itself what it lacks (no such database, no catalogue in it, a wrong address).
    const bool ownWords = step == OpeningStep::Folder && !isServerAddress(m_folder);
    m_err << (ownWords ? m_noCatalogue + QDir::toNativeSeparators(m_folder) : e.message()) << "\n";
}

void ConsoleReporter::imported(const QList<ParadoxTableResult>& results)
{
    for (const ParadoxTableResult& r : results)
        m_out << r.table << ": " << r.rowsRead << " sor olvasva, " << r.rowsWritten << " sor írva\n";
}

OpeningOptions ReadingCommandOpening()
{
    OpeningOptions o;
    o.createWhenEmpty = false;
    o.offerImport = false;
    o.touchUp = false;
    return o;
}

OpeningOptions MaintenanceCommandOpening()
{
    OpeningOptions o = ReadingCommandOpening();
    o.refuseWhileInUse = true;
    o.viewIndexes = false;
    return o;
}

OpeningOptions ImportCommandOpening(const QString& from)
{
    // Starts from the defaults, not from ReadingCommandOpening, so offerImport is not switched
    // off.
    OpeningOptions o;
    o.importFrom = from;
    o.createWhenEmpty = false;
    o.touchUp = false;
    o.viewIndexes = false;
    return o;
}

} // namespace tekavo
