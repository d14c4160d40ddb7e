// Fitting a text to its box: at its font's own size where it fits; else a
// smaller size, a step at a time, down to a floor; at the floor broken into
// lines at the box's width; and what still does not fit cut, its last line
// ending in an ellipsis. A text never spills out of its box.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The smallest a text is set, as a share of its font's size.
inline constexpr double kMinTextScale = 0.6;

// How a backend measures its fonts, at a share of the font's own size: a
// line's advance width and the height from one line to the next, in the
// box's units.
struct TextMeasure {
    std::function<double(std::string_view line, double scale)> width;
    std::function<double(double scale)> line_height;
};

struct FittedText {
    double scale = 1;  // the share of the font's size it is set at
    std::vector<std::string> lines;
};

// The longest start of a UTF-8 text within max_chars characters and
// max_lines lines ("\n" ends a line), in bytes.
size_t fitting_bytes(std::string_view text, size_t max_chars, size_t max_lines);
// As much of a text as a box of w x h could show at the smallest size (as
// many lines as fit, of as many of the narrowest characters as fit), for a
// font of that height and line height at its own size: what is fitted is
// bounded by the box whatever the text.
std::string_view box_share(std::string_view text, double w, double h, double font_height,
                           double line_height);

// Fits a text (UTF-8; "\n" always breaks) to a box of w x h; wrap: its lines
// break at the box's width at every size, not only at the floor.
FittedText fit_text(std::string_view text, double w, double h, bool wrap, const TextMeasure& m);

}  // namespace plat
