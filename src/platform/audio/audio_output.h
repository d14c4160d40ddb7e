// Plays the mixer's output on a device. A backend mixes straight into its
// device's callback; without a device it runs the mixer on a virtual clock,
// so that positions keep advancing in real time, and keeps trying to get one
// back. Without any output the host mixes one frame's samples each step.
#pragma once

namespace plat {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Called by the frame loop every frame, with a monotonic clock.
    virtual void tick(double now_seconds) = 0;
    // Called by the frame loop after the frame's logic, so that a sound the
    // frame started reaches the device without waiting for the next tick.
    virtual void after_frame() {}
    // Holds all sound while the app is in the background.
    virtual void set_paused(bool paused) = 0;
    // Whether sound reaches a real device just now.
    virtual bool has_device() const = 0;
};

}  // namespace plat
