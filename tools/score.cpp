/*
 * Turns the text of a song score into a checked Score, then answers questions about its timing and
 * its sung words. One parser takes the text a line at a time, and each line's first word picks a
 * handler; the handlers share the line number, the open section and a cursor per voice, and stop
 * at the first fault with a ScoreError. Header lines come first, then sections, then the form;
 * what depends on a whole section or song is checked when the section closes or the text ends.
 * Musical time stays in integer ticks until the functions at the end walk the form and turn it
 * into seconds.
 */
#include "score.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace songtool {
namespace {

// Lengths and meters are divisions of this. Every length read_length accepts comes out in whole
// ticks only if kTicksPerBeat is a multiple of 48: a 32nd is kTicksPerBeat / 8 ticks, and that
// must be even to be dotted and a multiple of 3 to be a triplet.
constexpr int kWholeNote = 4 * kTicksPerBeat;
// MIDI numbers as read_pitch counts them: C1 is 12 * (1 + 1) = 24 and C8 is 12 * (8 + 1) = 108.
// They bound the pitch as written, before the key's shift, and the message in read_pitch repeats
// them as text.
constexpr int kLowestPitch = 24;    // C1
constexpr int kHighestPitch = 108;  // C8
// In seconds. The message in read_header spells the number out, so the two have to change
// together.
constexpr double kLongestSong = 600;

// The three note voices a section can hold.
enum class VoiceKind { Melody, Bass, Chords };

// Where one voice of the current section has got to.
struct VoiceCursor {
    // Rests advance it as notes do, so once the section is read it is the voice's whole length. It
    // carries over from one line of the voice to the next.
    int position = 0;  // ticks
    // Position of the latest "|", kept so that two bar lines with nothing between them are
    // rejected. It starts at 0, which rejects a bar line before the first note as well.
    int last_bar_line = 0;
    int last_line = 0;  // score line of its latest token
    // Set by the voice's first line, so that close_section compares the voices that were written
    // and passes over the absent ones.
    bool used = false;
};

// One word of a channel line and what it selects.
template <typename T>
struct Choice {
    // Views a string literal in the tables below, so it needs no owner. Words are matched whole,
    // with upper and lower case kept apart.
    std::string_view word;
    T value;
};

// A new row in one of these tables is accepted by choose and offered by list_words at once, but
// the usage text in read_channel names the parts by itself.
constexpr std::array<Choice<Part>, 4> kParts{{{"melody", Part::Melody},
                                              {"chords", Part::Chords},
                                              {"bass", Part::Bass},
                                              {"drums", Part::Drums}}};
constexpr std::array<Choice<ChordStyle>, 4> kChordStyles{{{"pad", ChordStyle::Pad},
                                                          {"arpeggio", ChordStyle::Arpeggio},
                                                          {"offbeat", ChordStyle::Offbeat},
                                                          {"strum", ChordStyle::Strum}}};
constexpr std::array<Choice<BassPattern>, 3> kBassPatterns{{{"hold", BassPattern::Hold},
                                                            {"beats", BassPattern::Beats},
                                                            {"alternate", BassPattern::Alternate}}};
constexpr std::array<Choice<DrumPattern>, 6> kDrumPatterns{{{"shaker", DrumPattern::Shaker},
                                                            {"tambourine", DrumPattern::Tambourine},
                                                            {"woodblock", DrumPattern::Woodblock},
                                                            {"triangle", DrumPattern::Triangle},
                                                            {"kit", DrumPattern::Kit},
                                                            {"claves", DrumPattern::Claves}}};

// Chord qualities after the root, as semitones above it.
struct Quality {
    // Compared with everything after the root, so the order of the rows does not matter: "m" does
    // not catch "maj7", and the empty suffix fits a bare root alone, which makes it a major triad.
    std::string_view suffix;
    std::array<int, 4> intervals;
    // How many of the four intervals count. Triads fill the last slot with a 0 that read_chord
    // leaves out; without the count it would double the root.
    int count;
};
constexpr std::array<Quality, 12> kQualities{{{"", {0, 4, 7, 0}, 3},
                                              {"m", {0, 3, 7, 0}, 3},
                                              {"7", {0, 4, 7, 10}, 4},
                                              {"m7", {0, 3, 7, 10}, 4},
                                              {"maj7", {0, 4, 7, 11}, 4},
                                              {"6", {0, 4, 7, 9}, 4},
                                              {"m6", {0, 3, 7, 9}, 4},
                                              {"sus2", {0, 2, 7, 0}, 3},
                                              {"sus4", {0, 5, 7, 0}, 3},
                                              {"dim", {0, 3, 6, 0}, 3},
                                              {"aug", {0, 4, 8, 0}, 3},
                                              {"add9", {0, 4, 7, 14}, 4}}};

// Lists a table's words for an error message: "a, b or c".
template <typename T, std::size_t N>
std::string list_words(const std::array<Choice<T>, N>& table) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        // The last word gets " or " and those between get a comma, so kBassPatterns reads "hold,
        // beats or alternate".
        if (i > 0) out += (i + 1 == N) ? " or " : ", ";
        out += table[i].word;
    }
    return out;
}

// Finds word in a choice table, or throws naming what was expected.
template <typename T, std::size_t N>
T choose(const std::array<Choice<T>, N>& table, std::string_view word, std::string_view what,
         int line) {
    for (const auto& c : table) {
        if (c.word == word) return c.value;
    }
    // Built from the table itself, so the words offered are the words accepted.
    throw ScoreError(line, "unknown " + std::string(what) + " '" + std::string(word) +
                               "' (choose " + list_words(table) + ")");
}

