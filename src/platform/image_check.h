// A look at an image file's bytes before they go to its decoder. For an
// SVG: the rasteriser's work grows with the elements times the picture's
// pixels and with the dashes of each stroke, it draws whatever part of a
// cut file it can read, and it reads past the memory of a gradient that has
// one colour stop when a shape is painted with it. For a PNG: the decoder
// reads on past a chunk cut short. A file beyond these bounds, which no
// real art comes near, is refused and its art shows as the plain labelled
// shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline constexpr size_t kMaxSvgElements = 2000;
inline constexpr size_t kMaxSvgNumbers = 20000;
// The most dashes (and gaps) the dashed strokes could be cut into, each
// outline's length at most over its pattern's mean length, in any unit; and
// the most area those dashes could cover, their count times the widest
// stroke, in viewports.
inline constexpr double kMaxSvgDashes = 20000;
inline constexpr double kMaxSvgDashArea = 10000;

// Why the rasteriser is not given this SVG text ("is cut short", "has
// more than 2000 elements", "paints with a gradient of one colour stop"),
// or "" when it may be.
std::string svg_refusal(std::string_view svg);

// The largest PNG, in pixels a side and in all.
inline constexpr uint32_t kMaxPngSide = 8192;
inline constexpr uint64_t kMaxPngPixels = uint64_t(4096) * 4096;

// Why a PNG is not decoded, from its chunks: one that runs past the end of
// the file (the decoder would read on past it), or a picture larger than
// kMaxPngSide a side or kMaxPngPixels in all. "" for one that may be, or for
// bytes that are no PNG at all (the image library names those).
std::string png_refusal(std::string_view bytes);

}  // namespace plat
