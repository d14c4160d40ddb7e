#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// Why a file that stat describes is not read, or "" when it is read.
std::string refusal(const struct stat& st, size_t max_bytes) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (uint64_t(st.st_size) > max_bytes) return "is larger than " + size_text(max_bytes);
    return "";
}

}  // namespace

std::string size_text(size_t bytes) {
    if (bytes >= (size_t(1) << 30) && bytes % (size_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Checks the file without opening it: a pipe would block the open.
bool check_file(const std::string& path, size_t max_bytes, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    why = refusal(st, max_bytes);
    return why.empty();
}

// Opens without blocking and checks what was opened, so that a file swapped
// for a pipe between a check and the open cannot block either.
bool read_file(const std::string& path, size_t max_bytes, std::string& text, std::string& why) {
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
    } else {
        why = refusal(st, max_bytes);
    }
    if (why.empty()) {
        text.resize(size_t(st.st_size));
        size_t got = 0;
        // A file that grows while it is read is read up to its cap and no more.
        while (why.empty()) {
            if (got == text.size()) {
                if (got >= max_bytes) break;
                text.resize(std::min(max_bytes, got + 4096));
            }
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) why = std::string("cannot be read: ") + std::strerror(errno);
            if (n <= 0) break;
            got += size_t(n);
        }
        text.resize(got);
    }
    close(fd);
    if (!why.empty()) text.clear();
    return why.empty();
}

// The length of the well-formed UTF-8 character at the start of s (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0; its code point
// in *code.
static size_t utf8_length(std::string_view s, uint32_t* code) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || n > s.size()) return 0;
    uint32_t v = n == 1 ? c : c & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        const unsigned char d = static_cast<unsigned char>(s[i]);
        if ((d & 0xc0) != 0x80) return 0;
        v = (v << 6) | (d & 0x3f);
    }
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kLeast[n] || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
    *code = v;
    return n;
}

// Whether a character is shown escaped: a control (C0, DEL, C1), a mark
// that turns the text's direction, or a byte-order mark.
static bool hidden_character(uint32_t v) {
    return v < 0x20 || (v >= 0x7f && v <= 0x9f) || (v >= 0x200e && v <= 0x200f) ||
           (v >= 0x202a && v <= 0x202e) || (v >= 0x2066 && v <= 0x2069) || v == 0xfeff;
}

std::string printable(std::string_view text, size_t max_chars) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size();) {
        if (shown++ == max_chars) {
            out += "...";
            break;
        }
        uint32_t v = 0;
        size_t n = utf8_length(text.substr(i), &v);
        if (n == 0 || hidden_character(v)) {
            // Bytes that are no character (or one not to be shown raw), byte by byte.
            const size_t bytes = n == 0 ? 1 : n;
            for (size_t k = 0; k < bytes; ++k) {
                const unsigned char c = static_cast<unsigned char>(text[i + k]);
                if (c == '\t') {
                    out += "\\t";
                } else if (c == '\n') {
                    out += "\\n";
                } else if (c == '\r') {
                    out += "\\r";
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                }
            }
            i += bytes;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Why a write failed, from errno.
static std::string write_error() {
    return std::strerror(errno);
}

// Creates the new file beside the target (a link to a file: beside the
// file it names), with the target's mode or, for a new path, the mode a new
// file gets.
bool WholeFile::open(const std::string& path, std::string& why) {
    discard();
    target_ = path;
    struct stat st {};
    mode_t mode = 0;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return false;
        }
        if (char* real = realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        why = write_error();
        return false;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string temp = dir + "." + name + ".XXXXXX";
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) {
        why = write_error();
        return false;
    }
    temp_ = temp;
    if (fchmod(fd_, mode) != 0) {
        why = write_error();
        discard();
        return false;
    }
    return true;
}

// Writes every byte, going on after a short write; a write of nothing is a
// full disk
bool WholeFile::write(std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            why = write_error();
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// Flushes to the disk, closes and renames over the target; on any failure
// the new file goes
bool WholeFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = "not open";
        return false;
    }
    if (fsync(fd_) != 0 || close(std::exchange(fd_, -1)) != 0 ||
        rename(temp_.c_str(), target_.c_str()) != 0) {
        why = write_error();
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

// Closes and removes the new file, leaving the target as it was.
void WholeFile::discard() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

WholeFile::~WholeFile() {
    discard();
}

// Opens, writes and commits in one
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why) {
    WholeFile file;
    return file.open(path, why) && file.write(bytes, why) && file.commit(why);
}

}  // namespace plat