// Beats as a short number for messages: 4, 3.5, 0.333.
std::string beats_text(int ticks) {
    char buf[32];
    // The division is done in double so that parts of a beat survive, and %g drops trailing zeros:
    // four beats print as 4, three and a half as 3.5.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(ticks) / kTicksPerBeat);
    return buf;
}

// Reads a whole decimal number, or nothing if text is not exactly one.
std::optional<double> read_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtod needs a terminated string, which a view into the middle of a line is not, hence the
    // copy.
    std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end must be the end of the text, so "120bpm" gives nothing. The finite test turns away
    // "inf", "nan" and numbers too large for a double.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads a whole non-negative integer, or nothing.
std::optional<int> read_int(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports an empty text or an overflow through ec and stops at the first character
    // it can't use, so "4x" fails on the end test. It does accept a minus sign, which is why v is
    // tested too.
    if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

// Reads a note letter and an optional sharp or flat: "C", "F#", "Bb".
// Returns the pitch class and how many characters it used, or nothing.
std::optional<std::pair<int, std::size_t>> read_pitch_class(std::string_view text) {
    static constexpr std::array<int, 7> kLetterClass{9, 11, 0, 2, 4, 5, 7};  // A..G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int pc = kLetterClass[text[0] - 'A'];
    std::size_t used = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        // This can leave the octave, Cb giving -1 and B# giving 12; the wrap on return makes them
        // 11 and 0.
        pc += (text[1] == '#') ? 1 : -1;
        used = 2;
    }
    return std::pair{(pc + 12) % 12, used};
}

// Reads a length such as "4", "8.", "8t" or "2+8" into ticks.
int read_length(std::string_view text, std::string_view token, int line) {
    const std::string bad = "bad length in '" + std::string(token) +
                            "' (use 1 2 4 8 16 32, a dot for dotted, t for triplet, + to tie)";
    if (text.empty()) throw ScoreError(line, bad);
    int total = 0;
    std::size_t pos = 0;
    // The test is <= so that a text ending in "+" gets one more round with an empty term, which
    // read_int refuses. With < the dangling tie would pass unnoticed.
    while (pos <= text.size()) {
        std::size_t plus = text.find('+', pos);
        if (plus == std::string_view::npos) plus = text.size();
        std::string_view term = text.substr(pos, plus - pos);
        char mark = 0;
        // One mark is taken off the end of each term. A second one, as in "8.t", stays in the term
        // and makes read_int fail.
        if (!term.empty() && (term.back() == '.' || term.back() == 't')) {
            mark = term.back();
            term.remove_suffix(1);
        }
        const auto d = read_int(term);
        // d & (d - 1) clears the lowest set bit, so it is 0 just for powers of two: 8 & 7 is 0,
        // but 6 & 5 is 4. The test for 0 comes first because 0 would pass it and then divide.
        if (!d || *d == 0 || *d > 32 || (*d & (*d - 1)) != 0) throw ScoreError(line, bad);
        int ticks = kWholeNote / *d;
        // A dot adds half and a triplet takes two thirds: "8." is 3/4 of a beat and "8t" a third.
        // Multiplying before dividing keeps the integer arithmetic from rounding early.
        if (mark == '.') ticks = ticks * 3 / 2;
        if (mark == 't') ticks = ticks * 2 / 3;
        // Tied terms add up, so "2+8" is 2 beats and half a beat, 2.5 in all.
        total += ticks;
        pos = plus + 1;
    }
    return total;
}

// Splits "C5/4" into its name and its length text, or throws.
std::pair<std::string_view, std::string_view> split_token(std::string_view token, int line) {
    const std::size_t slash = token.find('/');
    if (slash == std::string_view::npos) {
        throw ScoreError(line, "'" + std::string(token) +
                                   "' has no length (write it as NAME/4 for a quarter note)");
    }
    // The split is at the first slash; a second one stays in the length text, where read_length
    // rejects it. Both views point into token and last no longer than the line it came from.
    return {token.substr(0, slash), token.substr(slash + 1)};
}

// Reads a note name such as "C5", "F#4", "Bb3" into a MIDI number.
int read_pitch(std::string_view name, std::string_view token, int line) {
    const auto pc = read_pitch_class(name);
    // The octave is what follows the letter and its accidental, and has to be a plain number.
    // Without a valid letter there is no offset to read from, so it stays empty and the check
    // below throws.
    const auto octave = pc ? read_int(name.substr(pc->second)) : std::nullopt;
    if (!pc || !octave || *octave > 9) {
        throw ScoreError(line, "bad note '" + std::string(token) +
                                   "' (a letter A-G, # or b, an octave: C5/4, F#4/8, R/4 rest)");
    }
    // The letter gives the octave, so Cb5 and B#4 keep the written letter's octave.
    const int letter_pc = read_pitch_class(name.substr(0, 1))->first;
    // The accidental is added to the unwrapped letter, as the wrapped class would land in the
    // wrong octave: Cb5 is 12 * 6 + 0 - 1 = 71, a semitone under C5, where its class 11 would give
    // 83.
    const int accidental = (pc->second == 2) ? (name[1] == '#' ? 1 : -1) : 0;
    const int pitch = 12 * (*octave + 1) + letter_pc + accidental;
    if (pitch < kLowestPitch || pitch > kHighestPitch) {
        throw ScoreError(line, "note '" + std::string(token) + "' is out of range C1..C8");
    }
    return pitch;
}

