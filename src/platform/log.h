// The program's messages: one line each, with the category it comes from
// ("rinjapel: cannot write x.png", "audio: no output device ..."). They go to
// standard error unless the sink is replaced (a test reads them there).
#pragma once

#include <functional>
#include <string>

namespace plat {

enum class LogCategory {
    App,    // "rinjapel: " the program, its files and its scripts
    Audio,  // "audio: " the mixer and the audio device
};

// Receives each line whole, its category's prefix first, without the newline.
using LogSink = std::function<void(LogCategory category, const std::string& line)>;

// Writes one line of the category (a newline in text is written as a space).
void log_line(LogCategory category, const std::string& text);
// The same, formatted as printf formats.
void log_format(LogCategory category, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Sends every line to sink from now on (an empty one: standard error again);
// gives back the sink it replaces. Lines may come from any thread: the sink
// is called under a lock, one line at a time.
LogSink set_log_sink(LogSink sink);

}  // namespace plat
