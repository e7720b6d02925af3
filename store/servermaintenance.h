#pragma once

#include "store/serveraddress.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tekavo {

// How a maintenance run on a server catalogue went.
struct ServerMaintenanceResult
{
    // Other connections of the catalogue's programs to the database when the run was to
    // begin. Above 0 the run was refused and nothing was changed.
    int otherUsers = 0;
    // What the version upgrade added ("tábla polc", "mező konyv.sorszam"); empty when the
    // catalogue was current already.
    QStringList added;
};

// Told the name of each table (or step) as the run reaches it; may throw to stop the run,
// which then rolls back.
using ServerMaintenanceStep = std::function<void(const QString& step)>;

// Drops and re-creates the secondary indexes of every catalogue table as the schema
// describes them (any other index of those tables goes), and rebuilds the key indexes
// (REINDEX). The whole run is one transaction: a failure or a lost connection leaves every
// index as it was. Refused, untouched, while another program of the catalogue is connected
// to the database (otherUsers). A table another client holds makes the run give up after
// a few seconds with a Busy error instead of waiting. Throws StoreError (NotFound when the
// database holds no catalogue).
ServerMaintenanceResult rebuildServerIndexes(const ServerAddress& address,
                                             const ServerMaintenanceStep& step = {});

// Brings the server catalogue to the current tables and fields, in one transaction: a
// missing table is made with its indexes, a missing field of a table is added with the
// values the folder upgrade gives it (the running number of every item in key order, a
// lookup's name copied from its table, torolve 'N', ar and sorozat 0). A catalogue made by
// `tekavo copy` is current already: nothing changes then (added stays empty). Refused like
// the index rebuild. Throws StoreError.
ServerMaintenanceResult upgradeServerCatalogue(const ServerAddress& address,
                                               const ServerMaintenanceStep& step = {});

} // namespace tekavo