// Reads a chord symbol such as "C", "Am", "G7", "Fmaj7", "Bbsus4".
Chord read_chord(std::string_view name, std::string_view token, int line) {
    const auto pc = read_pitch_class(name);
    if (pc) {
        // read_pitch_class has already taken a "b" or "#" after the letter, so "Bbsus4" leaves
        // "sus4" here.
        const std::string_view suffix = name.substr(pc->second);
        for (const auto& q : kQualities) {
            if (q.suffix != suffix) continue;
            Chord chord;
            chord.root = pc->first;
            // Copies the first count intervals only. Start and length are left for read_voice,
            // which knows where the chord falls.
            chord.intervals.assign(q.intervals.begin(), q.intervals.begin() + q.count);
            return chord;
        }
    }
    throw ScoreError(line, "bad chord '" + std::string(token) +
                               "' (a root A-G with # or b, then nothing, m, 7, m7, maj7, 6, m6, "
                               "sus2, sus4, dim, aug or add9)");
}

// Reads a key name ("G", "Bb", "Em") into the shift from C major (or A
// minor) of at most half an octave.
int read_key(std::string_view word, int line) {
    const auto pc = read_pitch_class(word);
    const std::string_view rest = pc ? word.substr(pc->second) : word;
    if (!pc || (rest != "" && rest != "m")) {
        throw ScoreError(line, "bad key '" + std::string(word) + "' (such as C, G, Bb or Em)");
    }
    // A minor key is measured from A, class 9, and a major one from C, so both C and Am give no
    // shift.
    const int from = (rest == "m") ? 9 : 0;
    int shift = (pc->first - from + 12) % 12;
    // Takes the shorter way round the octave: G is 7 semitones up and becomes -5, Bb is 10 and
    // becomes -2, while F# stays at 6. The result lies in -5..6.
    if (shift > 6) shift -= 12;
    return shift;
}

// Reads a score line by line, keeping the open section's voice cursors.
class Parser {
public:
    Score run(const std::string& text);

private:
    void read_line(std::vector<std::string_view>& words, std::string_view raw);
    void read_header(std::string_view key, const std::vector<std::string_view>& words,
                     std::string_view raw);
    void read_channel(const std::vector<std::string_view>& words);
    void read_words(const std::vector<std::string_view>& words);
    void read_rit(const std::vector<std::string_view>& words);
    void read_voice(VoiceKind kind, const std::vector<std::string_view>& words);
    void read_form(const std::vector<std::string_view>& words);
    void open_section(const std::vector<std::string_view>& words);
    void close_section();
    void finish();

    // The score being built. While a section is open it is the last one in score_.sections, which
    // is where the handlers reach it.
    Score score_;
    int line_ = 0;
    bool in_body_ = false;  // a section or the form has been seen
    bool section_open_ = false;
    int section_line_ = 0;
    // Indexed by VoiceKind, and cleared when a section opens.
    std::array<VoiceCursor, 3> cursors_{};
    int syllables_ = 0;   // sung in the open section, held notes counted
    bool held_ = false;   // the open section's last syllable is held
    int words_line_ = 0;  // the open section's latest words line
    int rit_line_ = 0;    // the open section's rit line
    int rit_bars_ = 0;    // the bars it slows over; 0 for the whole section
    // The line where each header keyword was seen. Lines count from 1, so 0 means not given yet;
    // that serves the check for repeats as well as the check for missing lines.
    int title_line_ = 0, tempo_line_ = 0, length_line_ = 0, key_line_ = 0, meter_line_ = 0;
    int form_line_ = 0;
    // The form with its repeats written out. Names become section indices in finish, and each
    // keeps its line so that an unknown one can be reported where it stands.
    std::vector<std::pair<std::string, int>> form_names_;  // name, line
};

// Runs over every line of text and checks the whole score.
Score Parser::run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    std::vector<std::string_view> words;
    while (std::getline(in, raw)) {
        ++line_;
        read_line(words, raw);
    }
    // Faults of the score as a whole, such as a missing title, are reported one line past the
    // last.
    ++line_;
    finish();
    // score_ is a member, so it would be copied without the move. It leaves the parser spent: one
    // Parser reads one score.
    return std::move(score_);
}

// Strips a comment, splits the line into words and hands it on by keyword.
void Parser::read_line(std::vector<std::string_view>& words, std::string_view raw) {
    // A comment starts at a word beginning with '#'; a sharp inside a note is no comment.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
            raw = raw.substr(0, i);
            break;
        }
    }
    // The vector is reused from line to line, and its views point into the text of the current
    // line. A handler that keeps a word has to copy it into a string, since the next getline
    // overwrites that text.
    words.clear();
    std::size_t pos = 0;
    while (pos < raw.size()) {
        const std::size_t start = raw.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = raw.find_first_of(" \t\r", start);
        if (end == std::string_view::npos) end = raw.size();
        words.push_back(raw.substr(start, end - start));
        pos = end;
    }
    if (words.empty()) return;
    const std::string_view key = words[0];
    if (key == "section") return open_section(words);
    if (key == "melody") return read_voice(VoiceKind::Melody, words);
    if (key == "bass") return read_voice(VoiceKind::Bass, words);
    if (key == "chords") return read_voice(VoiceKind::Chords, words);
    if (key == "words") return read_words(words);
    if (key == "rit") return read_rit(words);
    if (key == "form") return read_form(words);
    // Whatever is not a body keyword goes to read_header, which also reports the words nobody
    // knows. The raw line goes along because the title keeps its inner spacing.
    read_header(key, words, raw);
}

