// The instruments songtool plays: sums of a few sine partials under soft
// envelopes, and a gentle noise shaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "score.h"

namespace songtool {

// Two channels of samples of one length.
struct StereoBuffer {
    int rate = 44100;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }
};

// One sine partial: frequency as a ratio to the note's, level, and the time
// constant (seconds) of its own fall; a fall of 0 holds.
struct Partial {
    double ratio = 1;
    double level = 1;
    double fall = 0;
};

// How a note of one instrument sounds.
struct Timbre {
    std::vector<Partial> partials;
    double attack = 0.005;  // seconds of raised-cosine rise
    double sustain = 1;     // level the body settles to after the attack
    double settle = 0;      // time constant of that settling (0: none)
    double release = 0.1;   // seconds of raised-cosine fall after the note ends
    double vibrato_cents = 0;
    double vibrato_rate = 0;   // Hz
    double vibrato_delay = 0;  // seconds before the vibrato sets in
    double gain = 1;
};

// The timbre of each sound a score can choose.
Timbre melody_timbre(MelodySound sound);
Timbre bass_timbre(BassSound sound);
Timbre chord_timbre(ChordStyle style);

// Frequency in Hz of a MIDI pitch (69 = A4 = 440 Hz).
double pitch_frequency(int pitch);

// Adds one note into out: start and length in seconds, velocity 0..1, pan
// from -1 (left) to 1 (right). The note rings on for the timbre's release.
void play_note(const Timbre& timbre, double frequency, double start, double length, double velocity,
               double pan, StereoBuffer& out);

// Adds one soft shaker stroke at start seconds; seed varies its grain.
void play_shaker(double start, double velocity, double pan, uint32_t seed, StereoBuffer& out);

}  // namespace songtool
