// Reading numbers from text, the same on every toolchain.
#pragma once

#include <string_view>

namespace plat {

// Reads the whole text as a decimal number as std::from_chars reads a double:
// an optional minus, digits with an optional point and exponent, or inf and
// nan; no leading space or plus, no hexadecimal. False, out untouched, for
// anything else or a number beyond a double's range. (Some toolchains' C++
// libraries have no floating-point from_chars.)
bool parse_double(std::string_view text, double& out);

}  // namespace plat