// Reads one header line: title, tempo, meter, key, length or channel.
void Parser::read_header(std::string_view key, const std::vector<std::string_view>& words,
                         std::string_view raw) {
    static constexpr std::array<std::string_view, 6> kHeaders{"title", "tempo",  "meter",
                                                              "key",   "length", "channel"};
    bool known = false;
    for (const auto h : kHeaders) known = known || (h == key);
    // Tested before the place in the file, so that a misspelt keyword inside a section is called
    // unknown and not misplaced.
    if (!known) throw ScoreError(line_, "unknown keyword '" + std::string(key) + "'");
    // Keeping the header ahead of the body means the meter is settled before read_voice checks a
    // bar line against it, and the tempo before a rit is compared with it.
    if (in_body_) {
        throw ScoreError(
            line_, "'" + std::string(key) + "' belongs in the header, before the first section");
    }
    if (key == "channel") return read_channel(words);
    auto once = [&](int& seen) {
        if (seen != 0) {
            throw ScoreError(line_, "'" + std::string(key) + "' given twice (first on line " +
                                        std::to_string(seen) + ")");
        }
        seen = line_;
    };
    if (key == "title") {
        once(title_line_);
        // The title is cut from the line itself and not joined from words, so runs of spaces
        // inside it survive. The key is the line's first word, so find meets it there first.
        const std::size_t start = raw.find_first_not_of(" \t", raw.find(key) + key.size());
        const std::size_t end = raw.find_last_not_of(" \t\r");
        // The word count catches a bare "title" followed by a carriage return, which the search
        // for start would take for the name's first character.
        if (start == std::string_view::npos || words.size() < 2) {
            throw ScoreError(line_, "'title' needs the song's name");
        }
        score_.title = std::string(raw.substr(start, end + 1 - start));
        return;
    }
    if (words.size() != 2) {
        throw ScoreError(line_, "'" + std::string(key) + "' takes one value");
    }
    const std::string_view value = words[1];
    if (key == "tempo") {
        once(tempo_line_);
        const auto bpm = read_number(value);
        if (!bpm || *bpm < 30 || *bpm > 240) {
            throw ScoreError(line_, "tempo '" + std::string(value) +
                                        "' is not a number of beats a minute from 30 to 240");
        }
        score_.tempo = *bpm;
    } else if (key == "length") {
        once(length_line_);
        const auto seconds = read_number(value);
        if (!seconds || *seconds <= 0 || *seconds > kLongestSong) {
            throw ScoreError(line_, "length '" + std::string(value) +
                                        "' is not a number of seconds above 0 and up to 600");
        }
        score_.length = *seconds;
    } else if (key == "key") {
        once(key_line_);
        score_.transpose = read_key(value, line_);
        score_.key = std::string(value);
    } else if (key == "meter") {
        once(meter_line_);
        const std::size_t slash = value.find('/');
        // Without a slash substr takes the whole value as the count, but unit is then empty and
        // the check below throws.
        const auto count = read_int(value.substr(0, slash));
        const auto unit =
            slash == std::string_view::npos ? std::nullopt : read_int(value.substr(slash + 1));
        if (!count || !unit || *count < 1 || *count > 12 ||
            (*unit != 2 && *unit != 4 && *unit != 8)) {
            throw ScoreError(line_,
                             "bad meter '" + std::string(value) + "' (such as 4/4, 3/4, 6/8)");
        }
        const int unit_ticks = kWholeNote / *unit;
        // In ticks: 4/4 gives a bar of 4 beats and 6/8 one of 6 half beats, which is 3.
        score_.bar_length = *count * unit_ticks;
        // Six-eight and its kin are felt in dotted quarters.
        const bool compound = (*unit == 8 && *count % 3 == 0);
        // 6/8 gets a pulse of 3 half beats, so two pulses to the bar; 3/4 has a unit of 4 and
        // keeps a pulse of one beat, three to the bar.
        score_.pulse_length = compound ? 3 * unit_ticks : unit_ticks;
    }
}

