// Fuzzes the headless driver's script parser with arbitrary bytes: it either
// gives commands that hold to what the driver relies on, or one error line
// that names the bad line, printable as it is: no control byte, no byte
// that is no UTF-8, no byte-order mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/script.h"

namespace {

// Stops the run where a parse result breaks what the driver relies on.
void require(bool ok) {
    if (!ok) std::abort();
}

// The number of lines of a text, as the parser counts them.
int line_count(std::string_view text) {
    int n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

// Whether a message is plain printable UTF-8: no control byte, no byte that
// is no character, no byte-order mark or direction mark.
bool printable_text(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xe  ? 3
                   : (c >> 3) == 0x1e ? 4
                                      : 0;
        if (n == 0 || i + n > s.size() || c < 0x20 || c == 0x7f) return false;
        uint32_t v = n == 1 ? c : c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
            v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        }
        if ((v >= 0x80 && v <= 0x9f) || v == 0xfeff || (v >= 0x202a && v <= 0x202e) ||
            (v >= 0x2066 && v <= 0x2069) || (v >= 0xd800 && v <= 0xdfff))
            return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = plat::parse_script(text, error);
    if (!script) {
        require(error.rfind("line ", 0) == 0 && printable_text(error));
        return 0;
    }
    int last = 0;
    for (const plat::Command& c : *script) {
        require(c.line > last && c.line <= line_count(text));
        last = c.line;
        using Op = plat::Command::Op;
        if (c.op == Op::Frames) require(c.count >= 0 && c.count <= 100000000);
        if (c.op == Op::Down || c.op == Op::Move || c.op == Op::Tap)
            require(c.x == c.x && c.y == c.y && c.x > -1e9 && c.x < 1e9 && c.y > -1e9 && c.y < 1e9);
        if (c.op == Op::DisplayHeight) require(c.a >= 1 && c.a <= 100000);
        if (c.op == Op::SdkConsent) require(c.a >= 0 && c.a <= 3 && c.b >= 0 && c.b <= 3);
        if (c.op == Op::SdkNew || c.op == Op::SdkOld) {
            require(!c.text.empty());
            for (const auto& [k, v] : c.entries) require(!k.empty());
        }
    }
    return 0;
}
