#pragma once

#include "maint/core/maintenance.h"

#include <QList>
#include <QString>

namespace tekavo {

class Store;
class StoreError;

// The steps of opening a database folder, in the order they run.
enum class OpeningStep
{
    Folder,     // the folder holds no catalogue and nothing makes one
    Create,     // a missing or empty folder gets a new, empty catalogue
    Import,     // a catalogue kept as Paradox tables is brought across
    Open,       // the catalogue is opened
    Upgrade,    // a catalogue of an older shape is brought up to date
    TouchUp,    // the fields the catalogue program adds itself (isbn, the kinds of types)
    ViewIndexes // the store's own indexes for the item views
};

// What a program answers when the catalogue has an older shape.
enum class UpgradeAnswer
{
    Upgrade,  // upgrade it now
    OpenAsIs, // work on it in its old shape
    Stop      // do not open it
};

// How a program takes part in opening a database folder: it answers the questions,
// shows the progress (through MaintenanceReporter: statuses, steps, the errors and
// completion messages of the import and the upgrade) and decides what the user sees
// when a step fails. A program without a user to ask answers by its options, never
// by waiting for input.
class CatalogueOpening : public MaintenanceReporter
{
public:
    // `source` holds the Paradox tables of an older catalogue: whether to bring them
    // across. False leaves the folder as it is.
    virtual bool askImport(const QString& source) = 0;
    // The catalogue of `folder` (or the server's address as shown) has an older shape (NeedsUpgrade).
    virtual UpgradeAnswer askUpgrade(const QString& folder) = 0;
    // The rows of one Paradox table read so far.
    virtual void tableProgress(const QString& table, qint64 done, qint64 total);
    // A long step (Create, Import, Upgrade) begins or ends: a program may show a
    // progress window for it. Ended also when the step fails, before stepFailed.
    virtual void stepStarted(OpeningStep step);
    virtual void stepEnded(OpeningStep step);
    // A step failed with an error of the store; the catalogue is closed, unless the
    // step was the touch-up (the catalogue is then open in its current shape).
    virtual void stepFailed(OpeningStep step, const StoreError& error) = 0;
    // The import is done and the catalogue open in the current shape: the rows per table.
    virtual void imported(const QList<ParadoxTableResult>& results);
    // The catalogue is open in its current shape (or as the program accepted it); the
    // touch-up and the view indexes follow.
    virtual void opened(Store& store);
};

struct OpeningOptions
{
    // A missing or empty folder gets a new catalogue (otherwise: the Folder step fails).
    bool createWhenEmpty = true;
    // Paradox tables in the folder are offered for import.
    bool offerImport = true;
    // An import asked for by name: the Paradox tables of this folder are brought into
    // the database folder when it holds no catalogue yet (one that does is opened as it
    // is). Empty: the folder's own tables, when it has them.
    QString importFrom;
    // Refused, untouched, while a catalogue program has the folder open (CatalogueUseMark).
    bool refuseWhileInUse = false;
    // The fields the catalogue program adds itself when it starts.
    bool touchUp = true;
    // The store's own indexes for the item views (the maintenance operations make them
    // themselves, after their work).
    bool viewIndexes = true;
};

// Opens the catalogue of `folder` in `store` for a program: creates it when the folder
// is empty, offers the import of Paradox tables, offers the upgrade of an older shape,
// touches the schema up and makes the view indexes, in that order, as `options` says.
// `folder` may be a server's address instead (isServerAddress): its catalogue is opened,
// never created or imported (`tekavo copy` puts one there); a wrong address or a database
// without a catalogue fails at the Folder step, an unreachable server or a refused login
// at the Open step; while in use counts the server's connections of the programs.
// True when every step asked for is done. False when the user declined, a refusal was
// shown (showError) or a step failed (stepFailed); the store is then closed unless
// only the touch-up failed. Never throws StoreError.
bool OpenCatalogueFolder(Store& store, const QString& folder, CatalogueOpening& reporter,
                         const OpeningOptions& options = {});

// The fields the catalogue program adds itself to a catalogue that lacks them: konyv.isbn,
// tipus.altipus with the altipus table and the kind of each type. A current catalogue is
// left as it is. Throws StoreError.
void TouchUpSchema(Store& store);

} // namespace tekavo
