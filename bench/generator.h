#pragma once

#include <QString>

namespace tekavo {

class Store;

struct GeneratorOptions
{
    int items = 10000;
    unsigned seed = 42;
};

// Fills an empty catalogue with synthetic items: about half books, the rest over
// the other eight types; Hungarian titles, names and publishers; lookup rows under
// their scope codes; name copies; some items lent (some overdue); lists and contents.
void generateCatalogue(Store& store, const GeneratorOptions& options);

} // namespace tekavo
