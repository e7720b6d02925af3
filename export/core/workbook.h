#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tekavo {

class Dataset;

// Writes a dataset to a workbook (Office Open XML): a header row of display labels,
// then one row a record; each checked field is a column, in field order. Written in
// constant memory, row after row. `step(row)` runs after each record; a false answer
// stops there and the rows written so far are kept. Throws StoreError.
void WriteWorkbook(const Dataset& data, const QList<bool>& checked, const QString& path,
                   const std::function<bool(int)>& step = {});

} // namespace tekavo