// Reads "channel N PART PROGRAM [velocity V] [pan P] [octave O] [reverb R]
// [STYLE ...]": one instrument of the band.
void Parser::read_channel(const std::vector<std::string_view>& words) {
    if (words.size() < 4) {
        throw ScoreError(line_, "write 'channel N melody|chords|bass|drums PROGRAM [options]'");
    }
    Channel channel;
    const auto number = read_int(words[1]);
    if (!number || *number < 1 || *number > 16) {
        throw ScoreError(line_, "channel '" + std::string(words[1]) + "' is not 1..16");
    }
    channel.number = *number;
    for (const Channel& other : score_.channels) {
        if (other.number == channel.number) {
            throw ScoreError(line_, "channel " + std::to_string(channel.number) + " given twice");
        }
    }
    channel.part = choose(kParts, words[2], "part", line_);
    // Both sides must agree, so this rejects drums on another channel and another part on the drum
    // channel alike.
    if ((channel.part == Part::Drums) != (channel.number == kDrumChannel)) {
        throw ScoreError(line_, "the drums play on channel 10, and channel 10 plays only drums");
    }
    const auto program = read_int(words[3]);
    if (!program || *program < 1 || *program > 128) {
        throw ScoreError(
            line_, "program '" + std::string(words[3]) + "' is not a General MIDI program 1..128");
    }
    channel.program = *program;
    // A named option and its number, checked against its range.
    auto option = [&](std::size_t& i, double low, double high) {
        // Entered with i on the option's name. A name at the end of the line has no value to read
        // and fails like a bad number.
        const auto value = i + 1 < words.size() ? read_number(words[i + 1]) : std::nullopt;
        if (!value || *value < low || *value > high) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "'%s' takes a number from %g to %g",
                          std::string(words[i]).c_str(), low, high);
            throw ScoreError(line_, buf);
        }
        // Moves i onto the value, and the loop's own step then passes it. Otherwise the number
        // would be read again as a style or an unknown option.
        ++i;
        return *value;
    };
    bool styled = false;
    for (std::size_t i = 4; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "velocity") {
            // The range is checked on the number as written, and the cast then drops any fraction:
            // 64.7 becomes 64.
            channel.velocity = static_cast<int>(option(i, 1, 127));
        } else if (word == "pan") {
            channel.pan = option(i, -1, 1);
        } else if (word == "octave") {
            channel.octave = static_cast<int>(option(i, -2, 2));
        } else if (word == "reverb") {
            channel.reverb = static_cast<int>(option(i, 0, 127));
        } else if (channel.part == Part::Chords && !styled) {
            channel.chord_style = choose(kChordStyles, word, "chord style", line_);
            // Shuts the style branches for the rest of the line, so a second style word ends up as
            // an unknown option.
            styled = true;
        } else if (channel.part == Part::Bass && !styled) {
            channel.bass_pattern = choose(kBassPatterns, word, "bass pattern", line_);
            styled = true;
        } else if (channel.part == Part::Drums) {
            // Drums gather as many patterns as the line names, in that order, where chords and
            // bass take one style each.
            channel.drums.push_back(choose(kDrumPatterns, word, "drum pattern", line_));
        } else {
            throw ScoreError(line_, "unknown channel option '" + std::string(word) + "'");
        }
    }
    if (channel.part == Part::Drums && channel.drums.empty()) {
        throw ScoreError(line_,
                         "the drums need a pattern (choose " + list_words(kDrumPatterns) + ")");
    }
    score_.channels.push_back(channel);
}

// Reads "words Se-be-lum ma-kan _ ..." into the open section: a hyphen
// parts syllables, a doubled one is a hyphen the page shows, and "_" (a
// word of its own or a syllable, as in "Ra-ma-_-dan") holds the syllable
// before over one more note.
void Parser::read_words(const std::vector<std::string_view>& words) {
    if (!section_open_) throw ScoreError(line_, "words must follow a 'section NAME' line");
    if (words.size() < 2) throw ScoreError(line_, "'words' needs the line the melody sings");
    std::string line;
    Section& section = score_.sections.back();
    // This line's text is appended at the end, so its index is the present size. The syllables
    // refer to it by that index.
    const int line_index = static_cast<int>(section.words.size());
    int word_index = -1;
    std::size_t spoken_from = section.syllables.size();  // the spoken word's first syllable
    // Closes the spoken word begun at spoken_from: each of its syllables learns the whole.
    auto end_spoken = [&] {
        std::string whole;
        int count = 0;
        for (std::size_t s = spoken_from; s < section.syllables.size(); ++s) {
            // A held note adds no text and no count, but the loop below still gives it the whole
            // word: "Ra-ma-_-dan" makes 4 entries, each with spoken "Ramadan" and count 3.
            if (section.syllables[s].held) continue;
            whole += section.syllables[s].text;
            ++count;
        }
        for (std::size_t s = spoken_from; s < section.syllables.size(); ++s) {
            section.syllables[s].spoken = whole;
            section.syllables[s].count = count;
        }
        spoken_from = section.syllables.size();
    };
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // A lone "_" is not shown on the page, so it adds no space, and after a word on the same
        // line it keeps that word's index.
        if (word != "_" && !line.empty()) line += ' ';
        if (word != "_" || word_index < 0) ++word_index;
        std::size_t pos = 0;
        int index = 0;
        // As in read_length, <= gives a word ending in a hyphen one more round with an empty
        // piece, which is reported as a fault.
        while (pos <= word.size()) {
            std::size_t dash = word.find('-', pos);
            if (dash == std::string_view::npos) dash = word.size();
            const std::string_view piece = word.substr(pos, dash - pos);
            if (piece.empty()) {
                throw ScoreError(line_, "an empty syllable in '" + std::string(word) + "'");
            }
            SyllableAt at;
            at.line = line_index;
            at.word = word_index;
            at.score_line = line_;
            if (piece == "_") {
                // A syllable can be held once, so "_ _" is refused. The count covers the whole
                // section, so "_" may open a new words line and hold the last syllable of the line
                // before; it also ensures that there is a last syllable to copy from.
                if (syllables_ == 0 || held_) {
                    throw ScoreError(line_,
                                     "'_' must follow a syllable (it holds one over two notes)");
                }
                held_ = true;
                // A held note belongs to the syllable it holds, and so to its spoken word.
                const SyllableAt& before = section.syllables.back();
                // before refers into the vector that at is about to join, so everything is copied
                // out ahead of the push_back, which may move the elements.
                at.held = true;
                at.text = before.text;
                at.index = before.index;
                at.spoken = before.spoken;
                at.count = before.count;
                // The word before a lone "_" has been closed already, so the copied spoken and
                // count are complete. Moving spoken_from past this entry keeps the next word's
                // end_spoken from overwriting them.
                if (word == "_") {
                    section.syllables.push_back(at);
                    ++syllables_;
                    spoken_from = section.syllables.size();
                    break;
                }
            } else {
                line += piece;
                held_ = false;
                at.text = std::string(piece);
                at.index = index++;
            }
            ++syllables_;
            section.syllables.push_back(at);
            pos = dash + 1;
            // A doubled hyphen stays visible and parts two spoken words inside one written word.
            // "ku-pu--ku-pu" shows as "kupu-kupu" with one word index, while its syllables count
            // 0, 1, 0, 1 and each pair has spoken "kupu". The extra step passes the second hyphen,
            // which would otherwise start an empty syllable.
            if (word.substr(dash, 2) == "--") {
                line += '-';
                ++pos;
                end_spoken();
                index = 0;
            }
        }
        if (word != "_") end_spoken();
    }
    section.words.push_back(line);
    words_line_ = line_;
}

