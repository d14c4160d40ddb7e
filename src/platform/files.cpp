#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string printable(std::string_view text, size_t max_chars) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A UTF-8 continuation byte belongs to the character before it.
        if ((c & 0xc0) != 0x80 && shown++ == max_chars) {
            out += "...";
            break;
        }
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace plat
