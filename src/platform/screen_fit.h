// What every driver does with its display, beside FramePacer: the screen
// letterboxed on it (a new size or place draws the next frame whole), a
// device point taken back to the screen, the frame rate measured over each
// second, and a colour packed as 0xRRGGBBAA for a page's canvas.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/view.h"

namespace plat {

// The screen's place on a display of device pixels.
class ScreenFit {
public:
    // Fits the screen to a display of width x height device pixels, as
    // large as it goes, centred; true when the display's size or the
    // screen's place changed since the last fit (its pixels are lost).
    bool fit(int width, int height);
    const View& view() const { return view_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The screen point under a device point.
    double screen_x(double device_x) const { return (device_x - view_.off_x) / view_.scale; }
    double screen_y(double device_y) const { return (device_y - view_.off_y) / view_.scale; }

private:
    View view_;
    int width_ = -1, height_ = -1;
};

// The frames a driver runs in each second, counted as they run.
class FrameRateMeter {
public:
    // The count begins at now (else at the first frame counted).
    void start(double now_seconds) {
        start_ = now_seconds;
        frames_ = 0;
    }
    // Counts a frame run at now; once a second has passed since the count
    // began, the rate is measured and the count begins again.
    void count(double now_seconds);
    // Frames a second over the last whole second measured; 0 before one.
    double rate() const { return rate_; }

private:
    double start_ = -1;
    int frames_ = 0;
    double rate_ = 0;
};

// A colour as 0xRRGGBBAA.
inline uint32_t pack_rgba(Color c) {
    return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
}

}  // namespace plat
