// What makes a melody easy for a young child to sing: its range, and its
// words set so that the syllables a speaker stresses take the long notes.
#pragma once

#include <string>
#include <vector>

#include "score.h"

namespace songtool {

// The lowest and highest notes the melody sings, as they sound (MIDI numbers).
struct Range {
    int low = 0;
    int high = 0;
};

// The melody's range over every section, the key's shift applied.
Range melody_range(const Score& score);

// Why the melody's range does not suit a young child's voice, or "" when it does.
std::string range_fault(const Score& score);

// A syllable that no speaker would stress, sung on a long note.
struct MissetSyllable {
    int score_line = 0;  // the words line that holds it, counted from 1
    std::string section;
    int bar = 0;  // in its section, from 1
    std::string syllable;
    std::string word;         // the spoken word it belongs to
    int ticks = 0;            // how long it is sung, held notes counted
    bool small_word = false;  // a small function word; else an unstressed prefix
};

// Every unstressed prefix or small word the score sings on a long note: two
// beats or more, or a bar's first beat held a beat and a half or more.
std::vector<MissetSyllable> misset_syllables(const Score& score);

// A line naming a misset syllable for a message: "'Se' of 'sebelum' (an
// unstressed prefix) is sung 2 beats in bar 1 of section 'L'".
std::string describe(const MissetSyllable& misset);

// The note name of a MIDI number: 57 is "A3".
std::string note_name(int pitch);

}  // namespace songtool
