// The desktop program's start-up: the command line, the assets folder, and
// the window or headless driver on SDL2 and libsndfile.
#pragma once

#include <string>

#include "platform/driver.h"
#include "platform/headless.h"

namespace plat {

// The assets folder next to the program, or where it is installed.
std::string find_assets_dir();
// Headless drawing on an SDL surface, recording through libsndfile.
HeadlessBackend desktop_headless_backend();
// The window driver: SDL2 window, renderer, input and audio device.
int run_window(const Options& options, const App& app);
// Parses the command line and runs the chosen driver.
int run_main(int argc, char** argv, const App& app);

}  // namespace plat
