#include "platform/pointer_queue.h"

namespace plat {

// Takes the moves up to the first change of the button and that change, so
// a press or a release is seen at its own point; a press that the overlay
// takes reaches the app as no press.
void PointerQueue::take(FrameInput& input, const PressFilter& taken_by_overlay) {
    input.went_down = input.went_up = false;
    while (!pending_.empty()) {
        const PointerEvent e = pending_.front();
        pending_.pop_front();
        input.pointer_x = e.x;
        input.pointer_y = e.y;
        if (e.type == PointerEvent::Move) continue;
        if (e.type == PointerEvent::Down)
            input.went_down = !(taken_by_overlay && taken_by_overlay(e.x, e.y));
        else
            input.went_up = true;
        break;
    }
}

}  // namespace plat
