#pragma once

#include <string>
#include <string_view>

namespace tekavo {

// The catalogue's UPPER, on UTF-8 text: Unicode full upper-casing with the Hungarian
// rules (ICU, locale "hu"). The SQL function UPPER and the search box's texts held in
// memory both use it, so that they can never differ.
void upperUtf8(std::string_view in, std::string& out);

} // namespace tekavo
