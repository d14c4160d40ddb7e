#include "platform/image_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace plat {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at the start of s (digits, a point, an
// exponent), or 0.
size_t number_length(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    if (i == 0 || (i == 1 && s[0] == '.')) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_digit(s[j])) {
            i = j;
            while (i < s.size() && is_digit(s[i])) ++i;
        }
    }
    return i;
}

double number_value(std::string_view s) {
    std::string text(s.substr(0, std::min<size_t>(s.size(), 64)));
    return std::strtod(text.c_str(), nullptr);
}

// The sum of one stroke-dasharray's values, whose text starts at s (after
// the name): up to the closing quote, ';' or '>'.
double dash_sum(std::string_view s) {
    size_t i = 0;
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '=' || s[i] == ':' || s[i] == '"' || s[i] == '\''))
        ++i;
    double sum = 0;
    while (i < s.size() && s[i] != '"' && s[i] != '\'' && s[i] != ';' && s[i] != '>') {
        if (size_t n = number_length(s.substr(i))) {
            sum += number_value(s.substr(i, n));
            i += n;
        } else {
            ++i;
        }
    }
    return sum;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A length as an <svg> tag gives it, a number of at least 0.001 and at most
// a million, with an absolute unit or none (a share or a font's size is not
// known before the picture is read).
bool plain_length(std::string_view v, bool unit_allowed) {
    while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
    while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
    size_t n = number_length(v);
    if (n == 0) return false;
    std::string_view unit = v.substr(n);
    if (!unit.empty() && !(unit_allowed && (unit == "px" || unit == "pt" || unit == "pc" ||
                                            unit == "mm" || unit == "cm" || unit == "in")))
        return false;
    double x = number_value(v.substr(0, n));
    return x >= 1e-3 && x <= 1e6;
}

// A viewBox of four numbers, the last two (its width and height) plain lengths.
bool plain_view_box(std::string_view v) {
    std::string_view parts[4];
    int got = 0;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && (is_space(v[i]) || v[i] == ',')) ++i;
        if (i == v.size()) break;
        size_t start = i;
        if (v[i] == '-' || v[i] == '+') ++i;
        size_t n = number_length(v.substr(i));
        if (n == 0 || got == 4) return false;
        i += n;
        parts[got++] = v.substr(start, i - start);
    }
    return got == 4 && plain_length(parts[2], false) && plain_length(parts[3], false);
}

// Whether the text holds one <svg> element, after nothing but the XML
// declaration, comments and a doctype, whose tag is plain name="value"
// attributes and gives a size: width and height, or a viewBox. The
// rasteriser cannot draw one without a size, and failing to it loses memory.
bool has_plain_size(std::string_view svg) {
    size_t at = 0;
    while (true) {
        at = svg.find('<', at);
        if (at == std::string_view::npos || at + 1 >= svg.size()) return false;
        if (svg[at + 1] != '?' && svg[at + 1] != '!') break;
        size_t end = svg.find('>', at);
        if (end == std::string_view::npos) return false;
        at = end + 1;
    }
    std::string_view tag = svg.substr(at + 1);
    if (!tag.starts_with("svg") || tag.size() < 4 || !(is_space(tag[3]) || tag[3] == '>'))
        return false;
    // No other <svg> anywhere: a later one would set the size again.
    for (size_t k = svg.find("<svg", at + 1); k != std::string_view::npos;
         k = svg.find("<svg", k + 1))
        if (k + 4 >= svg.size() || is_space(svg[k + 4]) || svg[k + 4] == '>' || svg[k + 4] == '/')
            return false;
    size_t i = 3;
    bool width = false, height = false, view_box = false;
    while (true) {
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size()) return false;
        if (tag[i] == '>' || tag.substr(i).starts_with("/>")) break;
        size_t name_start = i;
        while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) ||
                                  tag[i] == ':' || tag[i] == '-' || tag[i] == '_' || tag[i] == '.'))
            ++i;
        std::string_view name = tag.substr(name_start, i - name_start);
        if (name.empty()) return false;
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') return false;
        ++i;
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
        size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return false;
        std::string_view value = tag.substr(i + 1, close - i - 1);
        i = close + 1;
        if (value.find('<') != std::string_view::npos || value.find('>') != std::string_view::npos)
            return false;
        if (name == "width" && !(width = plain_length(value, true))) return false;
        if (name == "height" && !(height = plain_length(value, true))) return false;
        if (name == "viewBox" && !(view_box = plain_view_box(value))) return false;
    }
    return (width && height) || view_box;
}