// Reads "rit TEMPO [over BARS]" into the open section: it slows to TEMPO
// by its end, over its last BARS bars or else all of it.
void Parser::read_rit(const std::vector<std::string_view>& words) {
    if (!section_open_) throw ScoreError(line_, "rit must follow a 'section NAME' line");
    const Section& section = score_.sections.back();
    if (rit_line_ != 0) {
        throw ScoreError(line_, "'rit' given twice in section '" + section.name +
                                    "' (first on line " + std::to_string(rit_line_) + ")");
    }
    if ((words.size() != 2 && words.size() != 4) || (words.size() == 4 && words[2] != "over")) {
        throw ScoreError(line_, "write 'rit TEMPO' or 'rit TEMPO over BARS'");
    }
    const auto bpm = read_number(words[1]);
    if (!bpm || *bpm < 30 || *bpm > 240) {
        throw ScoreError(line_, "rit '" + std::string(words[1]) +
                                    "' is not a number of beats a minute from 30 to 240");
    }
    // The tempo has to fall: section_seconds divides by the difference of the two. If no tempo
    // line has been read there is nothing to compare, and finish rejects the score for lacking
    // one.
    if (tempo_line_ != 0 && *bpm >= score_.tempo) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "rit %g does not slow the song's tempo %g", *bpm,
                      score_.tempo);
        throw ScoreError(line_, buf);
    }
    if (words.size() == 4) {
        const auto bars = read_int(words[3]);
        if (!bars || *bars < 1) {
            throw ScoreError(line_, "'over " + std::string(words[3]) +
                                        "' is not a whole number of bars, 1 or more");
        }
        // Whether the section holds that many bars is not known yet, since more notes may follow;
        // close_section checks it.
        rit_bars_ = *bars;
    }
    score_.sections.back().rit_tempo = *bpm;
    rit_line_ = line_;
}

// Starts "section NAME", closing the one before.
void Parser::open_section(const std::vector<std::string_view>& words) {
    if (words.size() != 2) throw ScoreError(line_, "write 'section NAME'");
    if (form_line_ != 0) throw ScoreError(line_, "sections come before the form line");
    // Must come before the new section is added and the cursors are cleared, because it checks the
    // last section in the list against those cursors.
    close_section();
    for (const auto& s : score_.sections) {
        if (s.name == words[1]) {
            throw ScoreError(line_, "section '" + std::string(words[1]) + "' is defined twice");
        }
    }
    in_body_ = true;
    section_open_ = true;
    section_line_ = line_;
    // Starts every count afresh for the new section. words_line_ may keep its old value, as it is
    // read only for a section that has words of its own.
    cursors_ = {};
    syllables_ = 0;
    held_ = false;
    rit_line_ = 0;
    rit_bars_ = 0;
    score_.sections.push_back(Section{});
    score_.sections.back().name = std::string(words[1]);
}

// Adds one line of notes or chords to the open section's voice.
void Parser::read_voice(VoiceKind kind, const std::vector<std::string_view>& words) {
    if (!section_open_) throw ScoreError(line_, "notes must follow a 'section NAME' line");
    // In the order of VoiceKind, whose value is the index here, in cursors_ and in the names
    // close_section uses. A change to one has to be made in all of them.
    static constexpr std::array<std::string_view, 3> kVoiceNames{"melody", "bass", "chords"};
    const std::string voice_name(kVoiceNames[static_cast<int>(kind)]);
    Section& section = score_.sections.back();
    VoiceCursor& cursor = cursors_[static_cast<int>(kind)];
    cursor.used = true;
    cursor.last_line = line_;
    if (kind == VoiceKind::Bass) section.has_bass = true;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view token = words[i];
        if (token == "|") {
            if (cursor.position == cursor.last_bar_line) {
                throw ScoreError(line_, "bar line in the " + voice_name + " closes an empty bar");
            }
            // Bar lines are checks and add no time. The position must be a multiple of the bar, so
            // a missing bar line goes unreported; in 4/4 one after 7.5 beats is reported as 3.5
            // beats into bar 2.
            const int into_bar = cursor.position % score_.bar_length;
            if (into_bar != 0) {
                const int bar = cursor.position / score_.bar_length + 1;
                throw ScoreError(line_, "bar line in the " + voice_name + " falls " +
                                            beats_text(into_bar) + " beats into bar " +
                                            std::to_string(bar) + ", which holds " +
                                            beats_text(score_.bar_length) + " beats");
            }
            cursor.last_bar_line = cursor.position;
            continue;
        }
        const auto [name, length_text] = split_token(token, line_);
        // Read before the rest is told apart, because a rest needs a valid length as well.
        const int length = read_length(length_text, token, line_);
        if (name != "R") {
            if (kind == VoiceKind::Chords) {
                Chord chord = read_chord(name, token, line_);
                chord.start = cursor.position;
                chord.length = length;
                section.chords.push_back(std::move(chord));
            } else {
                Note note{cursor.position, length, read_pitch(name, token, line_)};
                (kind == VoiceKind::Melody ? section.melody : section.bass).push_back(note);
            }
        }
        // Outside the test for a rest, so a rest leaves its gap. Each entry starts where the one
        // before ended, which keeps a voice's notes in order of time and free of overlap.
        cursor.position += length;
    }
}

