// The song catalogue: each song's number, title, theme and lyrics, the file
// of its sound and when its words are sung. Read from songs/catalogue.tsv
// in the assets folder (the timing beside each sound, by sing_along.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/song_count.h"

namespace rinjapel {

// One sung word: from start to end in seconds of the song; line counts the
// song's lyric lines from 0, word the words of that line (parted by spaces).
struct SungWord {
    double start = 0;
    double end = 0;
    int line = 0;
    int word = 0;
};

struct Song {
    int number = 0;    // 1 to 34
    std::string file;  // relative to the songs folder, e.g. "sound_7.ogg"
    std::string title;
    std::string theme;                // one of the page themes, e.g. "mosque"
    std::vector<std::string> lyrics;  // lines, possibly none
    std::vector<SungWord> words;      // when each is sung, in order (sing_along.h); possibly none
};

struct Catalogue {
    std::array<Song, kSongCount> songs;  // index N - 1 holds song N
    const Song& song(int n) const { return songs[size_t(n - 1)]; }
};

// Parses a catalogue text. Songs it does not name keep a placeholder title
// ("Song N") and the file sound_N.ogg; bad lines are named on stderr.
Catalogue parse_catalogue(const std::string& text, const std::string& source_name);
// Reads the catalogue from the assets folder; a missing or unreadable file
// is named in one line on stderr and gives the placeholder catalogue.
Catalogue load_catalogue(const std::string& assets_dir);

}  // namespace rinjapel
