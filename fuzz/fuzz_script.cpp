// Fuzzes the headless driver's script parser with arbitrary bytes: it either
// gives commands that hold to what the driver relies on, or one error line
// that names the bad line.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = plat::parse_script(text, error);
    if (!script) {
        require(error.rfind("line ", 0) == 0 && error.find('\n') == std::string::npos);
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
