// Takes what is mixed, as the headless driver records it to a file.
#pragma once

#include <string>

namespace plat {

class Recorder {
public:
    virtual ~Recorder() = default;
    // Appends count stereo samples, interleaved (2 * count floats); false
    // once a write has failed (the later ones do nothing).
    virtual bool write(const float* samples, int count) = 0;
    // Completes the file; false with why when it could not be written whole
    // (then no file is left).
    virtual bool finish(std::string& why) = 0;
};

}  // namespace plat
