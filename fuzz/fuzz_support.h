// What the fuzz targets share: the file each input is written to, and
// stderr. The code under test names a bad file on stderr;
// RINJAPEL_FUZZ_QUIET=1 silences it around each run (a crash is then
// replayed without it).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_support {

// A file of this process for each input: TMPDIR/rinjapel-fuzz-<what>-<pid>.
inline std::string input_path(const std::string& what) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/rinjapel-fuzz-" + what + "-" +
           std::to_string(getpid());
}

// Writes the bytes to the file; false if it cannot.
inline bool write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Sends stderr to /dev/null while it lives, when asked to.
class QuietStderr {
public:
    QuietStderr() {
        const char* q = std::getenv("RINJAPEL_FUZZ_QUIET");
        if (!q || std::string(q) != "1") return;
        std::fflush(stderr);
        saved_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace fuzz_support
