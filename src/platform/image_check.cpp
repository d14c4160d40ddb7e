#include "platform/image_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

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

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What one of a length's units is in the picture's units, as the
// rasteriser reads it (96 to the inch): a share (%) of `percent_of`, em and
// ex of the font's size. An unknown unit counts as none.
double unit_factor(std::string_view unit, double percent_of, double font) {
    static constexpr struct {
        std::string_view unit;
        double factor;
    } kUnits[] = {{"px", 1},         {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4},
                  {"cm", 96 / 2.54}, {"in", 96},        {"em", 1},  {"ex", 0.52}};
    if (unit.starts_with("%")) return percent_of / 100;
    for (const auto& u : kUnits)
        if (unit.starts_with(u.unit))
            return u.unit == "em" || u.unit == "ex" ? font * u.factor : u.factor;
    return 1;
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

// A viewBox of four numbers, the last two (its width and height, kept in
// *w and *h) plain lengths.
bool plain_view_box(std::string_view v, double* w, double* h) {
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
    if (got != 4 || !plain_length(parts[2], false) || !plain_length(parts[3], false)) return false;
    *w = number_value(parts[2]);
    *h = number_value(parts[3]);
    return true;
}

// The size in pixels of a length whose unit is one of plain_length's.
double length_in_pixels(std::string_view v) {
    while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
    size_t n = number_length(v);
    return number_value(v.substr(0, n)) * unit_factor(v.substr(n), 0, 0);
}

// Whether the text holds one <svg> element, after nothing but the XML
// declaration, comments and a doctype, whose tag is plain name="value"
// attributes and gives a size: width and height, or a viewBox. The
// rasteriser cannot draw one without a size, and failing to it loses memory.
// The viewport's width and height (the viewBox's, or else the tag's) are
// kept in *view_w and *view_h.
bool has_plain_size(std::string_view svg, double* view_w, double* view_h) {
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
        if (name == "viewBox" && !(view_box = plain_view_box(value, view_w, view_h))) return false;
        if (name == "width" && !view_box) *view_w = length_in_pixels(value);
        if (name == "height" && !view_box) *view_h = length_in_pixels(value);
    }
    return (width && height) || view_box;
}

// A space as the rasteriser's reader takes it.
bool is_reader_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The shapes a stroke is drawn along; a dash pattern on any other element
// (a group) reaches every shape inside it.
bool is_shape(std::string_view name) {
    static constexpr std::string_view kShapes[] = {"path", "rect",     "circle", "ellipse",
                                                   "line", "polyline", "polygon"};
    return std::find(std::begin(kShapes), std::end(kShapes), name) != std::end(kShapes);
}

// Whether a shape begins while a gradient has exactly one colour stop, as
// the rasteriser reads the text: a tag runs from a '<' to the next '>'
// (quotes and comments do not count), its name up to the first space, and
// a <stop> belongs to the gradient begun last. Each shape takes a copy of
// its gradient as it then is, and the rasteriser fills a one-stop
// gradient's colours from 256 stops read from that one, past the end of its
// memory. (Which gradient a shape names is not looked at: any may be it.)
bool paints_with_one_stop(std::string_view svg) {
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
        } else if (is_shape(name)) {
            if (left_one || stops == 1) return true;
        }
    }
    return false;
}

// A tag's name: from after its '<' up to the first space, '/' or '>'.
std::string_view tag_name(std::string_view tag) {
    while (!tag.empty() && is_reader_space(tag.front())) tag.remove_prefix(1);
    size_t n = 0;
    while (n < tag.size() && !is_reader_space(tag[n]) && tag[n] != '/' && tag[n] != '>') ++n;
    return tag.substr(0, n);
}

// The values of every property `name` in a tag, as attribute or in a style:
// the text after each name up to the closing quote, ';' or '>'.
template <typename Each>
void each_property(std::string_view tag, std::string_view name, Each each) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        size_t i = at + name.size();
        if (i < tag.size() && tag[i] == '-') continue;  // a longer name (stroke-width-x)
        while (i < tag.size() && (is_reader_space(tag[i]) || tag[i] == '=' || tag[i] == ':' ||
                                  tag[i] == '"' || tag[i] == '\''))
            ++i;
        size_t end = i;
        while (end < tag.size() && tag[end] != '"' && tag[end] != '\'' && tag[end] != ';' &&
               tag[end] != '>')
            ++end;
        each(tag.substr(i, end - i));
    }
}

// The length at the start of s, n characters of number (0: none, read as
// 0): its size (huge where it overflows) and the letters or % after it.
struct Length {
    double value;
    std::string_view unit;
    size_t end;  // past the unit
};
Length length_at(std::string_view s, size_t n) {
    const double v = n ? std::fabs(number_value(s.substr(0, n))) : 0;
    size_t u = n;
    while (u < s.size() && (std::isalpha(static_cast<unsigned char>(s[u])) || s[u] == '%')) ++u;
    return {std::isfinite(v) ? v : 1e300, s.substr(n, u - n), u};
}

// Each number of a value list with its unit: f(number, unit).
template <typename Each>
void each_length(std::string_view list, Each each) {
    for (size_t i = 0; i < list.size();) {
        const size_t n = number_length(list.substr(i));
        if (n == 0) {
            ++i;
            continue;
        }
        const Length l = length_at(list.substr(i), n);
        each(l.value, l.unit);
        i += l.end;
    }
}

// The rasteriser reads a dash pattern's first 8 items only.
constexpr int kRasteriserDashItems = 8;

