// How well a pitch tracker follows a song's melody in the shipped mix: a
// machine's stand-in for listening whether the tune is heard over the band.
//
//   melody_follow N SCORE.txt SOUND.ogg
//
// prints one Markdown table row: of the frames where the score's melody
// sounds, the share the tracker hears as pitched (voiced), and of those the
// share within a semitone of the melody's note (followed), an octave off
// (an octave error), or elsewhere (the bass, a chord tone, noise); then the
// followed share in the melody channels played alone (FluidSynth, as
// songtool plays them): what the tracker can follow at best, as YIN hears no
// steady pitch in a glockenspiel's clang; and the followed and octave shares
// again in the mix with the band under the tune's lowest note (A3) filtered
// out, which tells a tune the bass outweighs from one buried in its own
// register.
// The tracker is aubio's YIN (Debian's libaubio-dev) on the mix's two
// channels averaged, 2048-frame windows every 512 frames (10.7 ms).
#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "arrange.h"
#include "master.h"
#include "score.h"
#include "synth.h"

namespace {

constexpr int kWindow = 2048;
constexpr int kHop = 512;
// A frame whose YIN aperiodicity is above this is not heard as pitched.
constexpr double kTolerance = 0.15;
// Frames this soon after a note starts are left out: its attack, and the
// players' few milliseconds off the grid.
constexpr double kSettle = 0.04;
// Just under A3 (220 Hz), the lowest note a song's melody sings.
constexpr double kUnderTheTune = 200;

// One melody note as it sounds: from, to in seconds and its MIDI pitch.
struct Sounding {
    double from = 0;
    double to = 0;
    int pitch = 0;
};

// The melody's notes in playing order, at the score's tempo and through its
// slowings, in the key it is played in.
std::vector<Sounding> melody_notes(const songtool::Score& score) {
    std::vector<Sounding> out;
    int start = 0;
    for (const int s : score.form) {
        const songtool::Section& section = score.sections[s];
        for (const songtool::Note& note : section.melody) {
            out.push_back({songtool::seconds_at(score, start + note.start),
                           songtool::seconds_at(score, start + note.start + note.length),
                           note.pitch + score.transpose});
        }
        start += section.length;
    }
    return out;
}

// The stereo file's frames; none if it cannot be read.
songtool::StereoBuffer read_stereo(const char* path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr || info.channels != 2) {
        if (file != nullptr) sf_close(file);
        return {};
    }
    songtool::StereoBuffer sound{info.samplerate,
                                 std::vector<float>(static_cast<std::size_t>(info.frames * 2))};
    sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

// The sound's two channels averaged; with above_hz, under two second-order
// high-passes at that frequency first (the bass taken out).
std::vector<float> mono(songtool::StereoBuffer sound, double above_hz) {
    if (above_hz > 0) {
        songtool::high_pass(sound, above_hz);
        songtool::high_pass(sound, above_hz);
    }
    std::vector<float> out(sound.frames());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = (sound.samples[2 * i] + sound.samples[2 * i + 1]) / 2;
    }
    return out;
}

// The score's melody channels played alone, as long as the song's file.
songtool::StereoBuffer melody_alone(const songtool::Score& score,
                                    const songtool::StereoBuffer& mix) {
    std::vector<songtool::NoteEvent> events = songtool::arrange(score, mix.rate);
    std::erase_if(events, [&](const songtool::NoteEvent& e) {
        return std::none_of(score.channels.begin(), score.channels.end(), [&](const auto& c) {
            return c.number - 1 == e.channel && c.part == songtool::Part::Melody;
        });
    });
    return songtool::play_events(score.channels, events, static_cast<int64_t>(mix.frames()),
                                 mix.rate, MELODY_FOLLOW_SOUNDFONT);
}

// Counts of the melody's frames by what the tracker heard in them.
struct Tally {
    int melody = 0;  // frames where a melody note sounds
    int voiced = 0;
    int followed = 0;
    int octave = 0;
};

// Runs YIN over the sound and sorts each frame inside a melody note.
Tally track(const std::vector<float>& mono, int rate, const std::vector<Sounding>& notes) {
    Tally tally;
    aubio_pitch_t* pitch = new_aubio_pitch("yin", kWindow, kHop, static_cast<uint_t>(rate));
    aubio_pitch_set_unit(pitch, "midi");
    aubio_pitch_set_tolerance(pitch, kTolerance);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    std::size_t note = 0;
    for (std::size_t at = 0; at + kHop <= mono.size(); at += kHop) {
        for (int i = 0; i < kHop; ++i) in->data[i] = mono[at + i];
        aubio_pitch_do(pitch, in, out);
        // The window ends with this hop; the time it tells is its middle.
        const double t = (static_cast<double>(at + kHop) - kWindow / 2.0) / rate;
        while (note < notes.size() && notes[note].to <= t) ++note;
        if (note == notes.size() || t < notes[note].from + kSettle) continue;
        ++tally.melody;
        const double heard = out->data[0];
        if (heard <= 0 || aubio_pitch_get_confidence(pitch) < 1 - kTolerance) continue;
        ++tally.voiced;
        const double off = heard - notes[note].pitch;
        if (std::fabs(off) < 1) {
            ++tally.followed;
        } else if (std::fabs(std::fabs(off) - 12) < 1 || std::fabs(std::fabs(off) - 24) < 1) {
            ++tally.octave;
        }
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    return tally;
}

// A share as a percentage, for the table.
double percent(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 0;
}

}  // namespace

// Prints the song's row: number and title, melody frames voiced, followed,
// an octave off, elsewhere (shares of the voiced frames), followed in the
// melody alone, then followed and an octave off in the mix with the band
// under the tune filtered out.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: melody_follow N SCORE.txt SOUND.ogg\n";
        return 2;
    }
    std::ifstream text(argv[2], std::ios::binary);
    songtool::Score score;
    try {
        score = songtool::parse_score(
            std::string(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()));
    } catch (const songtool::ScoreError& e) {
        std::cerr << "melody_follow: " << argv[2] << ":" << e.line() << ": " << e.what() << "\n";
        return 1;
    }
    const songtool::StereoBuffer sound = read_stereo(argv[3]);
    if (sound.samples.empty()) {
        std::cerr << "melody_follow: cannot read " << argv[3] << " (a stereo sound file)\n";
        return 1;
    }
    const std::vector<Sounding> notes = melody_notes(score);
    const Tally t = track(mono(sound, 0), sound.rate, notes);
    const Tally alone = track(mono(melody_alone(score, sound), 0), sound.rate, notes);
    const Tally high = track(mono(sound, kUnderTheTune), sound.rate, notes);
    std::printf("| %s %s | %.0f %% | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.1f %% |\n",
                argv[1], score.title.c_str(), percent(t.voiced, t.melody),
                percent(t.followed, t.voiced), percent(t.octave, t.voiced),
                percent(t.voiced - t.followed - t.octave, t.voiced),
                percent(alone.followed, alone.voiced), percent(high.followed, high.voiced),
                percent(high.octave, high.voiced));
    return 0;
}
