// The headless driver's script: one command a line.
//
//   frames N | down X Y | move X Y | up | tap X Y | back | display-height H
//   key tab|shift-tab|enter|space|left|right
//   sdk new TYPE [key=value ...] | sdk old TYPE [key=value ...]
//   sdk old-status TEXT | sdk loaded true|false | sdk consent STATUS TYPE
//   dump | screenshot FILE | quit
//
// Blank lines and lines starting with # are skipped, and so is a UTF-8
// byte-order mark at the start.
#pragma once

#include <cstdio>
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
        Key,
        DisplayHeight,
        SdkNew,
        SdkOld,
        SdkOldStatus,
        SdkLoaded,
        SdkConsent,
        SdkCap,
        Dump,
        Screenshot,
        Quit,
    };
    Op op = Op::Quit;
    int line = 0;
    long long count = 0;  // frames
    double x = 0, y = 0;  // pointer
    int a = 0, b = 0;     // display height; consent status and type; a key (plat::Key)
    bool flag = false;    // sdk loaded
    std::string text;     // notification type, status text, file
    std::vector<std::pair<std::string, std::string>> entries;  // key=value
};

// The longest line a script may have.
inline constexpr size_t kMaxScriptLineBytes = 65536;

// Parses one line, numbered from 1. Returns false with error set ("line N:
// what is wrong") on a bad line; skip is set for a blank or comment line.
bool parse_script_line(std::string_view line, int number, Command& c, bool& skip,
                       std::string& error);

// Parses a whole script. On the first bad line, returns nothing and sets
// error to one line naming the line number and what is wrong.
std::optional<std::vector<Command>> parse_script(std::string_view text, std::string& error);

// Which commands must draw their last frame: those whose frame a later
// screenshot shows, before any other frame runs. Told the commands in order.
class ScreenshotFrames {
public:
    void note(const Command& c);
    // Whether the command on that line draws its last frame.
    bool drawn(int line) const;

private:
    int last_running_ = 0;    // the line of the last command that ran a frame
    std::vector<int> lines_;  // ascending
};

// A script read from a file, or from standard input ("-"), a line at a time,
// in two passes: the first checks every line (a bad line runs nothing), the
// second hands out the commands. Memory stays bounded whatever the script's
// length: standard input is kept in a temporary file between the passes.
class ScriptReader {
public:
    ScriptReader() = default;
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // Opens and checks the whole script; false with one line in error.
    bool open(const std::string& path, std::string& error);
    // The next command of the second pass; false at the end.
    bool next(Command& c);
    const ScreenshotFrames& screenshots() const { return screenshots_; }

private:
    // Reads one line into line_; false at the end of the input. Sets
    // too_long_ for a line beyond kMaxScriptLineBytes.
    bool read_line(FILE* in);

    FILE* file_ = nullptr;
    bool own_file_ = false;
    static constexpr size_t kReadBlock = 65536;
    std::vector<char> buf_;  // a block of the input, read from buf_pos_ to buf_len_
    size_t buf_pos_ = 0, buf_len_ = 0;
    std::string line_;
    std::vector<std::string_view> words_;  // of line_, kept from line to line
    bool too_long_ = false;
    int number_ = 0;
    size_t bytes_ = 0;
    ScreenshotFrames screenshots_;
};

}  // namespace plat
