#include "maint/core/cataloguefolder.h"

#include "maint/core/paradoximport.h"
#include "store/serveraddress.h"
#include "store/serverstore.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDir>

#include <optional>

namespace tekavo {

void CatalogueOpening::tableProgress(const QString&, qint64, qint64) {}
void CatalogueOpening::stepStarted(OpeningStep) {}
void CatalogueOpening::stepEnded(OpeningStep) {}
void CatalogueOpening::imported(const QList<ParadoxTableResult>&) {}
void CatalogueOpening::opened(Store&) {}

namespace {

// Tells the reporter that a long step has ended, however it ends.
class LongStep
{
public:
    LongStep(CatalogueOpening& reporter, OpeningStep step) : m_reporter(reporter), m_step(step)
    {
        m_reporter.stepStarted(m_step);
    }
    ~LongStep() { m_reporter.stepEnded(m_step); }
    LongStep(const LongStep&) = delete;
    LongStep& operator=(const LongStep&) = delete;

private:
    CatalogueOpening& m_reporter;
    OpeningStep m_step;
};

// A catalogue in a folder: made when the folder is empty, brought across from Paradox
// tables, upgraded when it has an older shape. False when the user declined or a refusal
// was shown; `step` follows the steps, for the caller's report of a StoreError.
bool openFolderCatalogue(Store& store, const QString& folder, CatalogueOpening& reporter,
                         const OpeningOptions& options, OpeningStep& step)
{
    const Store::FolderState state = Store::folderState(folder);
    const bool empty = state == Store::FolderState::Missing || state == Store::FolderState::Empty;
    const QString source = options.importFrom.isEmpty() ? folder : options.importFrom;
    // Paradox tables: those named by the program, or a folder kept in them.
    const bool import = options.offerImport && state != Store::FolderState::Catalogue &&
                        (!options.importFrom.isEmpty() ||
                         (state == Store::FolderState::Foreign && holdsParadoxCatalogue(folder)));
    if (!import && state != Store::FolderState::Catalogue && !(empty && options.createWhenEmpty))
        throw StoreError(
            QStringLiteral("A mappa nem tartalmaz katalógust: %1").arg(QDir::toNativeSeparators(folder)),
            StoreError::NotFound);

    // Programs that have the folder open, on any computer: nothing changes.
    if (options.refuseWhileInUse) {
        const QString inUse = CatalogueInUseMessage(folder);
        if (!inUse.isEmpty()) {
            reporter.showError(inUse);
            return false;
        }
    }

    QList<ParadoxTableResult> results;
    if (import) {
        if (!reporter.askImport(source))
            return false;
        step = OpeningStep::Import;
        LongStep progress(reporter, step);
        // Upgraded before it takes the catalogue's name: the folder holds a complete
        // current catalogue afterwards, or what it held before.
        results = ImportParadoxCatalogue(source, folder, reporter,
                                         [&reporter](const QString& table, qint64 done, qint64 total) {
                                             reporter.tableProgress(table, done, total);
                                         });
    } else if (empty && options.createWhenEmpty) {
        step = OpeningStep::Create;
        LongStep progress(reporter, step);
        Store::createCatalogue(folder);
    }

    step = OpeningStep::Open;
    store.open(folder);

    // An older shape (made by an older version, or an import that an older version
    // of this program left un-upgraded): the upgrade is offered instead of failing
    // on the first missing field.
    step = OpeningStep::Upgrade;
    if (NeedsUpgrade(store)) {
        switch (reporter.askUpgrade(folder)) {
        case UpgradeAnswer::Stop:
            store.close();
            return false;
        case UpgradeAnswer::OpenAsIs:
            break;
        case UpgradeAnswer::Upgrade: {
            // Another copy of the program works on the old shape: it must be closed first.
            const QString inUse = CatalogueInUseMessage(folder);
            if (!inUse.isEmpty()) {
                store.close();
                reporter.showError(inUse);
                return false;
            }
            bool upgraded = false;
            {
                LongStep progress(reporter, step);
                upgraded = UpgradeDatabase(store, reporter);
            }
            if (!upgraded) {
                store.close();
                return false;
            }
            break;
        }
        }
    }
    if (import)
        reporter.imported(results);
    reporter.opened(store);
    return true;
}

// A catalogue on a server: made only by `tekavo copy`, so nothing is created or brought
// across here. Programs of the catalogue that use it are counted by the server's own list
// of connections (the folder's use mark has no place on a server).
bool openServerCatalogue(Store& store, const QString& text, CatalogueOpening& reporter,
                         const OpeningOptions& options, OpeningStep& step)
{
    QString mistake;
    const std::optional<ServerAddress> address = parseServerAddress(text, &mistake);
    if (!address)
        throw StoreError(mistake, StoreError::NotFound);
    if (!options.importFrom.isEmpty())
        throw StoreError(QStringLiteral("Paradox táblák csak adatbázis mappába vehetők át; a kiszolgálóra a "
                                        "„tekavo copy” parancs visz át katalógust."),
                         StoreError::NotFound);

    step = OpeningStep::Open;
    if (options.refuseWhileInUse) {
        ServerStore probe;
        probe.open(*address);
        if (const int users = probe.otherCatalogueConnections(); users > 0) {
            reporter.showError(CatalogueInUseText(users));
            return false;
        }
    }
    try {
        store.open(text);
    } catch (const StoreError& e) {
        // No such database, or one without the catalogue's tables: as a folder without one.
        if (e.kind() == StoreError::NotFound)
            step = OpeningStep::Folder;
        throw;
    }

    step = OpeningStep::Upgrade;
    if (NeedsUpgrade(store)) {
        switch (reporter.askUpgrade(address->displayText())) {
        case UpgradeAnswer::Stop:
            store.close();
            return false;
        case UpgradeAnswer::OpenAsIs:
            break;
        case UpgradeAnswer::Upgrade: {
            // The server's upgrade refuses while other connections of the catalogue's
            // programs are there, this store's own among them: it is closed meanwhile.
            store.close();
            bool upgraded = false;
            {
                LongStep progress(reporter, step);
                upgraded = UpgradeServerCatalogue(*address, reporter);
            }
            if (!upgraded)
                return false;
            step = OpeningStep::Open;
            store.open(text);
            break;
        }
        }
    }
    reporter.opened(store);
    return true;
}

} // namespace

bool OpenCatalogueFolder(Store& store, const QString& folder, CatalogueOpening& reporter,
                         const OpeningOptions& options)
{
    OpeningStep step = OpeningStep::Folder;
    try {
        const bool opened = isServerAddress(folder)
                                ? openServerCatalogue(store, folder, reporter, options, step)
                                : openFolderCatalogue(store, folder, reporter, options, step);
        if (!opened)
            return false;
    } catch (const StoreError& e) {
        store.close();
        reporter.stepFailed(step, e);
        return false;
    }

    if (options.touchUp) {
        try {
            TouchUpSchema(store);
        } catch (const StoreError& e) {
            reporter.stepFailed(OpeningStep::TouchUp, e);
            return false;
        }
    }
    // Never fails: a catalogue that cannot take them works without.
    if (options.viewIndexes)
        store.ensureViewIndexes();
    return true;
}

void TouchUpSchema(Store& store)
{
    bool hasIsbn = false;
    for (const QString& f : store.fieldNames(QStringLiteral("konyv")))
        hasIsbn = hasIsbn || f.compare(QLatin1String("isbn"), Qt::CaseInsensitive) == 0;
    if (!hasIsbn)
        store.exec(QStringLiteral("ALTER TABLE konyv ADD isbn CHAR(15);"));

    bool hasKind = false;
    for (const QString& f : store.fieldNames(QStringLiteral("tipus")))
        hasKind = hasKind || f.compare(QLatin1String("altipus"), Qt::CaseInsensitive) == 0;
    if (hasKind)
        return;
    static const char* steps[] = {
        "ALTER TABLE tipus ADD altipus INT;",
        "CREATE TABLE altipus (altipus INT, altipus_nev CHAR(15), PRIMARY KEY (altipus));",
        "INSERT INTO altipus VALUES (1, 'Könyv');",
        "INSERT INTO altipus VALUES (2, 'Zene');",
        "INSERT INTO altipus VALUES (3, 'Film');",
        "INSERT INTO altipus VALUES (4, 'Szoftver');",
        "INSERT INTO altipus VALUES (5, 'Kotta');",
        "UPDATE tipus SET altipus = 1;",
        "UPDATE tipus SET altipus = 1 WHERE tipus = 1;",
        "UPDATE tipus SET altipus = 4 WHERE tipus = 2;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 3;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 4;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 5;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 6;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 7;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 8;",
        "UPDATE tipus SET altipus = 5 WHERE tipus = 9;",
    };
    for (const char* s : steps)
        store.exec(QString::fromUtf8(s));
}

} // namespace tekavo
