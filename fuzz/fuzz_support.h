// What the fuzz targets share: the file each input is written to. (The
// code under test names a bad file on stderr; scripts/fuzz.sh silences that
// with libFuzzer's -close_fd_mask=2, which keeps the fuzzer's own lines and
// a sanitizer's report.)
#pragma once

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

}  // namespace fuzz_support
