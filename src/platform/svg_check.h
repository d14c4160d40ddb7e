// A look at an SVG text before it goes to the rasteriser: the rasteriser's
// work grows with the elements times the picture's pixels and with the
// dashes of each stroke, and it draws whatever part of a cut file it can
// read. A text beyond these bounds, which no real art comes near, is
// refused and its art shows as the plain labelled shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline constexpr size_t kMaxSvgElements = 2000;
inline constexpr size_t kMaxSvgNumbers = 20000;
// The most dashes the strokes could have: coordinates' count times the
// largest coordinate, over the shortest dash pattern.
inline constexpr double kMaxSvgDashes = 2e6;

// Why the rasteriser is not given this SVG text ("is cut short", "has
// more than 2000 elements"), or "" when it may be.
std::string svg_refusal(std::string_view svg);

}  // namespace plat
