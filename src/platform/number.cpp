#include "platform/number.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace plat {

bool parse_double(std::string_view text, double& out) {
    std::string_view body = text.substr(text.starts_with('-') ? 1 : 0);
    if (body.empty()) return false;
    const char first = body.front();
    const bool starts_right = (first >= '0' && first <= '9') || first == '.' || first == 'i' ||
                              first == 'I' || first == 'n' || first == 'N';
    if (!starts_right) return false;
    // strtod would also read a hexadecimal number; from_chars reads "0x1" as
    // 0 followed by text, which is not a whole number.
    if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return false;
    const std::string copy(text);  // strtod wants a terminated string
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

}  // namespace plat
