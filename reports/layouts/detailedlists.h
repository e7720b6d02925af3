#pragma once

#include "reports/engine/reportlayout.h"

namespace tekavo::reports {

// The detailed list of an item type (1..9): heading, report title, identifier, brand.
struct DetailedInfo
{
    QString heading;
    QString title;
    double detailHeight;
    QString identifier;
    QString brand;
    QString layoutName; // TqrKonyv2 ...
};
DetailedInfo detailedInfo(int type);

// The layout of an item type's detailed list, with the sort text under the heading.
ReportLayout detailedLayout(int type, const QString& sortText);

} // namespace tekavo::reports
