#pragma once

#include "maint/core/cataloguefolder.h"

#include <QString>

class QTextStream;

namespace tekavo {

// Prints what the maintenance window would show. The questions of opening a folder are
// answered as the command line works, never by waiting for input: an import only when
// the command asks for one (only then is it offered), an older shape opened as it is
// (`tekavo upgrade` upgrades it).
class ConsoleReporter : public CatalogueOpening
{
public:
    // `noCatalogue`: the command's words for a folder without a catalogue.
    ConsoleReporter(QTextStream& out, QTextStream& err, const QString& folder = QString(),
                    const QString& noCatalogue = QStringLiteral("A mappa nem tartalmaz katalógust: "));

    void setStatus(const QString& text) override;
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& text) override;
    void showInfo(const QString& text) override;
    bool askImport(const QString&) override { return true; }
    UpgradeAnswer askUpgrade(const QString&) override { return UpgradeAnswer::OpenAsIs; }
    void stepFailed(OpeningStep step, const StoreError& e) override;
    void imported(const QList<ParadoxTableResult>& results) override;

    bool failed = false;
    // Exit 2 when the folder holds no catalogue, 1 for any other failure.
    int exitCode = 1;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_folder;
    QString m_noCatalogue;
};

// How each kind of command opens the folder: none creates a catalogue or touches the
// schema up (that is the catalogue program's start).
// Commands that read or change the catalogue: exit 2 when the folder holds none.
OpeningOptions ReadingCommandOpening();
// `tekavo reindex|upgrade`: refused, untouched, while a catalogue program has the
// folder open; the operation makes the view indexes after its work.
OpeningOptions MaintenanceCommandOpening();
// `tekavo import-paradox`: the Paradox tables of `from` into the folder; the import's
// upgrade makes the view indexes.
OpeningOptions ImportCommandOpening(const QString& from);

} // namespace tekavo
