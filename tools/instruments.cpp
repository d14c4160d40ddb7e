#include "instruments.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace songtool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 32;        // frames between envelope and vibrato updates
constexpr double kSilent = 1e-4;  // a partial below this level is over
constexpr std::size_t kMaxPartials = 8;

// A raised-cosine rise from 0 to 1 over attack seconds.
double rise(double t, double attack) {
    if (attack <= 0 || t >= attack) return 1;
    return 0.5 - 0.5 * std::cos(kPi * t / attack);
}

// The note's level at t seconds from its start, ignoring the release.
double body_level(const Timbre& timbre, double t) {
    double level = rise(t, timbre.attack);
    if (timbre.settle > 0) {
        const double after = std::max(0.0, t - timbre.attack);
        level *= timbre.sustain + (1 - timbre.sustain) * std::exp(-after / timbre.settle);
    }
    return level;
}

// The note's level at t seconds from its start, for a note that ends at off.
double envelope(const Timbre& timbre, double t, double off) {
    if (t < off) return body_level(timbre, t);
    const double r = (t - off) / timbre.release;
    if (r >= 1) return 0;
    return body_level(timbre, t) * (0.5 + 0.5 * std::cos(kPi * r));
}

// Seconds after which a note has fallen silent: the end of its release, or
// sooner when every partial has died away on its own.
double audible_seconds(const Timbre& timbre, double off, double velocity) {
    const double end = off + timbre.release;
    double longest = 0;
    for (const Partial& p : timbre.partials) {
        if (p.fall <= 0) return end;
        const double loud = p.level * velocity * timbre.gain;
        if (loud > kSilent) longest = std::max(longest, p.fall * std::log(loud / kSilent));
    }
    return std::min(end, longest);
}

// Left and right gains for a pan from -1 to 1, keeping the power even and
// unity in the middle.
std::array<double, 2> pan_gains(double pan) {
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1) * kPi / 4;
    return {std::cos(angle) * std::sqrt(2.0), std::sin(angle) * std::sqrt(2.0)};
}

// One running sine partial, turned by a complex rotation each frame.
struct Oscillator {
    double re = 1, im = 0;  // cos and sin of the phase
    double turn_re = 1, turn_im = 0;
    double level = 0;
    double fall_step = 1;  // level factor a frame
    double ratio = 1;
};

}  // namespace

// The timbre of each melody sound.
Timbre melody_timbre(MelodySound sound) {
    Timbre t;
    switch (sound) {
        case MelodySound::Bell:  // a soft glockenspiel
            t.partials = {{1, 1, 1.4}, {2, 0.32, 0.7}, {3, 0.12, 0.35}, {4.2, 0.05, 0.2}};
            t.attack = 0.004;
            t.release = 1.2;
            break;
        case MelodySound::MusicBox:  // a small comb, bright and quick
            t.partials = {{1, 1, 0.8}, {2, 0.45, 0.4}, {3, 0.2, 0.22}, {5.1, 0.06, 0.08}};
            t.attack = 0.002;
            t.release = 0.8;
            break;
        case MelodySound::Marimba:  // a wooden bar: a fundamental and its two-octave tone
            t.partials = {{1, 1, 0.5}, {3.94, 0.22, 0.07}, {9.2, 0.04, 0.025}};
            t.attack = 0.003;
            t.release = 0.3;
            t.gain = 1.1;
            break;
        case MelodySound::Kalimba:  // a thumb piano's tine
            t.partials = {{1, 1, 0.75}, {2, 0.08, 0.3}, {5.95, 0.1, 0.06}};
            t.attack = 0.002;
            t.release = 0.6;
            break;
        case MelodySound::Flute:  // breathy sine with a few harmonics and a late vibrato
            t.partials = {{1, 1, 0}, {2, 0.2, 0}, {3, 0.07, 0}, {4, 0.025, 0}};
            t.attack = 0.06;
            t.sustain = 0.82;
            t.settle = 0.25;
            t.release = 0.12;
            t.vibrato_cents = 12;
            t.vibrato_rate = 5;
            t.vibrato_delay = 0.22;
            t.gain = 0.6;
            break;
        case MelodySound::Ocarina:  // nearly pure, round and hollow
            t.partials = {{1, 1, 0}, {2, 0.05, 0}, {3, 0.04, 0}};
            t.attack = 0.05;
            t.sustain = 0.9;
            t.settle = 0.3;
            t.release = 0.1;
            t.vibrato_cents = 8;
            t.vibrato_rate = 4.5;
            t.vibrato_delay = 0.3;
            t.gain = 0.6;
            break;
    }
    return t;
}

// The timbre of each bass sound.
Timbre bass_timbre(BassSound sound) {
    Timbre t;
    if (sound == BassSound::Pluck) {  // a round plucked string
        t.partials = {{1, 1, 0.9}, {2, 0.35, 0.35}, {3, 0.12, 0.18}};
        t.attack = 0.006;
        t.release = 0.12;
        t.gain = 0.55;
    } else {  // a soft held sine
        t.partials = {{1, 1, 0}, {2, 0.22, 0}, {3, 0.05, 0}};
        t.attack = 0.015;
        t.sustain = 0.6;
        t.settle = 0.35;
        t.release = 0.09;
        t.gain = 0.5;
    }
    return t;
}

