#pragma once

#include "reports/engine/paginator.h"

#include <functional>

class QPrinter;

namespace tekavo::reports {

// Prints laid-out pages (1..count, `pageAt` gives each) on a printer that has been set up;
// 0 for from and to prints them all.
bool printPages(QPrinter& printer, int count, const std::function<Page(int)>& pageAt, int fromPage = 0,
                int toPage = 0);

} // namespace tekavo::reports
