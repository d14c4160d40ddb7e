#include "platform/driver.h"

#include <cstdlib>

namespace plat {

namespace {

const char* kUsage =
    "usage: rinjapel [--assets DIR] [--sdk manual|auto] [--frames N] [--timing]\n"
    "       rinjapel --headless [--script FILE|-] [--record FILE.wav] [--assets DIR]\n"
    "                [--sdk manual|auto] [--scale N]\n";

}  // namespace

bool parse_options(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            dst = argv[++i];
            return true;
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--script") {
            if (!value(out.script)) return false;
        } else if (a == "--record") {
            if (!value(out.record)) return false;
        } else if (a == "--assets") {
            if (!value(out.assets)) return false;
        } else if (a == "--sdk") {
            std::string mode;
            if (!value(mode)) return false;
            if (mode != "manual" && mode != "auto") {
                error = "--sdk takes manual or auto";
                return false;
            }
            out.sdk_auto = mode == "auto";
            out.sdk_given = true;
        } else if (a == "--scale") {
            std::string s;
            if (!value(s)) return false;
            char* end = nullptr;
            out.scale = std::strtod(s.c_str(), &end);
            if (!end || *end || !(out.scale >= 0.25 && out.scale <= 4)) {
                error = "--scale takes a number from 0.25 to 4";
                return false;
            }
        } else if (a == "--frames") {
            std::string s;
            if (!value(s)) return false;
            char* end = nullptr;
            out.frames = std::strtoll(s.c_str(), &end, 10);
            if (!end || *end || out.frames < 0) {
                error = "--frames takes a whole number from 0";
                return false;
            }
        } else if (a == "--timing") {
            out.timing = true;
        } else if (a == "--help" || a == "-h") {
            error = "";
            return false;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (!out.headless && (!out.script.empty() || !out.record.empty())) {
        error = "--script and --record go with --headless";
        return false;
    }
    if (out.headless && out.frames >= 0) {
        error = "--frames goes with the window; a headless run takes a script";
        return false;
    }
    return true;
}

const char* usage_text() {
    return kUsage;
}

}  // namespace plat
