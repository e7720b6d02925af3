#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

class Store;

// "tekavo import --type T FÁJL [--sep S] [--qualifier Q] [--encoding E] [--map M]
// [--dry-run] [--skip-bad]": items from a delimited text or a workbook. Exit 0 done (or
// a dry run), 1 nothing written (refused rows, a wrong header, an error), 64 a wrong use
// (named on `err`). Throws StoreError.
int ImportCommand(Store& store, const QStringList& args, QTextStream& out, QTextStream& err);

// "tekavo import-isbn FÁJL [--dry-run]": books from a list of ISBNs through the configured
// source, with their covers when they are asked for. Exit 0 done (bad ISBNs and books
// not found are listed), 1 when the source gave no answer for some, 64 a wrong use.
int ImportIsbnCommand(Store& store, const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace tekavo
