// The headless driver's script: one command a line.
//
//   frames N | down X Y | move X Y | up | tap X Y | back | display-height H
//   sdk new TYPE [key=value ...] | sdk old TYPE [key=value ...]
//   sdk old-status TEXT | sdk loaded true|false | sdk consent STATUS TYPE
//   dump | screenshot FILE | quit
//
// Blank lines and lines starting with # are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct Command {
    enum class Op {
        Frames,
        Down,
        Move,
        Up,
        Tap,
        Back,
        DisplayHeight,
        SdkNew,
        SdkOld,
        SdkOldStatus,
        SdkLoaded,
        SdkConsent,
        Dump,
        Screenshot,
        Quit,
    };
    Op op = Op::Quit;
    int line = 0;
    long long count = 0;  // frames
    double x = 0, y = 0;  // pointer
    int a = 0, b = 0;     // display height; consent status and type
    bool flag = false;    // sdk loaded
    std::string text;     // notification type, status text, file
    std::vector<std::pair<std::string, std::string>> entries;  // key=value
};

// Parses a whole script. On the first bad line, returns nothing and sets
// error to one line naming the line number and what is wrong.
std::optional<std::vector<Command>> parse_script(std::string_view text, std::string& error);

}  // namespace plat
