#pragma once

// What the item editor's window building and its commands share.

#include "store/dataset.h"
#include "store/schema.h"

namespace tekavo::itemeditorparts {

// The column's type in the item table, for the numeric-only boxes.
inline FieldType columnType(Table& tbl, const QString& column)
{
    const int i = tbl.fieldIndex(column);
    return i < 0 ? FieldType::Unknown : tbl.fields().at(i).type;
}

inline int columnSize(Table& tbl, const QString& column)
{
    const int i = tbl.fieldIndex(column);
    return i < 0 ? 0 : tbl.fields().at(i).size;
}

inline bool isNumeric(FieldType t)
{
    return t == FieldType::Int || t == FieldType::AutoInc || t == FieldType::Float;
}

} // namespace tekavo::itemeditorparts
