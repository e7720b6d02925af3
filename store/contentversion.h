#pragma once

#include <QByteArray>

namespace tekavo {

class Store;

// What identifies the catalogue file's content across connections and program runs:
// its header (which holds the count of changes written) and the file's size, times and
// path, read while no one can write. Equal values, the same content; empty when it
// cannot tell (inside a transaction, a journal that does not count the changes).
QByteArray catalogueContentVersion(Store& store);

// The versions of the Unicode library and of its Hungarian collation: texts upper-cased
// and sort keys made by the store's rules stay the same while these do.
QByteArray textRulesVersion();

} // namespace tekavo
