// A picture off the screen that the headless driver draws frames on and
// saves; the backend that draws provides it.
#pragma once

#include <string>

#include "platform/canvas.h"

namespace plat {

class Offscreen {
public:
    virtual ~Offscreen() = default;
    virtual Canvas& canvas() = 0;
    // Writes what was drawn as a PNG file, whole or not at all; false (with
    // why) if it cannot.
    virtual bool save_png(const std::string& path, std::string& why) = 0;
};

}  // namespace plat
