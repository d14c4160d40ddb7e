/*
 * Turns the command line into an Options and decides, before the app starts, whether its assets
 * folder can serve. Parsing stops at the first mistake and hands its reason back in the error
 * text, while the folder check logs its own line and returns only a verdict. Neither keeps state
 * between calls.
 */
#include "platform/driver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/log.h"

namespace plat {

namespace {

const char* kUsage =
    "usage: rinjapel [--assets DIR] [--sdk manual|auto] [--store FILE]\n"
    "                [--grown-up-check on|off] [--frames N] [--timing] [--reduced-motion]\n"
    "       rinjapel --headless [--script FILE|-] [--record FILE.wav] [--assets DIR]\n"
    "                [--sdk manual|auto] [--store FILE] [--grown-up-check on|off]\n"
    "                [--scale N] [--reduced-motion]\n";

}  // namespace

// Writes into out while reading, so a false return can leave it partly changed, and fields that no
// option names keep what the caller put there. An option given twice takes its last value.
bool parse_options(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // Whatever follows is taken, dashes or not: "--script --headless" names a script called
        // "--headless".
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            dst = argv[++i];
            return true;
        };
        // A value that is one of two words: whether it is the first.
        auto one_of = [&](const char* first, const char* second, bool& is_first) {
            std::string v;
            if (!value(v)) return false;
            if (v != first && v != second) {
                error = a + " takes " + first + " or " + second;
                return false;
            }
            is_first = v == first;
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
        } else if (a == "--store") {
            if (!value(out.store)) return false;
        } else if (a == "--sdk") {
            bool manual = false;
            if (!one_of("manual", "auto", manual)) return false;
            out.sdk_auto = !manual;
            // sdk_auto is false both for "--sdk manual" and, by default, for no option at all;
            // this flag tells the two apart.
            out.sdk_given = true;
        } else if (a == "--grown-up-check") {
            if (!one_of("on", "off", out.grown_up_check)) return false;
        } else if (a == "--scale") {
            std::string s;
            if (!value(s)) return false;
            char* end = nullptr;
            out.scale = std::strtod(s.c_str(), &end);
            // A character left at end refuses "2x". The range test is negated so that "nan", which
            // fails both comparisons, is refused; an empty value parses as 0 and falls below 0.25.
            if (!end || *end || !(out.scale >= 0.25 && out.scale <= 4)) {
                error = "--scale takes a number from 0.25 to 4";
                return false;
            }
        } else if (a == "--frames") {
            std::string s;
            if (!value(s)) return false;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out.frames);
            // "12a" leaves p at the a, an empty or too large number sets ec, and "-1" parses but
            // is negative. Refusing negatives keeps the default -1 free to mean that no count was
            // given.
            if (ec != std::errc() || p != s.data() + s.size() || out.frames < 0) {
                error = "--frames takes a whole number from 0";
                return false;
            }
        } else if (a == "--timing") {
            out.timing = true;
        } else if (a == "--reduced-motion") {
            out.reduced_motion = true;
        } else if (a == "--help" || a == "-h") {
            error = "";
            return false;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Tested after the loop because --headless may come later on the line than --script. An empty
    // value counts as not given.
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

// Names in one line an assets folder that cannot serve, or the sub-folders
// it lacks; false when the app cannot run from it
bool check_assets_dir(const std::string& dir, const std::vector<AssetFolder>& folders) {
    // Escaping control characters keeps the log to one line even when the path holds a newline.
    const std::string name = printable(dir, kWholePath);
    struct stat st {};
    std::string why;
    // stat can succeed on a folder that may not be listed, so opendir is tried too and closed at
    // once. Each strerror reads errno from the call that has just failed.
    if (stat(dir.c_str(), &st) != 0)
        why = errno == ENOENT ? "is missing" : std::string("cannot be read: ") + strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        why = "is not a folder";
    else if (DIR* d = opendir(dir.c_str()))
        closedir(d);
    else
        why = std::string("cannot be read: ") + strerror(errno);
    if (!why.empty()) {
        log_format(LogCategory::App, "assets folder %s %s (see --assets)", name.c_str(),
                   why.c_str());
        return false;
    }
    std::string missing, lost;
    bool needed_missing = false;
    for (const AssetFolder& f : folders) {
        // stat follows links, so a link to a folder passes; a plain file of that name counts as
        // missing.
        if (stat((dir + "/" + f.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        missing += (missing.empty() ? "" : ", ") + f.name + "/";
        lost += (lost.empty() ? "" : "; ") + f.without;
        needed_missing = needed_missing || f.needed;
    }
    if (missing.empty()) return true;
    // One needed folder decides the verdict. The line then names every absent folder, optional
    // ones included, but not what is lost without them.
    if (needed_missing)
        log_format(LogCategory::App, "assets folder %s has no %s (see --assets)", name.c_str(),
                   missing.c_str());
    else
        log_format(LogCategory::App, "assets folder %s has no %s: %s", name.c_str(),
                   missing.c_str(), lost.c_str());
    return !needed_missing;
}

}  // namespace plat
