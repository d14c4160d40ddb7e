// Sing-along: when each word of a song is sung, read from the timing file
// that the build writes beside the song's sound (songs/sound_N.words), and
// which word and line are sung at a point of the song.
#pragma once

#include <string>
#include <vector>

#include "common/catalogue.h"

namespace rinjapel {

// What is lit at a point of the song: a line and a word within it, or
// nothing (-1, -1) in an intro, an interlude, the ending.
struct Lit {
    int line = -1;
    int word = -1;
    bool any() const { return line >= 0; }
};

// A rest shorter than this between two words of one line keeps the line
// and its last word lit, so that a breath does not flicker.
inline constexpr double kBreathSeconds = 1.0;

// Parses a timing file against the song's lyrics: "start end line word" a
// row, "#" comments; a row naming a word the lyrics do not have is left
// out. False with why set when a row is bad or out of order.
bool parse_sung_words(const std::string& text, const std::vector<std::string>& lyrics,
                      std::vector<SungWord>& words, std::string& why);

// Reads each song's timing file beside its sound into the catalogue; a
// file that is missing or bad is named in one line on stderr, and that
// song's lyrics are shown unlit.
void load_sung_words(Catalogue& catalogue, const std::string& assets_dir);

// What is lit at seconds into the song.
Lit lit_at(const std::vector<SungWord>& words, double seconds);

// The words of a lyric line, parted by spaces.
std::vector<std::string> words_of(const std::string& line);

}  // namespace rinjapel
