// What every driver shares: the app it runs and the program's options.
// The desktop's drivers are a window and headless (on a virtual clock):
//
//   rinjapel [--assets DIR] [--sdk manual|auto] [--frames N] [--timing]
//   rinjapel --headless [--script FILE|-] [--record FILE.wav] [--assets DIR]
//            [--sdk manual|auto] [--scale N]
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"

namespace plat {

// What an app hands the drivers: how to build it on a runtime, and where
// it starts.
struct App {
    std::string title;
    std::string first_screen;
    // Registers the app's kinds, screens, fonts, sprites and sounds.
    std::function<void(Runtime& rt, const std::string& assets_dir)> build;
};

struct Options {
    bool headless = false;
    std::string script;  // "-" reads standard input
    std::string record;  // a WAV file to write what is mixed
    std::string assets;  // the assets folder
    bool sdk_auto = false;
    bool sdk_given = false;
    double scale = 1;       // headless: device pixels per screen pixel
    long long frames = -1;  // window: end after this many frames (-1: run until closed)
    bool timing = false;    // print how long the start took to the first frame drawn
    double started = 0;     // when the program started, seconds on the driver's clock
};

// Parses the command line; false with error set on a bad one ("" for --help).
bool parse_options(int argc, char** argv, Options& out, std::string& error);
// The command line's usage lines.
const char* usage_text();

}  // namespace plat
