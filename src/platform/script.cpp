/*
 * Turns script text into Command values: a line is split into words, the first word picks the
 * command, and the rest are checked and stored in the fields that command uses. The one-line,
 * whole-text and file parsers go through the same parse_line_into, so they accept the same lines.
 * ScriptReader runs that parser twice: open checks the lines and notes in ScreenshotFrames which
 * ones lead up to a screenshot, then next parses them again and hands them out. Line numbers tie
 * the two passes together, so both must count lines alike.
 */
#include "platform/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/number.h"

namespace plat {

namespace {

// Splits a line into its words, into a vector kept from line to line.
void split_words(std::string_view line, std::vector<std::string_view>& words) {
    // The words are views into line, valid only while its text stays unchanged; clearing keeps the
    // vector's storage for the next line.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave i equal to start, so no word is ever empty and parse_line_into may
        // look at words[0][0]. A carriage return counts as a blank, so lines ending in CR LF parse
        // too.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

// The bound is exclusive: 999999999 passes and 1e9 does not. out may already be written when the
// result is false.
bool to_number(std::string_view s, double& out) {
    return parse_double(s, out) && std::isfinite(out) && std::fabs(out) < 1e9;
}

// The whole word must be digits with an optional minus: "12x", "+5", an empty word and a value too
// large for long long all fail.
bool to_integer(std::string_view s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Parses one non-blank line; false with error set when it is bad.
bool parse_line(const std::vector<std::string_view>& w, Command& c, std::string& error) {
    // Needs at least one word and a freshly reset c: only the fields of the matched command are
    // set, and entries are appended. On failure c may be half filled.
    const std::string op(w[0]);
    // n counts the command word as well, hence n - 1 in the message: "tap 5" has two words where
    // point wants three, and is told that 'tap' takes 2 argument(s).
    auto want = [&](size_t n) {
        if (w.size() == n) return true;
        error = "'" + op + "' takes " + std::to_string(n - 1) + " argument(s)";
        return false;
    };
    auto point = [&]() {
        if (!want(3)) return false;
        if (to_number(w[1], c.x) && to_number(w[2], c.y)) return true;
        error = "'" + op + "' needs two numbers";
        return false;
    };
    if (op == "frames") {
        c.op = Command::Op::Frames;
        if (!want(2)) return false;
        if (!to_integer(w[1], c.count) || c.count < 0 || c.count > 100000000) {
            error = "'frames' needs a whole number from 0";
            return false;
        }
        return true;
    }
    // The comma sets c.op first, then returns what the check on the arguments gives.
    if (op == "down") return c.op = Command::Op::Down, point();
    if (op == "move") return c.op = Command::Op::Move, point();
    if (op == "tap") return c.op = Command::Op::Tap, point();
    if (op == "up") return c.op = Command::Op::Up, want(1);
    if (op == "back") return c.op = Command::Op::Back, want(1);
    if (op == "dump") return c.op = Command::Op::Dump, want(1);
    if (op == "key") {
        c.op = Command::Op::Key;
        if (!want(2)) return false;
        std::optional<Key> k = key_named(w[1]);
        if (!k) {
            error = "'key' needs tab, shift-tab, enter, space, left or right";
            return false;
        }
        // The key travels as an int in a, the field that display-height and the sdk codes also
        // use; op tells which meaning holds.
        c.a = int(*k);
        return true;
    }
    if (op == "quit") return c.op = Command::Op::Quit, want(1);
    if (op == "screenshot") {
        c.op = Command::Op::Screenshot;
        if (!want(2)) return false;
        c.text = w[1];
        return true;
    }
    if (op == "display-height") {
        c.op = Command::Op::DisplayHeight;
        long long h = 0;
        if (!want(2)) return false;
        // The range is checked on the long long, before the cast below, so the int always holds
        // the value.
        if (!to_integer(w[1], h) || h < 1 || h > 100000) {
            error = "'display-height' needs a whole number of pixels from 1";
            return false;
        }
        c.a = int(h);
        return true;
    }
    if (op == "sdk") {
        if (w.size() < 2) {
            error = "'sdk' needs a subcommand: new, old, old-status, loaded, consent or cap";
            return false;
        }
        const std::string sub(w[1]);
        if (sub == "new" || sub == "old") {
            c.op = sub == "new" ? Command::Op::SdkNew : Command::Op::SdkOld;
            if (w.size() < 3) {
                error = "'sdk " + sub + "' needs a notification type";
                return false;
            }
            c.text = w[2];
            for (size_t i = 3; i < w.size(); ++i) {
                // Splits at the first '=': "a=b=c" gives key "a" and value "b=c", "a=" gives an
                // empty value, and "=x" is refused. Repeated keys are all kept, in script order.
                size_t eq = w[i].find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = "'" + printable(w[i]) + "' is not key=value";
                    return false;
                }
                c.entries.emplace_back(std::string(w[i].substr(0, eq)),
                                       std::string(w[i].substr(eq + 1)));
            }
            return true;
        }
        if (sub == "old-status") {
            c.op = Command::Op::SdkOldStatus;
            if (!want(3)) return false;
            c.text = w[2];
            return true;
        }
        if (sub == "loaded") {
            c.op = Command::Op::SdkLoaded;
            if (!want(3)) return false;
            if (w[2] != "true" && w[2] != "false") {
                error = "'sdk loaded' takes true or false";
                return false;
            }
            c.flag = w[2] == "true";
            return true;
        }
        if (sub == "cap") {
            // "sdk cap off", or "sdk cap GAP AFTER-START" in whole seconds.
            c.op = Command::Op::SdkCap;
            // Here flag tells the two forms apart: false for off, with a and b left at 0, and true
            // when a holds the gap and b the seconds after the start.
            if (w.size() == 3 && w[2] == "off") return c.flag = false, true;
            long long gap = 0, after = 0;
            if (w.size() != 4 || !to_integer(w[2], gap) || !to_integer(w[3], after) || gap < 0 ||
                after < 0 || gap > 86400 || after > 86400) {
                error = "'sdk cap' takes off, or two whole numbers of seconds from 0 to 86400";
                return false;
            }
            c.flag = true;
            c.a = int(gap);
            c.b = int(after);
            return true;
        }
        if (sub == "consent") {
            c.op = Command::Op::SdkConsent;
            long long s = 0, t = 0;
            if (!want(4)) return false;
            if (!to_integer(w[2], s) || !to_integer(w[3], t) || s < 0 || s > 3 || t < 0 || t > 3) {
                error = "'sdk consent' takes two codes from 0 to 3";
                return false;
            }
            c.a = int(s);
            c.b = int(t);
            return true;
        }
        error = "unknown sdk subcommand '" + printable(sub) + "'";
        return false;
    }
    error = "unknown command '" + printable(op) + "'";
    return false;
}

}  // namespace

namespace {

// Parses one line with a vector for its words kept from line to line.
bool parse_line_into(std::string_view line, int number, Command& c, bool& skip, std::string& error,
                     std::vector<std::string_view>& words) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would be part of the first word, so a command there would be unknown
    // and a '#' would not start a comment.
    if (number == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    split_words(line, words);
    skip = words.empty() || words[0][0] == '#';
    if (skip) return true;
    // A caller may pass the same Command for line after line; without the reset, the entries of
    // one sdk line would pile up on the next. A skipped line returns before this and leaves c as
    // it was.
    c = Command{};
    c.line = number;
    std::string why;
    if (!parse_line(words, c, why)) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool parse_script_line(std::string_view line, int number, Command& c, bool& skip,
                       std::string& error) {
    std::vector<std::string_view> words;
    return parse_line_into(line, number, c, skip, error, words);
}

std::optional<std::vector<Command>> parse_script(std::string_view text, std::string& error) {
    std::vector<Command> out;
    std::vector<std::string_view> words;
    int number = 0;
    size_t pos = 0;
    // The test is <= so that the text after a last newline, even empty, is taken as a line: "up\n"
    // gives "up" and a blank line that is skipped. Without a newline left, pos becomes size + 1
    // and ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        Command c;
        bool skip = false;
        if (!parse_line_into(line, ++number, c, skip, error, words)) return std::nullopt;
        if (!skip) out.push_back(std::move(c));
    }
    return out;
}

void ScreenshotFrames::note(const Command& c) {
    if ((c.op == Command::Op::Frames && c.count > 0) || c.op == Command::Op::Tap)
        last_running_ = c.line;
    if (c.op == Command::Op::Screenshot && last_running_ > 0 &&
        (lines_.empty() || lines_.back() != last_running_))
        lines_.push_back(last_running_);
}

// The binary search relies on note having been given the commands in line order.
bool ScreenshotFrames::drawn(int line) const {
    return std::binary_search(lines_.begin(), lines_.end(), line);
}

ScriptReader::~ScriptReader() {
    if (file_ && own_file_) std::fclose(file_);
}

// A line may span several blocks, so pieces are appended until a newline turns up; bytes after it
// stay in buf_ for the next call.
bool ScriptReader::read_line(FILE* in) {
    line_.clear();
    too_long_ = false;
    bool any = false;
    while (true) {
        if (buf_pos_ == buf_len_) {
            buf_.resize(kReadBlock);
            buf_len_ = std::fread(buf_.data(), 1, buf_.size(), in);
            buf_pos_ = 0;
            // Zero bytes mean the end or a read error. With any set, a last line that has no
            // newline is still handed over, and the next call returns false.
            if (buf_len_ == 0) return any;
        }
        any = true;
        const char* start = buf_.data() + buf_pos_;
        const size_t left = buf_len_ - buf_pos_;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', left));
        const size_t n = nl ? size_t(nl - start) : left;
        bytes_ += n + (nl ? 1 : 0);
        buf_pos_ += n + (nl ? 1 : 0);
        // A piece that would pass the limit is dropped, so with too_long_ set line_ is incomplete;
        // callers test the flag before parsing.
        if (line_.size() + n <= kMaxScriptLineBytes)
            line_.append(start, n);
        else
            too_long_ = true;
        // A line still open counts towards the script's cap too: endless
        // input with no newline ends there.
        if (nl || bytes_ > kMaxScriptBytes) return true;
    }
}

// Call once, on a new reader: the line count, byte count and screenshot notes start from their
// initial values and are added to here.
bool ScriptReader::open(const std::string& path, std::string& error) {
    const bool from_stdin = path == "-";
    const std::string name = from_stdin ? "from standard input" : printable(path, kWholePath);
    FILE* in = stdin;
    if (!from_stdin) {
        std::string why;
        if (!check_file(path, kMaxScriptBytes, why) || !(in = std::fopen(path.c_str(), "rb"))) {
            error = "script " + name + " " + (why.empty() ? "cannot be opened" : why);
            return false;
        }
        // Stored before anything is read, so the destructor closes the file whichever check below
        // fails.
        file_ = in;
        own_file_ = true;
    } else {
        // Standard input is read once: what it holds is kept for the second pass.
        file_ = std::tmpfile();
        own_file_ = true;
        if (!file_) {
            error = "cannot make a temporary file for the script from standard input";
            return false;
        }
    }
    Command c;
    bool skip = false;
    while (read_line(in)) {
        ++number_;
        // Tested before parsing, since at the cap read_line can return a line cut short.
        if (bytes_ > kMaxScriptBytes) {
            error = "script " + name + " is larger than " + size_text(kMaxScriptBytes);
            return false;
        }
        if (too_long_) {
            error = "line " + std::to_string(number_) + ": longer than " +
                    std::to_string(kMaxScriptLineBytes) + " bytes";
            return false;
        }
        if (!parse_line_into(line_, number_, c, skip, error, words_)) return false;
        if (!skip) screenshots_.note(c);
        // Blank and comment lines are written too, so each line keeps its number in the second
        // pass.
        if (from_stdin && (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size() ||
                           std::fputc('\n', file_) == EOF)) {
            error = "cannot keep the script from standard input in a temporary file";
            return false;
        }
    }
    // read_line returns false for a read error as well as for the end, so the two are told apart
    // here.
    if (std::ferror(in)) {
        error = "script " + name + " cannot be read";
        return false;
    }
    // Going from writing the temporary file to reading it needs this repositioning. Numbering
    // restarts at 0 so that next gives each command the line under which its screenshot note was
    // made.
    std::rewind(file_);
    number_ = 0;
    buf_pos_ = buf_len_ = 0;
    return true;
}

// Call after open has returned true. Skipped lines are counted but not returned, and the reason
// for a bad line is dropped: it ends the script just as the end of the file does.
bool ScriptReader::next(Command& c) {
    bool skip = true;
    std::string error;
    while (skip) {
        if (!file_ || !read_line(file_)) return false;
        ++number_;
        // Lines were checked in the first pass; a file changed since is read
        // only as far as it still holds good lines.
        if (too_long_ || !parse_line_into(line_, number_, c, skip, error, words_)) return false;
    }
    return true;
}

}  // namespace plat
