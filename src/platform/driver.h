// What every driver shares: the app it runs and the program's options.
// The desktop's drivers are a window and headless (on a virtual clock):
//
//   rinjapel [--assets DIR] [--sdk manual|auto] [--store FILE] [--frames N] [--timing]
//   rinjapel --headless [--script FILE|-] [--record FILE.wav] [--assets DIR]
//            [--sdk manual|auto] [--store FILE] [--scale N]
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace plat {

// A folder of the assets the app reads, and what is lost without it; the
// app cannot run without a needed one.
struct AssetFolder {
    std::string name;  // "art"
    bool needed = false;
    std::string without;  // "pictures show as plain shapes"
};

// What an app hands the drivers: how to build it on a runtime, and where
// it starts.
struct App {
    std::string title;
    std::string first_screen;
    std::vector<AssetFolder> asset_folders;
    // Registers the app's kinds, screens, fonts, sprites and sounds.
    std::function<void(Runtime& rt, const std::string& assets_dir)> build;
    // Where a driver whose sounds come over a network shows that a sound
    // waits for its file, in screen pixels: the centre of the sign, and its
    // diameter.
    double waiting_sign_x = 0, waiting_sign_y = 0, waiting_sign_size = 0;
};

struct Options {
    bool headless = false;
    std::string script;  // "-" reads standard input
    std::string record;  // a WAV file to write what is mixed
    std::string assets;  // the assets folder
    bool sdk_auto = false;
    bool sdk_given = false;
    // The file of what the device keeps between runs: the window's is in the
    // user's config folder unless named; a headless run keeps nothing
    // unless one is named.
    std::string store;
    double scale = 1;       // headless: device pixels per screen pixel
    long long frames = -1;  // window: end after this many frames (-1: run until closed)
    bool timing = false;    // print how long the start took to the first frame drawn, and
                            // each wake of the resting audio device to its first callback
    double started = 0;     // when the program started, seconds on the driver's clock
    bool reduced_motion = false;  // decorations stand still and nothing flashes
};

// Parses the command line; false with error set on a bad one ("" for --help).
bool parse_options(int argc, char** argv, Options& out, std::string& error);
// The command line's usage lines.
const char* usage_text();
// Checks the assets folder before the start: a folder missing, unreadable or
// without a needed sub-folder is named in one line and gives false; a
// missing sub-folder that is not needed is named in one line.
bool check_assets_dir(const std::string& dir, const std::vector<AssetFolder>& folders);

}  // namespace plat