// The timbre of each chord style's tones.
Timbre chord_timbre(ChordStyle style) {
    Timbre t;
    switch (style) {
        case ChordStyle::Arpeggio:  // a small harp
            t.partials = {{1, 1, 1.0}, {2, 0.3, 0.45}, {3, 0.1, 0.22}};
            t.attack = 0.003;
            t.release = 0.9;
            t.gain = 0.3;
            break;
        case ChordStyle::Offbeat:  // short plucked chords between the beats
            t.partials = {{1, 1, 0.3}, {2, 0.28, 0.14}, {3, 0.08, 0.07}};
            t.attack = 0.004;
            t.release = 0.08;
            t.gain = 0.17;
            break;
        case ChordStyle::Pad:
        case ChordStyle::None:  // a warm pad of two slightly detuned sines
            t.partials = {{1, 0.5, 0}, {1.0035, 0.5, 0}, {2, 0.1, 0}, {2.996, 0.03, 0}};
            t.attack = 0.25;
            t.sustain = 0.75;
            t.settle = 0.8;
            t.release = 0.45;
            t.gain = 0.14;
            break;
    }
    return t;
}

// Frequency in Hz of a MIDI pitch (69 = A4 = 440 Hz).
double pitch_frequency(int pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

// Adds one note into out; works in blocks so that the envelope and vibrato
// are worked out only every kBlock frames and eased between.
void play_note(const Timbre& timbre, double frequency, double start, double length, double velocity,
               double pan, StereoBuffer& out) {
    const double rate = out.rate;
    const long first = std::lround(start * rate);
    if (first < 0 || first >= static_cast<long>(out.frames())) return;
    const long count =
        std::min(static_cast<long>(std::ceil(audible_seconds(timbre, length, velocity) * rate)),
                 static_cast<long>(out.frames()) - first);
    std::array<Oscillator, kMaxPartials> osc;
    std::size_t used = 0;
    for (const Partial& p : timbre.partials) {
        if (used == kMaxPartials || frequency * p.ratio >= 0.45 * rate) continue;
        Oscillator& o = osc[used++];
        // Detuned partials start off the main phase, so that they do not add up in a spike.
        const double phase = (p.ratio == std::floor(p.ratio)) ? 0 : 2.1 * p.ratio;
        o.re = std::cos(phase);
        o.im = std::sin(phase);
        o.level = p.level;
        o.fall_step = p.fall > 0 ? std::exp(-1 / (p.fall * rate)) : 1;
        o.ratio = p.ratio;
    }
    const auto [gain_left, gain_right] = pan_gains(pan);
    const double amp = velocity * timbre.gain;
    const bool wavers = timbre.vibrato_cents > 0;
    float* left = out.left.data() + first;
    float* right = out.right.data() + first;
    for (long block = 0; block < count; block += kBlock) {
        const long n = std::min<long>(kBlock, count - block);
        const double t0 = block / rate;
        if (wavers || block == 0) {
            double bend = 1;
            if (wavers && t0 > timbre.vibrato_delay) {
                const double depth = std::min(1.0, (t0 - timbre.vibrato_delay) / 0.3);
                bend = std::exp2(timbre.vibrato_cents / 1200 * depth *
                                 std::sin(2 * kPi * timbre.vibrato_rate * t0));
            }
            for (std::size_t i = 0; i < used; ++i) {
                const double step = 2 * kPi * frequency * osc[i].ratio * bend / rate;
                osc[i].turn_re = std::cos(step);
                osc[i].turn_im = std::sin(step);
            }
        }
        // Keep each phasor on the unit circle against rounding drift.
        for (std::size_t i = 0; i < used; ++i) {
            const double norm = 1.5 - 0.5 * (osc[i].re * osc[i].re + osc[i].im * osc[i].im);
            osc[i].re *= norm;
            osc[i].im *= norm;
        }
        const double e0 = envelope(timbre, t0, length) * amp;
        const double e1 = envelope(timbre, (block + n) / rate, length) * amp;
        const double de = (e1 - e0) / n;
        for (long k = 0; k < n; ++k) {
            double sum = 0;
            for (std::size_t i = 0; i < used; ++i) {
                Oscillator& o = osc[i];
                sum += o.level * o.im;
                const double re = o.re * o.turn_re - o.im * o.turn_im;
                o.im = o.re * o.turn_im + o.im * o.turn_re;
                o.re = re;
                o.level *= o.fall_step;
            }
            const double v = sum * (e0 + de * k);
            left[block + k] += static_cast<float>(v * gain_left);
            right[block + k] += static_cast<float>(v * gain_right);
        }
    }
}

// Adds one soft shaker stroke: noise kept to the high middle band, with a
// quick rise and a short fall.
void play_shaker(double start, double velocity, double pan, uint32_t seed, StereoBuffer& out) {
    const double rate = out.rate;
    const long first = std::lround(start * rate);
    if (first < 0 || first >= static_cast<long>(out.frames())) return;
    const long count =
        std::min(static_cast<long>(0.12 * rate), static_cast<long>(out.frames()) - first);
    const auto [gain_left, gain_right] = pan_gains(pan);
    const double high_keep = std::exp(-2 * kPi * 3500 / rate);  // high-pass corner
    const double low_keep = std::exp(-2 * kPi * 9000 / rate);   // low-pass corner
    uint32_t state = seed * 2654435761u + 1;
    double last_in = 0, high = 0, low = 0;
    for (long k = 0; k < count; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = static_cast<double>(state) / 2147483648.0 - 1;
        high = high_keep * (high + noise - last_in);
        last_in = noise;
        low = low_keep * low + (1 - low_keep) * high;
        const double t = k / rate;
        const double v = low * rise(t, 0.003) * std::exp(-t / 0.028) * velocity;
        out.left[first + k] += static_cast<float>(v * gain_left);
        out.right[first + k] += static_cast<float>(v * gain_right);
    }
}

}  // namespace songtool
