#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "reverb.h"

namespace songtool {
namespace {

constexpr int kEighth = kTicksPerBeat / 2;
constexpr int kChordWindowLow = 53;  // F3: chord tones sit in F3..E4
constexpr int kBassWindowLow = 40;   // E2: bass roots sit in E2..D#3
constexpr double kMelodyPan = -0.12;
constexpr double kShakerPan = 0.35;
constexpr double kShakerGain = 1.6;
constexpr double kRoomWet = 0.35;
constexpr double kLongestFade = 3.0;

// Where a section starts, in seconds, and how ticks turn into seconds.
struct Clock {
    double start = 0;
    double tick = 0;

    double at(int ticks) const { return start + ticks * tick; }
};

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
// beat most, other counted beats less, notes between them least.
double accent(const Score& score, int position) {
    if (position % score.bar_length == 0) return 1.0;
    if (position % score.pulse_length == 0) return 0.88;
    return 0.8;
}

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

// Plays the section's melody.
void play_melody(const Score& score, const Section& section, const Clock& clock,
                 const Timbre& timbre, StereoBuffer& out) {
    uint32_t n = 0;
    for (const Note& note : section.melody) {
        const double velocity = accent(score, note.start) * (1 + 0.04 * wobble(n++));
        play_note(timbre, pitch_frequency(note.pitch + score.transpose), clock.at(note.start),
                  note.length * clock.tick, velocity, kMelodyPan, out);
    }
}

// Plays one chord held as a pad, its tones spread across the stereo field.
void play_pad(const std::vector<int>& tones, double start, double length, const Timbre& timbre,
              StereoBuffer& out) {
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const double pan = tones.size() > 1 ? -0.45 + 0.9 * i / (tones.size() - 1) : 0;
        play_note(timbre, pitch_frequency(tones[i]), start, length, 1.0, pan, out);
    }
}

// Plays one chord broken into rising and falling eighth notes.
void play_arpeggio(const Score& score, std::vector<int> tones, const Chord& chord,
                   const Clock& clock, const Timbre& timbre, StereoBuffer& out) {
    static constexpr int kPattern[] = {0, 1, 2, 3, 2, 1};
    if (tones.size() < 4) tones.push_back(tones.front() + 12);
    int step = 0;
    for (int pos = 0; pos < chord.length; pos += kEighth, ++step) {
        const int index = kPattern[step % 6];
        const double pan = -0.4 + 0.8 * index / 3.0;
        const double velocity = (step == 0 ? 1.0 : 0.8) * accent(score, chord.start + pos) *
                                (1 + 0.05 * wobble(static_cast<uint32_t>(chord.start + pos)));
        play_note(timbre, pitch_frequency(tones[index]), clock.at(chord.start + pos),
                  2 * kEighth * clock.tick, velocity, pan, out);
    }
}

// Plays one chord as short strokes on the eighths between the counted beats.
void play_offbeats(const Score& score, const std::vector<int>& tones, const Chord& chord,
                   const Clock& clock, const Timbre& timbre, StereoBuffer& out) {
    const int first = (chord.start + kEighth - 1) / kEighth * kEighth;
    for (int pos = first; pos < chord.start + chord.length; pos += kEighth) {
        if (pos % score.pulse_length == 0) continue;
        play_pad(tones, clock.at(pos), 0.75 * kEighth * clock.tick, timbre, out);
    }
}

// Plays the section's chords in the score's chord style; a pad holds on
// through repeats of the same chord.
void play_chords(const Score& score, const Section& section, const Clock& clock,
                 const Timbre& timbre, StereoBuffer& out) {
    const auto& chords = section.chords;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const std::vector<int> tones = voice_chord(chords[i], score.transpose);
        switch (score.chord_style) {
            case ChordStyle::Pad: {
                int length = chords[i].length;
                while (i + 1 < chords.size() && chords[i + 1].root == chords[i].root &&
                       chords[i + 1].intervals == chords[i].intervals &&
                       chords[i + 1].start == chords[i].start + length) {
                    length += chords[++i].length;
                }
                play_pad(tones, clock.at(chords[i].start + chords[i].length - length),
                         length * clock.tick, timbre, out);
                break;
            }
            case ChordStyle::Arpeggio:
                play_arpeggio(score, tones, chords[i], clock, timbre, out);
                break;
            case ChordStyle::Offbeat:
                play_offbeats(score, tones, chords[i], clock, timbre, out);
                break;
            case ChordStyle::None:
                break;
        }
    }
}

