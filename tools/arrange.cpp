#include "arrange.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace songtool {
namespace {

constexpr int kEighth = kTicksPerBeat / 2;
constexpr int kChordWindowLow = 53;     // F3: chord tones sit in F3..E4
constexpr int kBassWindowLow = 40;      // E2: bass roots sit in E2..D#3
constexpr double kMelodyGap = 0.05;     // seconds of air before the next melody note, at most
constexpr double kStrumSpread = 0.012;  // seconds between the strings of a strum
// A player is never exactly on the grid: each note starts up to this many
// seconds early or late (the melody, which leads, a little less).
constexpr double kTimingSpread = 0.007;
constexpr double kMelodyTimingSpread = 0.004;
// A phrase breathes: the note before a rest, or a section's last, is let go
// this much sooner (at most this share of it).
constexpr double kBreath = 0.12;
constexpr double kBreathShare = 0.25;
// Within each two bars the line swells a little towards the middle and
// falls back, by this share of the velocity.
constexpr double kPhraseSwell = 0.06;

// Where a drum pattern strikes within a bar: on its first beat, on the
// other counted beats, or on the eighths between them.
enum class Place { Downbeat, Beat, Between };

// One stroke of a drum pattern: where, which General MIDI drum and how hard
// (a share of the channel's velocity).
struct Stroke {
    DrumPattern pattern;
    Place place;
    int key;
    double strength;
};

constexpr std::array<Stroke, 14> kStrokes{{
    {DrumPattern::Shaker, Place::Downbeat, 82, 0.9},
    {DrumPattern::Shaker, Place::Beat, 82, 0.7},
    {DrumPattern::Shaker, Place::Between, 82, 0.5},
    {DrumPattern::Tambourine, Place::Beat, 54, 0.7},
    {DrumPattern::Woodblock, Place::Downbeat, 76, 0.8},
    {DrumPattern::Woodblock, Place::Beat, 77, 0.6},
    {DrumPattern::Triangle, Place::Downbeat, 81, 0.6},
    {DrumPattern::Kit, Place::Downbeat, 36, 0.9},
    {DrumPattern::Kit, Place::Beat, 37, 0.6},
    {DrumPattern::Kit, Place::Beat, 42, 0.45},
    {DrumPattern::Kit, Place::Between, 42, 0.35},
    {DrumPattern::Claves, Place::Downbeat, 75, 0.75},
    {DrumPattern::Claves, Place::Beat, 75, 0.55},
    {DrumPattern::Claves, Place::Between, 75, 0.0},
}};

// A small repeatable wobble from -1 to 1 for note n, so repeated notes are
// not all struck exactly alike.
double wobble(uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<double>(n % 2001) / 1000.0 - 1.0;
}

// How hard a note at tick position within a bar is struck: the bar's first
// beat most, other counted beats less, notes between them least; over two
// bars the phrase swells to its middle and falls back.
double accent(const Score& score, int position) {
    const double pi = 3.14159265358979323846;
    const int phrase = 2 * score.bar_length;
    const double swell = 1 + kPhraseSwell * (std::sin(pi * (position % phrase) / phrase) - 0.5);
    if (position % score.bar_length == 0) return swell;
    if (position % score.pulse_length == 0) return 0.88 * swell;
    return 0.8 * swell;
}

// Collects the events of one channel as notes are struck.
class Player {
public:
    Player(const Score& score, int rate, std::vector<NoteEvent>& out)
        : score_(score), rate_(rate), out_(out) {}

    // Sets the channel that the following notes go to and the form's tick
    // where the section starts.
    void at(const Channel& channel, int section_start) {
        channel_ = &channel;
        start_ = section_start;
    }

    // Seconds from the song's start to tick position of the section, through
    // any slowing.
    double time(int position) const { return seconds_at(score_, start_ + position); }

    // Seconds ticks last from tick position of the section.
    double span(int position, int ticks) const { return time(position + ticks) - time(position); }

