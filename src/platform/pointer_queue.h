// The window driver's pointer events, queued from the system's event loop
// until the frames that take them.
//
// A press and its release are never handed to one frame: a click shorter
// than a frame, or a tap during a slow frame, comes to the app as a press in
// one frame and the release in the next, so that each is seen in exactly one
// frame and a drag that starts is also ended.
//
// The pointer stands where the system last reported it: a frame in which no
// event arrived is handed that point, not the origin, so that a finger held
// still on the player's knob keeps it where it is.
#pragma once

#include <deque>
#include <functional>

#include "platform/runtime.h"

namespace plat {

// A pointer event in screen pixels. Hold stands for a frame in which the
// button stays as it is (a key's press held down).
struct PointerEvent {
    enum Type { Down, Move, Up, Hold } type;
    double x, y;
};

class PointerQueue {
public:
    // Whether something over the app (an ad's overlay) takes a press at a
    // screen point; a press it takes does not reach the app.
    using PressFilter = std::function<bool(double x, double y)>;

    void push(PointerEvent e) { pending_.push_back(e); }
    bool empty() const { return pending_.empty(); }
    // Moves this frame's events into input: the moves, then at most one
    // change of the button (a press or a release) or one held frame; later
    // events wait for the next frames. The input's pointer is the last point reported, whether or
    // not an event came this frame.
    void take(FrameInput& input, const PressFilter& taken_by_overlay);

private:
    std::deque<PointerEvent> pending_;
    double x_ = 0, y_ = 0;  // where the system last reported the pointer
};

}  // namespace plat
