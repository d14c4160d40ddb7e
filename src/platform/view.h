// Screen pixels to device pixels: the one rounding every canvas uses.
//
// A canvas draws the 480 x 640 screen at a scale and an offset (a window
// letterboxes). The device rectangle of a fill, an art or the screen is
// computed here, so that the backends and the frame comparison agree on the
// pixel every call lands on.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/art.h"
#include "platform/types.h"

namespace plat {

// device = offset + screen * scale; the offsets are whole device pixels.
struct View {
    double scale = 1, off_x = 0, off_y = 0;
    bool operator==(const View&) const = default;
};

// A rectangle of device pixels.
struct DeviceRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DeviceRect&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
    // Whether the two share a pixel.
    bool overlaps(const DeviceRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h &&
               o.y < y + h;
    }
    // Whether every pixel of o lies inside this one.
    bool contains(const DeviceRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    // The smallest rectangle holding both (an empty one adds nothing).
    DeviceRect united(const DeviceRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        int l = std::min(x, o.x), t = std::min(y, o.y);
        int r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
        return DeviceRect{l, t, r - l, b - t};
    }
};

// The nearest whole device pixel.
inline int device_round(double v) {
    return int(std::lround(v));
}

// The rectangle a fill from (x1, y1) to (x2, y2) covers: one thinner than a
// device pixel shows as one whole device pixel on its centre line.
inline DeviceRect device_fill_rect(const View& v, double x1, double y1, double x2, double y2) {
    double left = v.off_x + std::min(x1, x2) * v.scale,
           right = v.off_x + std::max(x1, x2) * v.scale;
    double top = v.off_y + std::min(y1, y2) * v.scale,
           bottom = v.off_y + std::max(y1, y2) * v.scale;
    if (bottom - top < 1) {
        double mid = std::floor((top + bottom) / 2);
        top = mid;
        bottom = mid + 1;
    }
    if (right - left < 1) {
        double mid = std::floor((left + right) / 2);
        left = mid;
        right = mid + 1;
    }
    return DeviceRect{device_round(left), device_round(top), device_round(right - left),
                      device_round(bottom - top)};
}

// The size in device pixels an art is rasterised at.
inline int device_size(double screen_pixels, const View& v) {
    return std::max(1, device_round(screen_pixels * v.scale));
}

// The screen's rectangle on the device: exactly what a full-screen art at
// (0, 0) covers, so that a clear never shows a column of its own colour
// beside the screen's background at a fractional scale.
inline DeviceRect device_screen_rect(const View& v) {
    return DeviceRect{device_round(v.off_x), device_round(v.off_y), device_size(kScreenWidth, v),
                      device_size(kScreenHeight, v)};
}

// The rectangle an art drawn with its origin at (x, y) covers.
inline DeviceRect device_art_rect(const View& v, const Art& art, double x, double y) {
    return DeviceRect{device_round(v.off_x + (x - art.ox) * v.scale),
                      device_round(v.off_y + (y - art.oy) * v.scale), device_size(art.w, v),
                      device_size(art.h, v)};
}

}  // namespace plat
