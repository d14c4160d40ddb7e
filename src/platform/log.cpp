#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {

// Where the lines go, and the lock that keeps one line whole.
struct LogState {
    std::mutex lock;
    LogSink sink;
};

LogState& log_state() {
    static LogState state;
    return state;
}

const char* prefix(LogCategory category) {
    switch (category) {
        case LogCategory::Audio:
            return "audio: ";
        case LogCategory::App:
            break;
    }
    return "rinjapel: ";
}

}  // namespace

// One line: the prefix, the text on one line, to the sink or to stderr
void log_line(LogCategory category, const std::string& text) {
    std::string line = prefix(category) + text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    LogState& s = log_state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.sink) {
        s.sink(category, line);
    } else {
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
}

// Formats the text as printf does, then writes it as one line
void log_format(LogCategory category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    log_line(category, text);
}

// Swaps the sink under the lock
LogSink set_log_sink(LogSink sink) {
    LogState& s = log_state();
    std::lock_guard<std::mutex> hold(s.lock);
    std::swap(s.sink, sink);
    return sink;
}

}  // namespace plat
