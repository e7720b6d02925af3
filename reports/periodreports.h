#pragma once

#include "reports/reportlayout.h"

#include <QDate>
#include <QStringList>

class QWidget;

namespace tekavo {
class Store;
}

namespace tekavo::reports {

// Whole-collection reports, each over its own query of the items.
QStringList acquisitionsQueryLines();
QStringList lentQueryLines();
QStringList statisticsQueryLines();

ReportLayout acquisitionsLayout(const QDate& from, const QDate& to);
ReportLayout lentLayout();
ReportLayout statisticsLayout();

// Items acquired from `from` to `to`, both days included.
void PrintAcquisitions(Store& store, const QDate& from, const QDate& to, QWidget* owner = nullptr);
// Items lent out now, by item type.
void PrintLent(Store& store, QWidget* owner = nullptr);
// Item counts and total value per item type.
void PrintStatistics(Store& store, QWidget* owner = nullptr);

} // namespace tekavo::reports