// Plays the section's written bass line, or else a bass on the chords' roots
// in the score's bass pattern.
void play_bass(const Score& score, const Section& section, const Clock& clock, const Timbre& timbre,
               StereoBuffer& out) {
    auto strike = [&](int pitch, int start, int length) {
        play_note(timbre, pitch_frequency(pitch), clock.at(start), length * clock.tick,
                  accent(score, start), 0, out);
    };
    if (section.has_bass) {
        for (const Note& note : section.bass) {
            strike(note.pitch + score.transpose, note.start, note.length);
        }
        return;
    }
    for (const Chord& chord : section.chords) {
        const int root = bass_root(chord, score.transpose);
        const int fifth = root + 7 <= kBassWindowLow + 12 ? root + 7 : root - 5;
        if (score.bass_pattern == BassPattern::Hold || chord.length <= score.pulse_length) {
            strike(root, chord.start, chord.length);
            continue;
        }
        int step = 0;
        for (int pos = 0; pos < chord.length; pos += score.pulse_length, ++step) {
            const int length = std::min(score.pulse_length, chord.length - pos);
            const bool up = score.bass_pattern == BassPattern::Alternate && step % 2 == 1;
            strike(up ? fifth : root, chord.start + pos, length);
        }
    }
}

// Plays a soft shaker on every eighth of the form, accented on the beats.
void play_beat(const Score& score, StereoBuffer& out) {
    const double tick = seconds_per_tick(score);
    const int total = form_ticks(score);
    for (int pos = 0; pos < total; pos += kEighth) {
        const double velocity = accent(score, pos) > 0.95   ? 1.0
                                : accent(score, pos) > 0.85 ? 0.7
                                                            : 0.45;
        play_shaker(pos * tick, velocity * kShakerGain, kShakerPan, static_cast<uint32_t>(pos),
                    out);
    }
}

// Fades the last seconds of buffer smoothly down to silence on its last frame.
void fade_out(StereoBuffer& buffer, double seconds) {
    const std::size_t frames = buffer.frames();
    const std::size_t n = std::min(frames, static_cast<std::size_t>(seconds * buffer.rate));
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < n; ++i) {
        const double gain = 0.5 + 0.5 * std::cos(pi * static_cast<double>(i + 1) / n);
        buffer.left[frames - n + i] *= static_cast<float>(gain);
        buffer.right[frames - n + i] *= static_cast<float>(gain);
    }
}

// Scales buffer so its loudest sample sits at decibels below full scale.
void normalise(StereoBuffer& buffer, double decibels) {
    float peak = 0;
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        peak = std::max({peak, std::fabs(buffer.left[i]), std::fabs(buffer.right[i])});
    }
    if (peak <= 0) return;
    const float gain = static_cast<float>(std::pow(10.0, decibels / 20) / peak);
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

}  // namespace

// Plays score into a finished buffer of exactly its length.
StereoBuffer render_song(const Score& score, int rate) {
    StereoBuffer out;
    out.rate = rate;
    const auto frames = static_cast<std::size_t>(std::llround(score.length * rate));
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);

    const Timbre melody = melody_timbre(score.melody_sound);
    const Timbre chords = chord_timbre(score.chord_style);
    const Timbre bass = bass_timbre(score.bass_sound);
    Clock clock{0, seconds_per_tick(score)};
    for (const int s : score.form) {
        const Section& section = score.sections[s];
        play_melody(score, section, clock, melody, out);
        if (score.chord_style != ChordStyle::None) play_chords(score, section, clock, chords, out);
        if (score.bass_sound != BassSound::None) play_bass(score, section, clock, bass, out);
        clock.start += section.length * clock.tick;
    }
    if (score.beat_sound == BeatSound::Shaker) play_beat(score, out);

    add_room(out, kRoomWet);
    fade_out(out, std::min(kLongestFade, 0.1 * score.length));
    normalise(out, kPeakDecibels);
    return out;
}

}  // namespace songtool
