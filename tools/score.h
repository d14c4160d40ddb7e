// A song's text score, read into notes counted in ticks. The format is
// described at the top of songtool.cpp and in tools/README.md.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace songtool {

// A quarter note, which is one beat of the tempo, lasts this many ticks.
inline constexpr int kTicksPerBeat = 96;

enum class MelodySound { Bell, MusicBox, Marimba, Kalimba, Flute, Ocarina };
enum class BassSound { None, Soft, Pluck };
enum class BassPattern { Hold, Beats, Alternate };
enum class ChordStyle { None, Pad, Arpeggio, Offbeat };
enum class BeatSound { None, Shaker };

// One sounding note: start and length in ticks from the start of its
// section, pitch as a MIDI number as written (before the key's shift).
struct Note {
    int start = 0;
    int length = 0;
    int pitch = 0;
};

// One chord: root is the written pitch class (0 = C), intervals are
// semitones above the root.
struct Chord {
    int start = 0;
    int length = 0;
    int root = 0;
    std::vector<int> intervals;
};

struct Section {
    std::string name;
    int length = 0;         // ticks
    bool has_bass = false;  // a written bass line; else the bass follows the chords
    std::vector<Note> melody;
    std::vector<Note> bass;
    std::vector<Chord> chords;
};

struct Score {
    std::string title;
    double tempo = 0;                    // beats (quarter notes) a minute
    int bar_length = 4 * kTicksPerBeat;  // ticks a bar
    int pulse_length = kTicksPerBeat;    // ticks of the counted beat within a bar
    int transpose = 0;                   // semitones from the written key to the played one
    double length = 0;                   // seconds of the rendered file
    MelodySound melody_sound = MelodySound::Bell;
    BassSound bass_sound = BassSound::Soft;
    BassPattern bass_pattern = BassPattern::Hold;
    ChordStyle chord_style = ChordStyle::Pad;
    BeatSound beat_sound = BeatSound::None;
    std::vector<Section> sections;
    std::vector<int> form;  // indices into sections, in playing order
};

// A score that cannot be played; line counts from 1.
class ScoreError : public std::runtime_error {
public:
    ScoreError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Reads a score from its text; throws ScoreError naming the first fault.
Score parse_score(const std::string& text);

// Seconds one tick lasts at the score's tempo.
double seconds_per_tick(const Score& score);

// Ticks the whole form lasts, every section in playing order.
int form_ticks(const Score& score);

}  // namespace songtool
