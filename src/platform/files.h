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
// A file written whole or not at all: the bytes go to a new file beside the
// target, renamed over it only once every write, the flush to the disk and
// the close have worked; until then, and when any fails, the target is left
// as it was and the new file removed. The target must be a new path or a
// regular file (its mode is kept), never a pipe, a device or a folder.
// The reasons given are "not a regular file" and the system's ("No space
// left on device").
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool open(const std::string& path, std::string& why);
    // The new file's descriptor, for a library that writes to it itself.
    int fd() const { return fd_; }
    bool write(std::string_view bytes, std::string& why);
    // Flushes, closes and renames over the target.
    bool commit(std::string& why);

private:
    void discard();
    int fd_ = -1;
    std::string target_, temp_;
};
// Writes bytes to path whole or not at all, as WholeFile does.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why);

// "1 MiB", "32 MiB", "1 GiB": a size cap as messages give it.
std::string size_text(size_t bytes);

// Text from a file or the command line made fit for a one-line message: cut
// to max_chars characters ("..." where it is cut), and every control byte,
// byte that is no UTF-8 character, byte-order mark and mark turning the
// text's direction shown escaped, byte by byte ("\t", "\x1b", "\xef\xbb\xbf").
// A path is shown whole (kWholePath).
inline constexpr size_t kWholePath = 4096;
std::string printable(std::string_view text, size_t max_chars = 80);

}  // namespace plat