// Checks that the open section's voices all last alike.
void Parser::close_section() {
    if (!section_open_) return;
    // Cleared first, so a further call does nothing until another section opens. A new section,
    // the form line and the end of the text each call this.
    section_open_ = false;
    static constexpr std::array<std::string_view, 3> kVoiceNames{"melody", "bass line",
                                                                 "chord line"};
    Section& section = score_.sections.back();
    int first = -1;
    for (int v = 0; v < 3; ++v) {
        const VoiceCursor& c = cursors_[v];
        if (!c.used) continue;
        // The first voice written, in the order melody, bass, chords, sets the section's length,
        // and the others are measured against it. A later voice that differs is reported on its
        // own latest line.
        if (first < 0) {
            first = v;
            section.length = c.position;
            continue;
        }
        if (c.position != section.length) {
            throw ScoreError(c.last_line, "in section '" + section.name + "' the " +
                                              std::string(kVoiceNames[v]) + " lasts " +
                                              beats_text(c.position) + " beats but the " +
                                              std::string(kVoiceNames[first]) + " lasts " +
                                              beats_text(section.length));
        }
    }
    if (section.length == 0) {
        throw ScoreError(section_line_, "section '" + section.name + "' holds no notes");
    }
    // The division counts whole bars: 10 beats of 4/4 hold 2, so "over 3" is refused. This also
    // keeps rit_start below from going negative.
    if (rit_bars_ > section.length / score_.bar_length) {
        throw ScoreError(rit_line_, "rit over " + std::to_string(rit_bars_) +
                                        " bars, but section '" + section.name + "' holds " +
                                        beats_text(section.length) + " beats");
    }
    // In ticks from the section's start: 16 beats of 4/4 slowing over 2 bars start to slow at beat
    // 8. Without "over" the slowing starts at 0.
    section.rit_start = rit_bars_ > 0 ? section.length - rit_bars_ * score_.bar_length : 0;
    const int notes = static_cast<int>(section.melody.size());
    // Every syllable, held ones too, takes one melody note, and rests take none. sung_words pairs
    // the two lists by index and relies on this match.
    if (!section.words.empty() && syllables_ != notes) {
        throw ScoreError(words_line_, "section '" + section.name + "' sings " +
                                          std::to_string(syllables_) +
                                          " syllables (held ones counted) to " +
                                          std::to_string(notes) + " melody notes");
    }
}

// Reads "form A B A" (a name may be repeated as A*3).
void Parser::read_form(const std::vector<std::string_view>& words) {
    if (form_line_ != 0) {
        throw ScoreError(line_,
                         "'form' given twice (first on line " + std::to_string(form_line_) + ")");
    }
    if (words.size() < 2) throw ScoreError(line_, "'form' needs the sections to play");
    // Closes the last section, after which notes, words or a rit are refused, as is any new
    // section.
    close_section();
    in_body_ = true;
    form_line_ = line_;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view name = words[i];
        int times = 1;
        if (const auto star = name.find('*'); star != std::string_view::npos) {
            const auto n = read_int(name.substr(star + 1));
            if (!n || *n < 1 || *n > 32) {
                throw ScoreError(line_, "bad repeat '" + std::string(name) + "' (such as A*2)");
            }
            times = *n;
            name = name.substr(0, star);
        }
        // "A*3" is stored as three plain entries, so nothing later has to know about repeats.
        for (int t = 0; t < times; ++t) form_names_.emplace_back(std::string(name), line_);
    }
}

// Checks what the whole score needs once every line is read.
void Parser::finish() {
    close_section();
    // These four come first because the checks below depend on them: the tempo is a divisor in the
    // timing, and the length is what the music is measured against.
    if (title_line_ == 0) throw ScoreError(line_, "the score has no 'title' line");
    if (tempo_line_ == 0) throw ScoreError(line_, "the score has no 'tempo' line");
    if (length_line_ == 0) throw ScoreError(line_, "the score has no 'length' line");
    if (form_line_ == 0) throw ScoreError(line_, "the score has no 'form' line");
    const auto plays = [&](Part part) {
        return std::any_of(score_.channels.begin(), score_.channels.end(),
                           [&](const Channel& c) { return c.part == part; });
    };
    if (!plays(Part::Melody)) throw ScoreError(line_, "no channel plays the melody");
    const bool written_bass = std::any_of(score_.sections.begin(), score_.sections.end(),
                                          [](const Section& s) { return s.has_bass; });
    // A written bass needs a channel to sound it. Chords without a channel of their own are let
    // through.
    if (written_bass && !plays(Part::Bass)) {
        throw ScoreError(line_, "a bass line is written, but no channel plays the bass");
    }
    for (const auto& [name, line] : form_names_) {
        int found = -1;
        for (std::size_t s = 0; s < score_.sections.size(); ++s) {
            // Names are unique, as open_section refuses a second section of the same name, so at
            // most one index matches.
            if (score_.sections[s].name == name) found = static_cast<int>(s);
        }
        if (found < 0) throw ScoreError(line, "the form names an unknown section '" + name + "'");
        score_.form.push_back(found);
    }
    // Needs score_.form filled in by the loop above. The time includes every slowing, so a song
    // that fits at its plain tempo may still be too long here. The fault is reported on the length
    // line.
    const double music = seconds_at(score_, form_ticks(score_));
    if (music > score_.length) {
        char buf[128];
        std::snprintf(buf, sizeof buf,
                      "length %.3f s is shorter than the music, which lasts %.3f s", score_.length,
                      music);
        throw ScoreError(length_line_, buf);
    }
}

}  // namespace

