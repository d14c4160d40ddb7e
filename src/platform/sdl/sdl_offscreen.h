// The headless driver's picture on SDL: a software renderer on a surface in
// memory, saved with SDL_image.
#pragma once

#include <memory>
#include <string>

#include "platform/offscreen.h"
#include "platform/runtime.h"

namespace plat {

// A surface of scale device pixels to a screen pixel, drawing with the
// runtime's fonts; null where SDL cannot make one.
std::unique_ptr<Offscreen> make_sdl_offscreen(const Runtime& rt, const std::string& assets_dir,
                                              double scale);

}  // namespace plat
