// Reading the files the app is given: content (catalogue, art, fonts,
// sounds) and scripts. Only a regular file is read, never a directory, a
// device or a pipe, and each kind of file has a size beyond which it is
// refused, so that no file can block the start or swell memory.
//
// The messages here are parts of one line: "<what> <path> <reason>".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The size beyond which each kind of file is refused: far above any real one.
inline constexpr size_t kMaxCatalogueBytes = size_t(1) << 20;
inline constexpr size_t kMaxImageBytes = size_t(4) << 20;
inline constexpr size_t kMaxFontBytes = size_t(32) << 20;
inline constexpr size_t kMaxSoundBytes = size_t(1) << 30;
inline constexpr size_t kMaxScriptBytes = size_t(32) << 20;

// Whether path names a regular file of at most max_bytes; if not, why
// ("is a directory", "is larger than 1 MiB", "cannot be opened: ...").
bool check_file(const std::string& path, size_t max_bytes, std::string& why);
// Reads a whole regular file of at most max_bytes into text; false with why
// set as check_file does.
bool read_file(const std::string& path, size_t max_bytes, std::string& text, std::string& why);
// "1 MiB", "32 MiB", "1 GiB": a size cap as messages give it.
std::string size_text(size_t bytes);

// Text from a file or the command line made fit for a one-line message: cut
// to max_chars characters ("..." where it is cut) and every control byte
// shown escaped ("\t", "\x1b"). A path is shown whole (kWholePath).
inline constexpr size_t kWholePath = 4096;
std::string printable(std::string_view text, size_t max_chars = 80);

}  // namespace plat
