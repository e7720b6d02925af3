#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

// tekavo copy --from A --to B: a whole catalogue from a folder or server to another that
// holds none yet. Progress per table on `err`, the row counts of both sides on `out`.
// Exit 0 done, 1 failure (nothing kept on the target), 2 no catalogue at the source,
// 64 a wrong use (a missing option, a wrong server address).
int CopyCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace tekavo