    // Strikes key at on_grid seconds from the song's start for seconds, the
    // channel's velocity times strength.
    void strike(int key, double on_grid, double seconds, double strength) {
        const int velocity =
            std::clamp(static_cast<int>(std::lround(channel_->velocity * strength)), 1, 127);
        key = std::clamp(key + 12 * channel_->octave, 0, 127);
        const int ch = channel_->number - 1;
        const double spread = channel_->part == Part::Melody ? kMelodyTimingSpread : kTimingSpread;
        const double shift =
            spread * wobble(static_cast<uint32_t>(std::llround(on_grid * 1000)) * 31u +
                            static_cast<uint32_t>(ch * 128 + key));
        const double begin = std::max(0.0, on_grid + shift);
        const auto from = static_cast<int64_t>(std::llround(begin * rate_));
        // Let go a little sooner, so that a note struck again on the same key
        // never starts before this one ends, whichever way each moved.
        const double held = seconds > 4 * spread ? seconds - 2 * spread : seconds;
        const auto to = static_cast<int64_t>(std::llround((begin + held) * rate_));
        out_.push_back({from, ch, true, key, velocity});
        out_.push_back({std::max(to, from + 1), ch, false, key, 0});
    }

    // Strikes key at tick position for ticks, accented by the beat.
    void note(int key, int position, int ticks, double strength = 1.0) {
        strike(key, time(position), span(position, ticks),
               strength * accent(score_, position) *
                   (1 + 0.04 * wobble(static_cast<uint32_t>(position * 131 + key))));
    }

private:
    const Score& score_;
    int rate_;
    std::vector<NoteEvent>& out_;
    const Channel* channel_ = nullptr;
    int start_ = 0;
};

// The chord's tones as pitches in the chord window, lowest first.
std::vector<int> voice_chord(const Chord& chord, int transpose) {
    std::vector<int> tones;
    for (const int interval : chord.intervals) {
        const int pc = ((chord.root + transpose + interval) % 12 + 12) % 12;
        tones.push_back(kChordWindowLow + (pc - kChordWindowLow % 12 + 12) % 12);
    }
    std::sort(tones.begin(), tones.end());
    tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
    return tones;
}

// The chord's root as a pitch in the bass window.
int bass_root(const Chord& chord, int transpose) {
    const int pc = ((chord.root + transpose) % 12 + 12) % 12;
    return kBassWindowLow + (pc - kBassWindowLow % 12 + 12) % 12;
}

// Plays the section's melody, each note a little short of the next so that
// repeated notes are heard as two, and shorter still before a breath.
void play_melody(const Score& score, const Section& section, Player& player) {
    const auto& notes = section.melody;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Note& note = notes[i];
        const double seconds = player.span(note.start, note.length);
        const int next = i + 1 < notes.size() ? notes[i + 1].start : section.length;
        const bool breath = next > note.start + note.length || i + 1 == notes.size();
        const double gap = breath ? std::min(kBreath, kBreathShare * seconds)
                                  : std::min(kMelodyGap, 0.15 * seconds);
        player.strike(
            note.pitch + score.transpose, player.time(note.start), seconds - gap,
            accent(score, note.start) * (1 + 0.04 * wobble(static_cast<uint32_t>(note.start))));
    }
}

// Plays one chord broken into rising and falling eighth notes.
void play_arpeggio(std::vector<int> tones, const Chord& chord, Player& player) {
    static constexpr int kPattern[] = {0, 1, 2, 3, 2, 1};
    if (tones.size() < 4) tones.push_back(tones.front() + 12);
    int step = 0;
    for (int pos = 0; pos < chord.length; pos += kEighth, ++step) {
        player.note(tones[kPattern[step % 6]], chord.start + pos, 2 * kEighth,
                    step == 0 ? 1.0 : 0.85);
    }
}

// Plays one chord as short strokes on the eighths between the counted beats.
void play_offbeats(const Score& score, const std::vector<int>& tones, const Chord& chord,
                   Player& player) {
    const int first = (chord.start + kEighth - 1) / kEighth * kEighth;
    for (int pos = first; pos < chord.start + chord.length; pos += kEighth) {
        if (pos % score.pulse_length == 0) continue;
        for (const int tone : tones) player.note(tone, pos, kEighth * 3 / 4);
    }
}

// Plays one chord strummed on each counted beat, its strings a moment apart.
void play_strum(const Score& score, const std::vector<int>& tones, const Chord& chord,
                Player& player) {
    for (int pos = 0; pos < chord.length; pos += score.pulse_length) {
        const int ticks = std::min(score.pulse_length, chord.length - pos);
        const double strength = accent(score, chord.start + pos) * (pos == 0 ? 1.0 : 0.85);
        for (std::size_t i = 0; i < tones.size(); ++i) {
            player.strike(tones[i], player.time(chord.start + pos) + i * kStrumSpread,
                          player.span(chord.start + pos, ticks) * 0.95, strength * (1 - 0.05 * i));
        }
    }
}

