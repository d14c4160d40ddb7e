// A song's text score, read into notes counted in ticks and the channels
// that play them. The format is described in tools/README.md.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace songtool {

// A quarter note, which is one beat of the tempo, lasts this many ticks.
inline constexpr int kTicksPerBeat = 96;

// The General MIDI channel that plays percussion, counted from 1 as GM does.
inline constexpr int kDrumChannel = 10;

// What a channel plays: one of the section's voices or the percussion.
enum class Part { Melody, Chords, Bass, Drums };
enum class ChordStyle { Pad, Arpeggio, Offbeat, Strum };
enum class BassPattern { Hold, Beats, Alternate };
enum class DrumPattern { Shaker, Tambourine, Woodblock, Triangle, Kit, Claves };

// One instrument of the band: a General MIDI channel playing one part.
struct Channel {
    int number = 1;  // 1..16 as General MIDI counts them; 10 is the drum channel
    Part part = Part::Melody;
    int program = 1;    // 1..128 as General MIDI lists them (on channel 10, the drum kit)
    int velocity = 80;  // 1..127, before the beat's accents
    double pan = 0;     // -1 left .. 1 right
    int octave = 0;     // octaves the part is moved by on this channel
    int reverb = 40;    // send to the synthesizer's reverb, 0..127
    ChordStyle chord_style = ChordStyle::Pad;
    BassPattern bass_pattern = BassPattern::Hold;
    std::vector<DrumPattern> drums;
};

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

// Where one syllable of a section's words stands: its "words" line of the
// section and its word in that line, both counted from 0, as the page shows
// them (words parted by spaces); and what it sings, for judging how it sits
// on its note.
struct SyllableAt {
    int line = 0;
    int word = 0;
    int score_line = 0;  // the score's line that holds it, counted from 1
    bool held = false;   // "_": the syllable before, held over this note
    std::string text;    // the syllable as written; for a held note, the one held
    // The spoken word it belongs to (a page word such as "warna-warni" is two
    // spoken words), its syllables joined, and its place among them.
    std::string spoken;
    int index = 0;  // its syllable in the spoken word, from 0
    int count = 1;  // syllables of the spoken word
};

struct Section {
    std::string name;
    int length = 0;         // ticks
    bool has_bass = false;  // a written bass line; else the bass follows the chords
    std::vector<Note> melody;
    std::vector<Note> bass;
    std::vector<Chord> chords;
    // The words the melody sings, one entry a "words" line, as the page
    // shows it; empty for a section played without words.
    std::vector<std::string> words;
    // One entry a melody note while the section has words: the syllable it sings.
    std::vector<SyllableAt> syllables;
    // A slowing (ritardando): from tick rit_start of the section to its end
    // the beat slows evenly from the song's tempo to rit_tempo; 0 for none.
    // The next section is played at the song's tempo again.
    double rit_tempo = 0;
    int rit_start = 0;
};

struct Score {
    std::string title;
    double tempo = 0;                    // beats (quarter notes) a minute
    int bar_length = 4 * kTicksPerBeat;  // ticks a bar
    int pulse_length = kTicksPerBeat;    // ticks of the counted beat within a bar
    int transpose = 0;                   // semitones from the written key to the played one
    std::string key = "C";               // the key as the score names it
    double length = 0;                   // seconds of the rendered file
    std::vector<Channel> channels;       // in the order the score lists them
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

// Seconds from the song's start to tick of the form (every section in
// playing order), at the score's tempo and through its slowings.
double seconds_at(const Score& score, int tick);

// Ticks the whole form lasts, every section in playing order.
int form_ticks(const Score& score);

// The lines the song sings, each once, in the order the form first reaches them.
std::vector<std::string> sung_lines(const Score& score);

// One word as the form sings it: from the start of its first syllable's note
// to the end of its last one's, in seconds from the song's start; line
// counts the page's lines (sung_lines) from 0 and word the words of that
// line, parted by spaces, from 0.
struct SungWord {
    double start = 0;
    double end = 0;
    int line = 0;
    int word = 0;
};

// Every word in the order the form sings it.
std::vector<SungWord> sung_words(const Score& score);

}  // namespace songtool
