// Small value types shared by the platform's modules.
#pragma once

#include <cstdint>

namespace plat {

// A colour as red, green, blue (and alpha), 0 to 255 each.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kWhite{255, 255, 255, 255};

// An axis-aligned rectangle in screen pixels, borders included.
struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// How far a press area reaches beyond its art on each side, in screen pixels.
struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The screen every app draws on: 480 x 640 pixels, scaled to the window.
inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 640;
inline constexpr int kNominalFrameRate = 60;

}  // namespace plat
