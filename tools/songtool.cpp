// songtool: renders a song's text score to an Ogg Vorbis file.
//
//   songtool SCORE.txt OUT.ogg
//
// The file is 44100 Hz stereo, exactly the score's length long, with its
// loudest sample at -3 dBFS and a fade over the last seconds. A score that
// cannot be played is named in one line on stderr, with its line number,
// and the exit status is 1 (2 for wrong arguments); OUT is then left alone.
//
// The score format
// ----------------
// One statement a line, its words split by spaces; a word starting with '#'
// starts a comment that runs to the end of the line.
// The header comes first:
//
//   title  Bintang Berkelip      the song's name (stored in the file's tags)
//   tempo  104                   quarter notes a minute, 30..240
//   meter  4/4                   beats a bar: 4/4 (the default), 3/4, 2/4, 6/8 ...
//   key    G                     the key the song sounds in: C, F#, Bb, Em ...
//   length 93.47                 seconds of the file, at least as long as the music
//   sound  melody bell           bell, musicbox, marimba, kalimba, flute or ocarina
//   sound  bass soft alternate   none, soft or pluck; then hold, beats or alternate
//   sound  chords pad            none, pad, arpeggio or offbeat
//   sound  beat shaker           none (the default) or shaker
//
// Every score is written in C major (or A minor for a minor key); `key`
// moves all its notes and chords to the named key, by at most half an
// octave up or down. Then the sections, each holding up to three voices;
// a voice may run over several lines, and each voice of a section must
// last the same number of beats:
//
//   section A
//   melody C5/4 E5/4 G5/4 E5/4 | F5/4 A5/4 G5/2
//   chords C/1 | F/2 C/2
//   bass   C3/2 G2/2 | F2/2 C3/2
//
// A note is a letter A-G, an optional # or b and an octave (C4 is middle
// C), a slash and its length: 1 whole, 2 half, 4 quarter, 8 eighth, 16, 32;
// a dot after the length makes it dotted (C5/4.), a t makes it a triplet
// (C5/8t), and + ties lengths together (C5/2+8). R is a rest (R/4). A chord
// is a root with # or b and a quality (nothing, m, 7, m7, maj7, 6, m6, sus2,
// sus4, dim, aug, add9), then its length: Am/2, G7/4, Bbsus4/1. A '|' marks
// a bar line and must fall on one. A section without a bass line gets a bass
// on its chords' roots, in the pattern named on the `sound bass` line.
//
// Last, the form plays the sections in order; NAME*N repeats one:
//
//   form A A B A*2
//
// The music may end before `length`; the rest rings out into the fade.

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "render.h"
#include "score.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr double kVorbisQuality = 0.4;
constexpr std::size_t kWriteFrames = 4096;

// Reads a whole file into text; false when it cannot be read.
bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// Writes buffer as Ogg Vorbis to path; an empty string on success, else why not.
std::string write_ogg(const songtool::StereoBuffer& buffer, const std::string& title,
                      const std::string& path) {
    SF_INFO info{};
    info.samplerate = buffer.rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return sf_strerror(nullptr);
    double quality = kVorbisQuality;
    if (sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality) != SF_TRUE) {
        sf_close(file);
        return "the encoder refused its quality setting";
    }
    sf_set_string(file, SF_STR_TITLE, title.c_str());
    std::vector<float> frames(kWriteFrames * 2);
    for (std::size_t at = 0; at < buffer.frames(); at += kWriteFrames) {
        const std::size_t n = std::min(kWriteFrames, buffer.frames() - at);
        for (std::size_t i = 0; i < n; ++i) {
            frames[2 * i] = buffer.left[at + i];
            frames[2 * i + 1] = buffer.right[at + i];
        }
        if (sf_writef_float(file, frames.data(), static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n)) {
            std::string why = sf_strerror(file);
            sf_close(file);
            return why;
        }
    }
    if (sf_close(file) != 0) return "could not finish the file";
    return "";
}

}  // namespace

// Reads the score, renders it and writes the file through a temporary name,
// so that a failed run never leaves a half-written song behind.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: songtool SCORE.txt OUT.ogg\n";
        return 2;
    }
    const std::string score_path = argv[1];
    const std::string out_path = argv[2];
    std::string text;
    if (!read_text(score_path, text)) {
        std::cerr << "songtool: cannot read " << score_path << "\n";
        return 1;
    }
    songtool::Score score;
    try {
        score = songtool::parse_score(text);
    } catch (const songtool::ScoreError& e) {
        std::cerr << "songtool: " << score_path << ":" << e.line() << ": " << e.what() << "\n";
        return 1;
    }
    const songtool::StereoBuffer buffer = songtool::render_song(score, kSampleRate);

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(out_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string temp_path = out_path + ".part";
    const std::string why = write_ogg(buffer, score.title, temp_path);
    if (!why.empty()) {
        fs::remove(temp_path, ec);
        std::cerr << "songtool: cannot write " << out_path << ": " << why << "\n";
        return 1;
    }
    fs::rename(temp_path, out_path, ec);
    if (ec) {
        fs::remove(temp_path, ec);
        std::cerr << "songtool: cannot write " << out_path << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
