// Takes what is mixed, as the headless driver records it to a file.
#pragma once

namespace plat {

class Recorder {
public:
    virtual ~Recorder() = default;
    // Appends count stereo samples, interleaved (2 * count floats).
    virtual void write(const float* samples, int count) = 0;
};

}  // namespace plat
