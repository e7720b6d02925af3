#pragma once

#include <string>
#include <string_view>

namespace tekavo {

// The catalogue's UPPER, on UTF-8 text: Unicode full upper-casing with the Hungarian
// rules (ICU, locale "hu"). The SQL function UPPER and the search box's texts held in
// memory both use it, so that they can never differ.
void upperUtf8(std::string_view in, std::string& out);
// The same upper case appended to `out`; true when the text needed ICU on the whole
// (a character from U+0800 on or ill-formed UTF-8), false when a table lookup per
// character sufficed.
bool appendUpperUtf8(std::string_view in, std::string& out);

} // namespace tekavo
