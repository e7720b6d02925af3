#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

class Store;

// "report NAME [--type T] [--search SZÖVEG] [--sort MEZŐ] [--az KULCS] [--group CSOPORT [--key K]]
//  [--from ÉÉÉÉ-HH-NN --to ÉÉÉÉ-HH-NN] --pdf FÁJL": a printed list into a PDF file, through the
// same layouts and view queries as the program's preview. Returns the exit code; 64 for a
// wrong use. Throws StoreError.
int ReportCommand(Store& store, QStringList args, QTextStream& out, QTextStream& err);

} // namespace tekavo
