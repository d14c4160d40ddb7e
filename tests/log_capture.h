// Test support: what the program says, read from its log sink (platform/log.h)
// rather than from standard error.
#pragma once

#include <mutex>
#include <string>

#include "platform/log.h"

namespace testlog {

// The lines kept since start(), and the sink that was in place before.
struct Capture {
    std::mutex lock;
    std::string text;
    plat::LogSink previous;
};

inline Capture& capture() {
    static Capture c;
    return c;
}

// From now until finish(), the program's log lines are kept, not written.
inline void start() {
    Capture& c = capture();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.text.clear();
    }
    c.previous = plat::set_log_sink([&c](plat::LogCategory, const std::string& line) {
        std::lock_guard<std::mutex> hold(c.lock);
        c.text += line;
        c.text += '\n';
    });
}

// Ends the capture: every line kept since start(), each with its newline, as
// standard error would have shown them.
inline std::string finish() {
    Capture& c = capture();
    plat::set_log_sink(c.previous);
    std::lock_guard<std::mutex> hold(c.lock);
    return std::move(c.text);
}

}  // namespace testlog
