// Fuzzes the catalogue reader: arbitrary bytes are written as an assets
// folder's songs/catalogue.tsv and read. Whatever the bytes, every song must
// come out with what its page and the player rely on: a title of bounded
// length, a theme that names a picture in the art folder, a plain file name
// inside the songs folder, and a bounded number of bounded lyric lines.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/catalogue.h"
#include "fuzz_support.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool plain(const std::string& s, bool dots_allowed) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok && !(dots_allowed && static_cast<unsigned char>(c) >= 0x20 && c != '/' &&
                     c != '\\' && c != 0x7f))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        std::string d = fuzz_support::input_path("catalogue");
        mkdir(d.c_str(), 0700);
        mkdir((d + "/songs").c_str(), 0700);
        return d;
    }();
    if (!fuzz_support::write_file(dir + "/songs/catalogue.tsv", data, size)) return 0;
    rinjapel::Catalogue c = rinjapel::load_catalogue(dir);
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        const rinjapel::Song& s = c.song(n);
        require(s.number == n);
        require(!s.title.empty() && s.title.size() <= 120);
        require(plain(s.theme, false) && s.theme.size() <= 40);
        require(plain(s.file, true) && s.file != "." && s.file != "..");
        require(s.lyrics.size() <= 40);
        for (const std::string& l : s.lyrics) require(!l.empty() && l.size() <= 200);
    }
    return 0;
}
