#include "platform/screen_fit.h"

#include "platform/canvas.h"

namespace plat {

// The letterbox of canvas.h, kept with the display's size
bool ScreenFit::fit(int width, int height) {
    const View v = letterbox(width, height);
    const bool changed = !(v == view_) || width != width_ || height != height_;
    view_ = v;
    width_ = width;
    height_ = height;
    return changed;
}

// One more frame; the rate over a second once one has passed
void FrameRateMeter::count(double now_seconds) {
    if (start_ < 0) start_ = now_seconds;
    ++frames_;
    if (now_seconds - start_ >= 1.0) {
        rate_ = frames_ / (now_seconds - start_);
        frames_ = 0;
        start_ = now_seconds;
    }
}

}  // namespace plat
