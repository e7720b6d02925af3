#pragma once

#include "reports/engine/reportlayout.h"

#include <QStringList>

namespace tekavo::reports {

// A grouping of a grouped list: the item's key field, the picker of a single group.
struct GroupOption
{
    QString caption;
    QString keyField;    // "mufaj"; the name field is keyField + "_nev"
    QString pickTable;   // lookup table of the picker
    int scope;           // `tip` of the picker's rows; -1: all rows
    QString pickCaption; // title of the picker

    QString nameField() const { return keyField + QStringLiteral("_nev"); }
    // The joined lookup's name, then the title; named with their tables, as the item table
    // keeps name copies of the same names.
    QString orderBy() const
    {
        return QStringLiteral("ORDER BY ") + keyField + QLatin1Char('.') + nameField() +
               QStringLiteral(", konyv.cim");
    }
};

struct GroupedInfo
{
    QString windowCaption;
    QString windowName; // frm_NyomKonyv3 ...
    QString heading;
    QString identifier; // empty: none printed
    QString brand;
    QString layoutName;
    QList<GroupOption> options;
};
GroupedInfo groupedInfo(int type);

// The report query of a grouped list without its condition (one column or join a line).
QStringList groupedQueryLines(int type);
// The condition lines: the item type, the single group when `groupKey` >= 0, and the order.
QString groupedCondition(int type, const GroupOption& option, int groupKey);
ReportLayout groupedLayout(int type, const GroupOption& option);

// The complete statement of the report: the fixed part followed by the condition lines.
QStringList groupedSql(int type, const GroupOption& option, int groupKey);

} // namespace tekavo::reports