// Each item of a dash pattern as the rasteriser reads it, with its unit:
// f(number, unit). Items stand apart by spaces and commas, and each is the
// number it begins with (a sign aside; none is 0), whatever follows.
template <typename Each>
void each_dash(std::string_view list, Each each) {
    int items = 0;
    for (size_t i = 0; i < list.size() && items < kRasteriserDashItems;) {
        if (is_reader_space(list[i]) || list[i] == ',') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < list.size() && !is_reader_space(list[end]) && list[end] != ',') ++end;
        std::string_view item = list.substr(i, end - i);
        i = end;
        ++items;
        if (item.front() == '+' || item.front() == '-') item.remove_prefix(1);
        const Length l = length_at(item, number_length(item));
        each(l.value, l.unit);
    }
}

// A tag's outline length at most: its numbers' count times the largest of
// them (a share counted as the whole viewport), times pi (an arc's or a
// curve's length is within that of its control points' polygon, or half a
// circle's).
double outline_bound(std::string_view tag, double viewport) {
    double count = 0, largest = 0;
    for (size_t i = 0; i < tag.size();) {
        if (tag[i] == '#') {  // a colour
            ++i;
            while (i < tag.size() && std::isxdigit(static_cast<unsigned char>(tag[i]))) ++i;
            continue;
        }
        size_t n = number_length(tag.substr(i));
        if (n == 0) {
            ++i;
            continue;
        }
        double v = std::fabs(number_value(tag.substr(i, n)));
        largest = std::max(largest, std::isfinite(v) ? v : 1e300);
        if (i + n < tag.size() && tag[i + n] == '%') largest = std::max(largest, viewport);
        ++count;
        i += n;
    }
    return count * largest * 3.1416;
}

// The work the rasteriser is asked for by every dashed stroke: how many
// dashes (and gaps) they cut their outlines into, and those dashes' area as
// a share of the viewport's, their count times the widest stroke's share of
// its diagonal. Dash lengths and widths are read in each unit as the
// rasteriser reads them, a share of the viewport's diagonal (over the root
// of 2) for %, of the font's size for em and ex (the smallest size any
// element names for a dash, the largest for a width; a size that is itself
// relative makes them unknown, as small or as large as can be).
struct DashWork {
    double dashes = 0, area = 0;
};

DashWork dash_work(std::string_view svg, double view_w, double view_h) {
    const double viewport = std::sqrt(view_w * view_w + view_h * view_h) / std::sqrt(2.0);
    double font_min = 12, font_max = 12, widest = 1, outlines = 0;
    std::vector<std::string_view> tags;
    for (size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at)) {
        size_t end = svg.find('>', at + 1);
        if (end == std::string_view::npos) break;
        std::string_view tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.find("stroke") == std::string_view::npos &&
            tag.find("font-size") == std::string_view::npos && !is_shape(tag_name(tag)))
            continue;
        tags.push_back(tag);
        each_property(tag, "font-size", [&](std::string_view v) {
            each_length(v, [&](double x, std::string_view unit) {
                if (unit.starts_with("%") || unit.starts_with("em") || unit.starts_with("ex")) {
                    font_min = 0;
                    font_max = 1e300;
                } else {
                    font_min = std::min(font_min, x * unit_factor(unit, 0, 0));
                    font_max = std::max(font_max, x * unit_factor(unit, 0, 0));
                }
            });
        });
        if (is_shape(tag_name(tag))) outlines += outline_bound(tag, viewport);
    }
    for (std::string_view tag : tags)
        each_property(tag, "stroke-width", [&](std::string_view v) {
            each_length(v, [&](double x, std::string_view unit) {
                widest = std::max(widest, x * unit_factor(unit, viewport, font_max));
            });
        });
    DashWork work;
    for (std::string_view tag : tags)
        each_property(tag, "stroke-dasharray", [&](std::string_view v) {
            double least = 0, most = 0, values = 0;
            each_dash(v, [&](double x, std::string_view unit) {
                least += x * unit_factor(unit, viewport, font_min);
                most += x * unit_factor(unit, viewport, font_max);
                ++values;
            });
            if (values == 0 || most <= 1e-6) return;  // drawn as a solid line
            double outline = is_shape(tag_name(tag)) ? outline_bound(tag, viewport) : outlines;
            double dashes = least > 0 ? outline * values / least : 1e300;
            work.dashes += dashes;
            work.area += dashes * widest / viewport;
        });
    return work;
}

}  // namespace

std::string svg_refusal(std::string_view svg) {
    if (svg.find("</svg>") == std::string_view::npos) return "is cut short";
    // The rasteriser reads the text only up to a NUL byte.
    if (svg.find('\0') != std::string_view::npos) return "is not text (holds a NUL byte)";
    double view_w = 0, view_h = 0;
    if (!has_plain_size(svg, &view_w, &view_h))
        return "has no plain <svg> tag with a size (width and height, or a viewBox)";
    if (paints_with_one_stop(svg)) return "paints with a gradient of one colour stop";
    size_t elements = 0, numbers = 0;

    for (size_t i = 0; i < svg.size();) {
        char c = svg[i];
        if (c == '<' && i + 1 < svg.size() &&
            std::isalpha(static_cast<unsigned char>(svg[i + 1]))) {
            if (++elements > kMaxSvgElements)
                return "has more than " + std::to_string(kMaxSvgElements) + " elements";
            ++i;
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
        i += n;
    }
    const DashWork dashes = dash_work(svg, view_w, view_h);
    if (!(dashes.dashes <= kMaxSvgDashes) || !(dashes.area <= kMaxSvgDashArea))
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
