/*
 * Turns a tab-separated catalogue text into the table of songs. Loading reads the file and hands
 * its text to the parser, which starts from a full set of placeholder songs and lets each usable
 * row overwrite the fields it gives well. A caller thus gets an entry for every song number even
 * when the file is missing or damaged. A row with too few columns or a bad song number is dropped,
 * a bad file name or theme costs only that field, and overlong text is cut. Problems are gathered
 * on the way and logged once at the end.
 */
#include "common/catalogue.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"

namespace rinjapel {

namespace {

// Far beyond any real song's, and small enough to set in its box at once.
constexpr size_t kMaxTitleBytes = 120;
constexpr size_t kMaxLyricLines = 40;
constexpr size_t kMaxLyricLineBytes = 200;
constexpr size_t kMaxThemeBytes = 40;

// Gives one entry more than there are separators, empty ones included, so even an empty text
// yields one entry and cols[0] exists for every row. The separator must not be empty, or pos would
// never move on.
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

// Also drops the carriage return that getline leaves at the end of a CRLF line.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A file name must stay inside the songs folder: a plain name, no path.
bool plain_file_name(const std::string& f) {
    if (f.empty() || f == "." || f == "..") return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from being negative and so passing for
    // control characters where char is signed.
    return std::none_of(f.begin(), f.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

// A theme names its page's picture, art/page_<theme>.svg: letters, digits,
// "_" and "-" only.
bool plain_theme(const std::string& t) {
    if (t.empty() || t.size() > kMaxThemeBytes) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Cuts a UTF-8 text to at most max bytes, at the start of a character;
// true if it was cut.
bool cut_utf8(std::string& s, size_t max) {
    if (s.size() <= max) return false;
    // Back to the start of the character that the cut would split; bytes
    // that are no UTF-8 at all are cut where they stand.
    size_t at = max;
    while (at > 0 && at + 4 > max && (static_cast<unsigned char>(s[at]) & 0xc0) == 0x80) --at;
    // The loop goes back at most four bytes. With max 120 and a three-byte character at bytes 119
    // to 121, it stops at 119 and the text keeps 119 bytes.
    if ((static_cast<unsigned char>(s[at]) & 0xc0) == 0x80) at = max;
    s.resize(at);
    return true;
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
    std::string first_why;
    std::array<bool, kSongCount> named{};
    auto bad = [&](const std::string& why) {
        if (bad_lines++ == 0) {
            first_bad = line_no;
            first_why = why;
        }
    };
    while (std::getline(in, line)) {
        ++line_no;
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::vector<std::string> cols = split(line, "\t");
        int n = 0;
        std::string num = trim(cols[0]);
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
        // The number must fill its whole column: "7a" stops from_chars early and is refused, as
        // are an empty column, "0" and "35".
        if (cols.size() < 3 || ec != std::errc() || p != num.data() + num.size() || n < 1 ||
            n > kSongCount) {
            bad("not a song number from 1 to " + std::to_string(kSongCount) +
                ", a file and a title");
            continue;
        }
        Song& s = c.songs[size_t(n - 1)];
        named[size_t(n - 1)] = true;
        std::string file = trim(cols[1]);
        if (plain_file_name(file))
            s.file = file;
        else
            bad("the file '" + plat::printable(file) + "' is not a plain file name");
        if (!trim(cols[2]).empty()) s.title = trim(cols[2]);
        if (cut_utf8(s.title, kMaxTitleBytes))
            bad("the title is longer than " + std::to_string(kMaxTitleBytes) + " bytes (cut)");
        if (cols.size() > 3 && !trim(cols[3]).empty()) {
            std::string theme = trim(cols[3]);
            if (plain_theme(theme))
                s.theme = theme;
            else
                bad("the theme '" + plat::printable(theme) +
                    "' is not letters, digits, '_' and '-'");
        }
        // A later row for the same song replaces its lyrics, even with none, whereas an empty
        // title or theme keeps what was there.
        s.lyrics.clear();
        if (cols.size() > 4 && !trim(cols[4]).empty()) {
            bool cut = false;
            // The separator includes its spaces, so "a/b" stays within one line.
            for (const std::string& l : split(cols[4], " / ")) {
                if (trim(l).empty()) continue;
                // Tested only when another non-blank line turns up, so exactly 40 lines do not
                // count as cut.
                if (s.lyrics.size() == kMaxLyricLines) {
                    cut = true;
                    break;
                }
                s.lyrics.push_back(trim(l));
                // cut_utf8 stands first in the ||, since a cut already noted would otherwise skip
                // the call and leave this line too long.
                cut = cut_utf8(s.lyrics.back(), kMaxLyricLineBytes) || cut;
            }
            if (cut)
                bad("the lyrics are longer than " + std::to_string(kMaxLyricLines) + " lines of " +
                    std::to_string(kMaxLyricLineBytes) + " bytes (cut)");
        }
    }
    // Whatever is wrong with it, the catalogue is named once.
    const int songs_named = int(std::count(named.begin(), named.end(), true));
    // Naming no song outranks bad lines, whose details are then not logged.
    if (songs_named == 0)
        plat::log_format(plat::LogCategory::App,
                         "catalogue %s names no song; songs keep plain titles",
                         source_name.c_str());
    else if (bad_lines > 0)
        plat::log_format(plat::LogCategory::App,
                         "catalogue %s: %d bad line(s), the first line %d: %s", source_name.c_str(),
                         bad_lines, first_bad, first_why.c_str());
    else if (songs_named < kSongCount)
        plat::log_format(plat::LogCategory::App,
                         "catalogue %s names %d of the %d songs (cut short?)", source_name.c_str(),
                         songs_named, kSongCount);
    return c;
}

Catalogue load_catalogue(const std::string& assets_dir) {
    std::string path = assets_dir + "/songs/catalogue.tsv";
    std::string text, why;
    if (!plat::read_file(path, plat::kMaxCatalogueBytes, text, why)) {
        plat::log_format(plat::LogCategory::App, "catalogue %s %s; songs keep plain titles",
                         plat::printable(path, plat::kWholePath).c_str(), why.c_str());
        return placeholder();
    }
    return parse_catalogue(text, plat::printable(path, plat::kWholePath));
}

}  // namespace rinjapel
