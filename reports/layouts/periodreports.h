#pragma once

#include "reports/engine/reportlayout.h"

#include <QDate>
#include <QStringList>

namespace tekavo::reports {

// Whole-collection reports, each over its own query of the items.
QStringList acquisitionsQueryLines();
QStringList lentQueryLines();
QStringList statisticsQueryLines();

ReportLayout acquisitionsLayout(const QDate& from, const QDate& to);
ReportLayout lentLayout();
ReportLayout statisticsLayout();

} // namespace tekavo::reports
