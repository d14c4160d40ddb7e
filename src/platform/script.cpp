#include "platform/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/number.h"

namespace plat {

namespace {

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

bool to_number(const std::string& s, double& out) {
    return parse_double(s, out) && std::isfinite(out) && std::fabs(out) < 1e9;
}

bool to_integer(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Parses one non-blank line; false with error set when it is bad.
bool parse_line(const std::vector<std::string>& w, Command& c, std::string& error) {
    const std::string& op = w[0];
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
    if (op == "down") return c.op = Command::Op::Down, point();
    if (op == "move") return c.op = Command::Op::Move, point();
    if (op == "tap") return c.op = Command::Op::Tap, point();
    if (op == "up") return c.op = Command::Op::Up, want(1);
    if (op == "back") return c.op = Command::Op::Back, want(1);
    if (op == "dump") return c.op = Command::Op::Dump, want(1);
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
        if (!to_integer(w[1], h) || h < 1 || h > 100000) {
            error = "'display-height' needs a whole number of pixels from 1";
            return false;
        }
        c.a = int(h);
        return true;
    }
    if (op == "sdk") {
        if (w.size() < 2) {
            error = "'sdk' needs a subcommand: new, old, old-status, loaded or consent";
            return false;
        }
        const std::string& sub = w[1];
        if (sub == "new" || sub == "old") {
            c.op = sub == "new" ? Command::Op::SdkNew : Command::Op::SdkOld;
            if (w.size() < 3) {
                error = "'sdk " + sub + "' needs a notification type";
                return false;
            }
            c.text = w[2];
            for (size_t i = 3; i < w.size(); ++i) {
                size_t eq = w[i].find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = "'" + w[i] + "' is not key=value";
                    return false;
                }
                c.entries.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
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
        error = "unknown sdk subcommand '" + sub + "'";
        return false;
    }
    error = "unknown command '" + op + "'";
    return false;
}

}  // namespace

std::optional<std::vector<Command>> parse_script(std::string_view text, std::string& error) {
    std::vector<Command> out;
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++number;
        std::vector<std::string> words = split_words(line);
        if (words.empty() || words[0][0] == '#') continue;
        Command c;
        c.line = number;
        std::string why;
        if (!parse_line(words, c, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace plat
