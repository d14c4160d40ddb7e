/*
 * Builds JSON text by appending to one string as calls arrive, with no tree and no stack of open
 * containers. One flag, shared by the calls, says whether the next item needs a comma. Nesting and
 * key order are not checked, so callers must pair begins with ends and give each key one value.
 */
#include "platform/json.h"

#include <cmath>
#include <cstdio>

namespace plat {

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as below 0x20; they are copied
    // unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Puts a comma before every value but the first of an object or array.
void JsonWriter::separate() {
    if (need_comma_) out_ += ',';
    need_comma_ = true;
}

void JsonWriter::begin_object() {
    separate();
    out_ += '{';
    need_comma_ = false;
}

void JsonWriter::end_object() {
    out_ += '}';
    // The closed container is itself an item of its parent, so one flag serves any depth.
    need_comma_ = true;
}

void JsonWriter::begin_array() {
    separate();
    out_ += '[';
    need_comma_ = false;
}

void JsonWriter::end_array() {
    out_ += ']';
    need_comma_ = true;
}

void JsonWriter::key(std::string_view k) {
    separate();
    append_json_string(out_, k);
    out_ += ':';
    // The value follows the colon directly: key a, then 1, then key b gives "a":1,"b":.
    need_comma_ = false;
}

void JsonWriter::value(std::string_view s) {
    separate();
    append_json_string(out_, s);
}

void JsonWriter::value(double d) {
    separate();
    // JSON has no infinity or NaN.
    if (!std::isfinite(d)) {
        out_ += "null";
        return;
    }
    char buf[32];
    // Keeps ten significant digits: 0.1 + 0.2 is written as 0.3.
    std::snprintf(buf, sizeof buf, "%.10g", d);
    out_ += buf;
}

void JsonWriter::value(long long i) {
    separate();
    out_ += std::to_string(i);
}

void JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

}  // namespace plat
