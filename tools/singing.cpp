#include "singing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace songtool {
namespace {

// A young child sings most easily around C4..C5: the melody may reach a
// little past it, but no lower than A3, no higher than E5 and over no more
// than an octave and a fourth.
constexpr int kLowestSung = 57;   // A3
constexpr int kHighestSung = 76;  // E5
constexpr int kWidestRange = 17;  // semitones

// A note this long is long wherever it falls; on a bar's first beat a
// shorter one already is.
constexpr int kLongNote = 2 * kTicksPerBeat;
constexpr int kLongDownbeat = 3 * kTicksPerBeat / 2;

// Prefixes a speaker does not stress, as the word's first syllable: each
// holds a schwa (all but di-), so even in a word of two syllables the stress
// moves on to the last.
constexpr std::array<std::string_view, 18> kPrefixes{"me",  "mem", "men", "meng", "meny", "be",
                                                     "ber", "te",  "ter", "di",   "ke",   "se",
                                                     "pe",  "pem", "pen", "peng", "peny", "per"};

// Small words that join others and are never the stressed word of a line.
constexpr std::array<std::string_view, 16> kSmallWords{
    "di",   "ke",     "dan",  "yang", "dari", "pada", "dengan", "untuk",
    "atau", "kepada", "bagi", "oleh", "agar", "akan", "si",     "pun"};

// Letters alone, in lower case: "Se," is "se", "Ka'bah" is "kabah".
std::string plain(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Whether a table holds word.
template <std::size_t N>
bool holds(const std::array<std::string_view, N>& table, const std::string& word) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

// Whether the syllable is an unstressed prefix of its word. Indonesian
// stresses a word's next-to-last syllable, or its last where the
// next-to-last holds a schwa: a prefix of a longer word is never the
// stressed one, and in a word of two syllables only di- (no schwa) is.
bool unstressed_prefix(const SyllableAt& s) {
    const std::string syllable = plain(s.text);
    if (s.index != 0 || s.count < 2 || !holds(kPrefixes, syllable)) return false;
    return s.count > 2 || syllable != "di";
}

}  // namespace

// The melody's range over every section, the key's shift applied.
Range melody_range(const Score& score) {
    Range range{128, -1};
    for (const Section& section : score.sections) {
        for (const Note& note : section.melody) {
            range.low = std::min(range.low, note.pitch + score.transpose);
            range.high = std::max(range.high, note.pitch + score.transpose);
        }
    }
    return range;
}

// Why the melody's range does not suit a young child's voice, or "".
std::string range_fault(const Score& score) {
    const Range r = melody_range(score);
    if (r.high < 0) return "";
    const std::string runs = "the melody runs " + note_name(r.low) + ".." + note_name(r.high);
    if (r.low < kLowestSung) return runs + ", below " + note_name(kLowestSung);
    if (r.high > kHighestSung) return runs + ", above " + note_name(kHighestSung);
    if (r.high - r.low > kWidestRange) {
        return runs + ", " + std::to_string(r.high - r.low) + " semitones (at most " +
               std::to_string(kWidestRange) + ")";
    }
    return "";
}

// Every unstressed prefix or small word the score sings on a long note.
std::vector<MissetSyllable> misset_syllables(const Score& score) {
    std::vector<MissetSyllable> out;
    for (const Section& section : score.sections) {
        const std::size_t notes = std::min(section.melody.size(), section.syllables.size());
        for (std::size_t i = 0; i < notes; ++i) {
            const SyllableAt& s = section.syllables[i];
            if (s.held) continue;
            // The syllable lasts from its note's start to the end of its last held note.
            std::size_t last = i;
            while (last + 1 < notes && section.syllables[last + 1].held) ++last;
            const Note& note = section.melody[i];
            const int ticks = section.melody[last].start + section.melody[last].length - note.start;
            const bool downbeat = note.start % score.bar_length == 0;
            if (ticks < kLongNote && !(downbeat && ticks >= kLongDownbeat)) continue;
            const bool small = holds(kSmallWords, plain(s.spoken));
            if (!small && !unstressed_prefix(s)) continue;
            out.push_back({s.score_line, section.name, note.start / score.bar_length + 1, s.text,
                           s.spoken, ticks, small});
        }
    }
    return out;
}

// A line naming a misset syllable for a message.
std::string describe(const MissetSyllable& m) {
    char beats[32];
    std::snprintf(beats, sizeof beats, "%g", static_cast<double>(m.ticks) / kTicksPerBeat);
    return "'" + m.syllable + "' of '" + m.word + "' (" +
           (m.small_word ? "a small word" : "an unstressed prefix") + ") is sung " + beats +
           " beats in bar " + std::to_string(m.bar) + " of section '" + m.section + "'";
}

// The note name of a MIDI number: 57 is "A3".
std::string note_name(int pitch) {
    static constexpr std::array<const char*, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return kNames[pitch % 12] + std::to_string(pitch / 12 - 1);
}

}  // namespace songtool
