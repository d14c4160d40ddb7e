#include "common/sing_along.h"

#include <cmath>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"

namespace rinjapel {

namespace {

// A song's timing file is a few kilobytes; this is far beyond any.
constexpr size_t kMaxWordsBytes = size_t(1) << 18;

// The timing file's name beside the sound's: "sound_7.words" for "sound_7.ogg".
std::string words_file(const std::string& sound_file) {
    const size_t dot = sound_file.rfind('.');
    return (dot == std::string::npos ? sound_file : sound_file.substr(0, dot)) + ".words";
}

}  // namespace

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool parse_sung_words(const std::string& text, const std::vector<std::string>& lyrics,
                      std::vector<SungWord>& words, std::string& why) {
    words.clear();
    std::vector<size_t> line_words;
    for (const std::string& l : lyrics) line_words.push_back(words_of(l).size());
    std::istringstream in(text);
    int row = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++row;
        if (raw.empty() || raw[0] == '#') continue;
        std::istringstream fields(raw);
        SungWord w;
        std::string extra;
        const bool read = static_cast<bool>(fields >> w.start >> w.end >> w.line >> w.word);
        if (!read || (fields >> extra) || !std::isfinite(w.start) || !std::isfinite(w.end) ||
            w.start < 0 || w.end <= w.start) {
            why = "has a bad line " + std::to_string(row) + " (not 'start end line word')";
            return false;
        }
        if (!words.empty() && w.start < words.back().end - 1e-6) {
            why = "has a bad line " + std::to_string(row) + " (before the word before it ends)";
            return false;
        }
        // A word the lyrics do not show (a catalogue cut short, say) is
        // left out: the lyrics decide what shows.
        if (w.line < 0 || size_t(w.line) >= line_words.size() || w.word < 0 ||
            size_t(w.word) >= line_words[size_t(w.line)])
            continue;
        words.push_back(w);
    }
    return true;
}

void load_sung_words(Catalogue& catalogue, const std::string& assets_dir) {
    for (Song& s : catalogue.songs) {
        s.words.clear();
        if (s.lyrics.empty()) continue;
        const std::string path = assets_dir + "/songs/" + words_file(s.file);
        std::string text, why;
        if (!plat::read_file(path, kMaxWordsBytes, text, why) ||
            !parse_sung_words(text, s.lyrics, s.words, why)) {
            s.words.clear();
            plat::log_format(plat::LogCategory::App, "sung words %s %s; its lyrics are shown unlit",
                             plat::printable(path, plat::kWholePath).c_str(), why.c_str());
        }
    }
}

Lit lit_at(const std::vector<SungWord>& words, double seconds) {
    // The last word started by then, found by halving.
    size_t lo = 0, hi = words.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (words[mid].start <= seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return {};
    const SungWord& w = words[lo - 1];
    if (seconds < w.end) return {w.line, w.word};
    // A breath within a line keeps it lit; a longer rest, or the line's
    // end, lights nothing.
    if (lo < words.size() && words[lo].line == w.line && words[lo].start - w.end < kBreathSeconds)
        return {w.line, w.word};
    return {};
}

}  // namespace rinjapel
