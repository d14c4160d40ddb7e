#include "platform/frame_pacer.h"

#include <cmath>

#include "platform/types.h"

namespace plat {

// A quarter frame of slack keeps a 60 Hz display's jitter from skipping a
// frame and doubling the next; beyond the catch-up, time owed is let go.
int FramePacer::due(double now_seconds, int catch_up) {
    const double period = 1.0 / kNominalFrameRate;
    owed_ = last_ < 0 ? period : owed_ + (now_seconds - last_);
    last_ = now_seconds;
    int n = int(std::floor((owed_ + period / 4) / period));
    if (n > catch_up) {
        n = catch_up;
        owed_ = n * period;
    }
    if (n < 0) n = 0;
    owed_ -= n * period;
    return n;
}

}  // namespace plat
