// Paces a driver that is called back on the display's refresh (a browser's
// animation frames): how many of the app's frames, at 60 a second of elapsed
// time, each callback owes, whatever the refresh rate, catching up at most a
// few frames after a pause.
#pragma once

namespace plat {

class FramePacer {
public:
    static constexpr int kMaxCatchUp = 4;

    // The frames owed at now (seconds, monotonic); the first call owes one.
    // At most catch_up (more where the driver let frames wait on purpose).
    int due(double now_seconds, int catch_up = kMaxCatchUp);
    // Forgets the time since the last call (the app was away).
    void restart() { last_ = -1; }

private:
    double last_ = -1;
    double owed_ = 0;  // seconds not yet run
};

}  // namespace plat