// Reads a score from its text; throws ScoreError naming the first fault.
Score parse_score(const std::string& text) {
    Parser parser;
    return parser.run(text);
}

namespace {

// Seconds the first ticks of a section last, through its slowing: the
// tempo falls evenly with each tick, so the time is its logarithm.
double section_seconds(const Score& score, const Section& section, int ticks) {
    const double per_tick = 60.0 / (score.tempo * kTicksPerBeat);
    // A rit_tempo of 0 or less means no slowing. Ticks up to rit_start run at the song's tempo
    // even in a section that slows.
    if (section.rit_tempo <= 0 || ticks <= section.rit_start) return ticks * per_tick;
    const double span = section.length - section.rit_start;
    const double drop = score.tempo - section.rit_tempo;
    // The tempo reached at ticks, on a straight line from the song's tempo at rit_start to
    // rit_tempo at the section's end. The parser keeps span and drop above 0.
    const double tempo = score.tempo - drop * (ticks - section.rit_start) / span;
    // The steady part, then the integral of 60 / tempo over the beats of the slowing. Falling from
    // 120 to 60 over 8 beats takes 60 * 8 / 60 * ln(120 / 60), about 5.55 s, against 4 s unslowed;
    // its first 4 beats, down to 90, take about 2.30 s.
    return section.rit_start * per_tick +
           60.0 / kTicksPerBeat * span / drop * std::log(score.tempo / tempo);
}

}  // namespace

// Seconds from the song's start to tick of the form, through its slowings;
// past the form's end at the song's tempo.
double seconds_at(const Score& score, int tick) {
    double seconds = 0;
    int start = 0;
    for (const int s : score.form) {
        const Section& section = score.sections[s];
        // A tick on the border is timed as the end of the earlier section, which is the same
        // moment as the start of the next.
        if (tick <= start + section.length) {
            return seconds + section_seconds(score, section, tick - start);
        }
        seconds += section_seconds(score, section, section.length);
        start += section.length;
    }
    // start has reached the form's full length by now, so what is left over is a plain count of
    // ticks.
    return seconds + (tick - start) * 60.0 / (score.tempo * kTicksPerBeat);
}

// Ticks the whole form lasts, every section in playing order.
int form_ticks(const Score& score) {
    int total = 0;
    for (const int s : score.form) total += score.sections[s].length;
    return total;
}

// The lines the song sings, each once, in the order the form first reaches them.
std::vector<std::string> sung_lines(const Score& score) {
    std::vector<std::string> lines;
    // One flag per section, not per place in the form, so a repeated section adds its lines the
    // first time round only.
    std::vector<bool> reached(score.sections.size(), false);
    for (const int s : score.form) {
        if (reached[s]) continue;
        reached[s] = true;
        for (const std::string& line : score.sections[s].words) {
            // A line sung again, as a tune's last phrase repeats its first, is shown once.
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace songtool

namespace songtool {

// Every word in the order the form sings it, its syllables' notes joined
// (over a rest shorter than a beat, too).
std::vector<SungWord> sung_words(const Score& score) {
    const std::vector<std::string> lines = sung_lines(score);
    std::vector<SungWord> out;
    int start = 0;
    int end_tick = 0;  // where the latest word's last note ends
    for (const int s : score.form) {
        const Section& section = score.sections[s];
        for (std::size_t i = 0; i < section.syllables.size() && i < section.melody.size(); ++i) {
            const SyllableAt at = section.syllables[i];
            const Note& note = section.melody[i];
            // Turns the section's own line index into one in lines. Searching by text gives equal
            // lines in different sections the same number; the search succeeds because sung_lines
            // took in every section of the form.
            const int line = static_cast<int>(
                std::find(lines.begin(), lines.end(), section.words[at.line]) - lines.begin());
            // Counted from the start of the form, so that the gap to end_tick is right across the
            // border of two sections too.
            const int from = start + note.start;
            const int to = from + note.length;
            const bool same = !out.empty() && out.back().line == line && out.back().word == at.word;
            // A gap of a whole beat or more opens a new entry for the same word, while half a beat
            // is bridged and the entry runs on.
            if (!same || from - end_tick >= kTicksPerBeat) {
                out.push_back({seconds_at(score, from), 0, line, at.word});
            }
            // Moved on with each note, so the end pushed as 0 above is replaced at once and
            // finally holds the end of the word's last note.
            out.back().end = seconds_at(score, to);
            end_tick = to;
        }
        start += section.length;
    }
    return out;
}

}  // namespace songtool
