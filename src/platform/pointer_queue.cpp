#include "platform/pointer_queue.h"

namespace plat {

// Takes the moves up to the first change of the button and that change, so
// a press or a release is seen at its own point; a press that the overlay
// takes reaches the app as no press; with no event the pointer stays put.
void PointerQueue::take(FrameInput& input, const PressFilter& taken_by_overlay) {
    input.went_down = input.went_up = false;
    while (!pending_.empty()) {
        const PointerEvent e = pending_.front();
        pending_.pop_front();
        x_ = e.x;
        y_ = e.y;
        if (e.type == PointerEvent::Move) continue;
        if (e.type == PointerEvent::Hold) break;
        if (e.type == PointerEvent::Down)
            input.went_down = !(taken_by_overlay && taken_by_overlay(e.x, e.y));
        else
            input.went_up = true;
        break;
    }
    input.pointer_x = x_;
    input.pointer_y = y_;
}

}  // namespace plat