// A space as the rasteriser's reader takes it.
bool is_reader_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether a shape begins while a gradient has exactly one colour stop, as
// the rasteriser reads the text: a tag runs from a '<' to the next '>'
// (quotes and comments do not count), its name up to the first space, and
// a <stop> belongs to the gradient begun last. Each shape takes a copy of
// its gradient as it then is, and the rasteriser fills a one-stop
// gradient's colours from 256 stops read from that one, past the end of its
// memory. (Which gradient a shape names is not looked at: any may be it.)
bool paints_with_one_stop(std::string_view svg) {
    static constexpr std::string_view kShapes[] = {"path", "rect",     "circle", "ellipse",
                                                   "line", "polyline", "polygon"};
    int stops = -1;         // of the gradient begun last; -1 before the first
    bool left_one = false;  // an earlier gradient was left with one stop
    for (size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at)) {
        size_t end = svg.find('>', at + 1);
        if (end == std::string_view::npos) break;
        std::string_view tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        size_t i = 0;
        while (i < tag.size() && is_reader_space(tag[i])) ++i;
        size_t n = i;
        while (n < tag.size() && !is_reader_space(tag[n])) ++n;
        std::string_view name = tag.substr(i, n - i);
        if (name == "linearGradient" || name == "radialGradient") {
            left_one = left_one || stops == 1;
            stops = 0;
        } else if (name == "stop") {
            if (stops >= 0) ++stops;
        } else if (std::find(std::begin(kShapes), std::end(kShapes), name) != std::end(kShapes)) {
            if (left_one || stops == 1) return true;
        }
    }
    return false;
}

}  // namespace

std::string svg_refusal(std::string_view svg) {
    if (svg.find("</svg>") == std::string_view::npos) return "is cut short";
    // The rasteriser reads the text only up to a NUL byte.
    if (svg.find('\0') != std::string_view::npos) return "is not text (holds a NUL byte)";
    if (!has_plain_size(svg))
        return "has no plain <svg> tag with a size (width and height, or a viewBox)";
    if (paints_with_one_stop(svg)) return "paints with a gradient of one colour stop";
    size_t elements = 0, numbers = 0;
    double largest = 0, finest_dash = 0;
    for (size_t i = 0; i < svg.size();) {
        char c = svg[i];
        if (c == '<' && i + 1 < svg.size() &&
            std::isalpha(static_cast<unsigned char>(svg[i + 1]))) {
            if (++elements > kMaxSvgElements)
                return "has more than " + std::to_string(kMaxSvgElements) + " elements";
            ++i;
            continue;
        }
        if (c == 's' && svg.substr(i).starts_with("stroke-dasharray")) {
            i += 16;
            double sum = dash_sum(svg.substr(i, 512));
            if (sum > 0 && (finest_dash == 0 || sum < finest_dash)) finest_dash = sum;
            // A pattern that adds to nothing (or is not a number) draws a solid line.
            continue;
        }
        if (c == '#') {  // a colour, no number
            ++i;
            while (i < svg.size() && std::isxdigit(static_cast<unsigned char>(svg[i]))) ++i;
            continue;
        }
        // Every run of digits counts (after a path's command letter too): the
        // count errs on the side of too many.
        bool starts = is_digit(c) || (c == '.' && i + 1 < svg.size() && is_digit(svg[i + 1]));
        if (!starts) {
            ++i;
            continue;
        }
        size_t n = std::max<size_t>(1, number_length(svg.substr(i)));
        if (++numbers > kMaxSvgNumbers)
            return "has more than " + std::to_string(kMaxSvgNumbers) + " numbers";
        double v = number_value(svg.substr(i, n));
        if (std::isfinite(v))
            largest = std::max(largest, v);
        else
            largest = 1e300;
        i += n;
    }
    if (finest_dash > 0 &&
        double(numbers) * std::max(1.0, largest) * 2 / finest_dash > kMaxSvgDashes)
        return "has dashes too fine to draw";
    return "";
}

// Why a PNG is not decoded, from its chunks: one that runs past the end of
// the file (the decoder would read on past it), or a picture larger than
// kMaxPngSide a side or kMaxPngPixels in all. "" for one that may be, or for
// bytes that are no PNG at all (the image library names those).
std::string png_refusal(std::string_view bytes) {
    if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) return "";
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    size_t at = 8;
    bool first = true;
    while (true) {
        if (bytes.size() - at < 12 || be32(at) > bytes.size() - at - 12) return "is cut short";
        std::string_view type = bytes.substr(at + 4, 4);
        if (first) {
            if (type != "IHDR" || be32(at) < 8) return "is damaged (no header first)";
            uint32_t w = be32(at + 8), h = be32(at + 12);
            if (w > kMaxPngSide || h > kMaxPngSide || uint64_t(w) * h > kMaxPngPixels)
                return "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, too large";
            first = false;
        }
        if (type == "IEND") return "";
        at += 12 + be32(at);
    }
}

}  // namespace plat
