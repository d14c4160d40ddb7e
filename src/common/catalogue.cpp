#include "common/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rinjapel {

namespace {

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        size_t at = s.find(sep, pos);
        out.push_back(s.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) break;
        pos = at + sep.size();
    }
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A file name must stay inside the songs folder: a plain name, no path.
bool plain_file_name(const std::string& f) {
    if (f.empty() || f == "." || f == "..") return false;
    return f.find('/') == std::string::npos && f.find('\\') == std::string::npos &&
           f.find('\0') == std::string::npos;
}

Catalogue placeholder() {
    Catalogue c;
    for (int n = 1; n <= kSongCount; ++n) {
        Song& s = c.songs[size_t(n - 1)];
        s.number = n;
        s.file = "sound_" + std::to_string(n) + ".ogg";
        s.title = "Song " + std::to_string(n);
        s.theme = "stars";
    }
    return c;
}

}  // namespace

Catalogue parse_catalogue(const std::string& text, const std::string& source_name) {
    Catalogue c = placeholder();
    std::istringstream in(text);
    std::string line;
    int line_no = 0, bad_lines = 0, first_bad = 0;
    std::array<bool, kSongCount> named{};
    auto bad = [&](int at) {
        if (bad_lines++ == 0) first_bad = at;
    };
    while (std::getline(in, line)) {
        ++line_no;
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::vector<std::string> cols = split(line, "\t");
        int n = 0;
        std::string num = trim(cols[0]);
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
        if (cols.size() < 3 || ec != std::errc() || p != num.data() + num.size() || n < 1 ||
            n > kSongCount) {
            bad(line_no);
            continue;
        }
        Song& s = c.songs[size_t(n - 1)];
        named[size_t(n - 1)] = true;
        std::string file = trim(cols[1]);
        if (plain_file_name(file))
            s.file = file;
        else
            bad(line_no);
        if (!trim(cols[2]).empty()) s.title = trim(cols[2]);
        if (cols.size() > 3 && !trim(cols[3]).empty()) s.theme = trim(cols[3]);
        s.lyrics.clear();
        if (cols.size() > 4 && !trim(cols[4]).empty())
            for (const std::string& l : split(cols[4], " / "))
                if (!trim(l).empty()) s.lyrics.push_back(trim(l));
    }
    // Whatever is wrong with it, the catalogue is named once.
    const int songs_named = int(std::count(named.begin(), named.end(), true));
    if (songs_named == 0)
        std::fprintf(stderr, "rinjapel: catalogue %s names no song; songs keep plain titles\n",
                     source_name.c_str());
    else if (bad_lines > 0)
        std::fprintf(stderr, "rinjapel: catalogue %s: %d bad line(s), the first line %d\n",
                     source_name.c_str(), bad_lines, first_bad);
    else if (songs_named < kSongCount)
        std::fprintf(stderr, "rinjapel: catalogue %s names %d of the %d songs (cut short?)\n",
                     source_name.c_str(), songs_named, kSongCount);
    return c;
}

Catalogue load_catalogue(const std::string& assets_dir) {
    std::string path = assets_dir + "/songs/catalogue.tsv";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rinjapel: cannot read catalogue %s\n", path.c_str());
        return placeholder();
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_catalogue(text, path);
}

}  // namespace rinjapel