// Plays the section's chords in the channel's style; a pad holds on through
// repeats of the same chord.
void play_chords(const Score& score, const Section& section, ChordStyle style, Player& player) {
    const auto& chords = section.chords;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const std::vector<int> tones = voice_chord(chords[i], score.transpose);
        switch (style) {
            case ChordStyle::Pad: {
                int length = chords[i].length;
                while (i + 1 < chords.size() && chords[i + 1].root == chords[i].root &&
                       chords[i + 1].intervals == chords[i].intervals &&
                       chords[i + 1].start == chords[i].start + length) {
                    length += chords[++i].length;
                }
                const int start = chords[i].start + chords[i].length - length;
                for (const int tone : tones) player.note(tone, start, length, 0.9);
                break;
            }
            case ChordStyle::Arpeggio:
                play_arpeggio(tones, chords[i], player);
                break;
            case ChordStyle::Offbeat:
                play_offbeats(score, tones, chords[i], player);
                break;
            case ChordStyle::Strum:
                play_strum(score, tones, chords[i], player);
                break;
        }
    }
}

// Plays the section's written bass line, or else a bass on the chords' roots
// in the channel's pattern.
void play_bass(const Score& score, const Section& section, BassPattern pattern, Player& player) {
    if (section.has_bass) {
        for (const Note& note : section.bass) {
            player.note(note.pitch + score.transpose, note.start, note.length);
        }
        return;
    }
    for (const Chord& chord : section.chords) {
        const int root = bass_root(chord, score.transpose);
        const int fifth = root + 7 <= kBassWindowLow + 12 ? root + 7 : root - 5;
        if (pattern == BassPattern::Hold || chord.length <= score.pulse_length) {
            player.note(root, chord.start, chord.length);
            continue;
        }
        int step = 0;
        for (int pos = 0; pos < chord.length; pos += score.pulse_length, ++step) {
            const int length = std::min(score.pulse_length, chord.length - pos);
            const bool up = pattern == BassPattern::Alternate && step % 2 == 1;
            player.note(up ? fifth : root, chord.start + pos, length);
        }
    }
}

// Plays the channel's drum patterns on every eighth of the form.
void play_drums(const Score& score, const Channel& channel, Player& player) {
    const int total = form_ticks(score);
    for (int pos = 0; pos < total; pos += kEighth) {
        const Place place = pos % score.bar_length == 0     ? Place::Downbeat
                            : pos % score.pulse_length == 0 ? Place::Beat
                                                            : Place::Between;
        for (const Stroke& stroke : kStrokes) {
            if (stroke.place != place || stroke.strength <= 0) continue;
            if (std::find(channel.drums.begin(), channel.drums.end(), stroke.pattern) ==
                channel.drums.end()) {
                continue;
            }
            player.strike(
                stroke.key, player.time(pos), player.span(pos, kEighth),
                stroke.strength * (1 + 0.06 * wobble(static_cast<uint32_t>(pos + stroke.key))));
        }
    }
}

}  // namespace

// Every note of the form on every channel, sorted by frame.
std::vector<NoteEvent> arrange(const Score& score, int rate) {
    std::vector<NoteEvent> events;
    Player player(score, rate, events);
    for (const Channel& channel : score.channels) {
        if (channel.part == Part::Drums) {
            player.at(channel, 0);
            play_drums(score, channel, player);
            continue;
        }
        int start = 0;
        for (const int s : score.form) {
            const Section& section = score.sections[s];
            player.at(channel, start);
            switch (channel.part) {
                case Part::Melody:
                    play_melody(score, section, player);
                    break;
                case Part::Chords:
                    play_chords(score, section, channel.chord_style, player);
                    break;
                case Part::Bass:
                    play_bass(score, section, channel.bass_pattern, player);
                    break;
                case Part::Drums:
                    break;
            }
            start += section.length;
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const NoteEvent& a, const NoteEvent& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        return !a.on && b.on;
    });
    return events;
}

}  // namespace songtool
