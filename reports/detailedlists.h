#pragma once

#include "reports/reportlayout.h"

class QWidget;

namespace tekavo {
class Dataset;
}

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

// Previews the detailed list of the view's rows (its search and order), or with
// `currentOnly` the data sheet of the view's current item. The view itself is not changed:
// the data sheet reads only the current row, so the view shows all its rows throughout.
void PrintDetailed(const Dataset& view, int type, const QString& sortText, bool currentOnly,
                   QWidget* owner = nullptr);

} // namespace tekavo::reports
