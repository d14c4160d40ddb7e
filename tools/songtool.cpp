// songtool: renders a song's text score to an Ogg Vorbis file.
//
//   songtool SCORE.txt OUT.ogg
//
// The score's channels are played by FluidSynth with a General MIDI
// SoundFont at 48 kHz stereo; the song is brought to -16 LUFS with its true
// peaks under -1 dBTP, measured on the encoded file, and faded out over its
// last seconds. The file is exactly the score's length long. A score that
// cannot be played is named in one line on stderr, with its line number,
// and the exit status is 1 (2 for wrong arguments); OUT is then left alone.
// The score format is described in tools/README.md.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "arrange.h"
#include "master.h"
#include "score.h"
#include "synth.h"

namespace {

constexpr int kSampleRate = 48000;  // the mixer's own rate, so a song plays without resampling
constexpr double kVorbisQuality = 0.4;
constexpr std::size_t kWriteFrames = 4096;
// The encoder moves peaks and loudness a little: the song is mastered with
// this much room under the ceiling, more if the encoded file still needs it.
constexpr double kEncodingHeadroom = 0.4;
constexpr double kEncodedTolerance = 0.3;  // LU the encoded file may stray from the target
constexpr int kEncodingRounds = 4;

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
    for (std::size_t at = 0; at < buffer.frames(); at += kWriteFrames) {
        const std::size_t n = std::min(kWriteFrames, buffer.frames() - at);
        if (sf_writef_float(file, buffer.samples.data() + 2 * at, static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n)) {
            std::string why = sf_strerror(file);
            sf_close(file);
            return why;
        }
    }
    if (sf_close(file) != 0) return "could not finish the file";
    return "";
}

// Reads a written song back; false when it cannot be read whole.
bool read_ogg(const std::string& path, songtool::StereoBuffer& buffer) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    buffer.rate = info.samplerate;
    buffer.samples.assign(static_cast<std::size_t>(info.frames) * 2, 0.0f);
    const sf_count_t got =
        info.channels == 2 ? sf_readf_float(file, buffer.samples.data(), info.frames) : 0;
    sf_close(file);
    return got == info.frames;
}

// Masters the rendered song and writes it to path, checking the encoded
// file's loudness and true peak and mastering again with more headroom when
// the encoder moved them too far; an empty string on success, else why not.
std::string write_song(const songtool::StereoBuffer& raw, const std::string& title,
                       const std::string& path) {
    double headroom = kEncodingHeadroom;
    songtool::Loudness heard;
    for (int round = 0; round < kEncodingRounds; ++round) {
        songtool::Loudness before;
        const songtool::StereoBuffer song = songtool::master_to_target(raw, headroom, before);
        std::string why = write_ogg(song, title, path);
        if (!why.empty()) return why;
        songtool::StereoBuffer back;
        if (!read_ogg(path, back)) return "cannot read back what was written";
        heard = songtool::measure(back);
        const double over = heard.true_peak - songtool::kPeakCeilingDbtp;
        if (over <= 0 && std::fabs(heard.integrated - songtool::kTargetLufs) <= kEncodedTolerance) {
            return "";
        }
        headroom += std::max(over, 0.0) + 0.2;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "the encoded song reads %.2f LUFS, %.2f dBTP", heard.integrated,
                  heard.true_peak);
    return buf;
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
    const auto frames = static_cast<int64_t>(std::llround(score.length * kSampleRate));
    songtool::StereoBuffer raw;
    try {
        raw = songtool::play_events(score.channels, songtool::arrange(score, kSampleRate), frames,
                                    kSampleRate, SONGTOOL_SOUNDFONT);
    } catch (const std::runtime_error& e) {
        std::cerr << "songtool: " << score_path << ": " << e.what() << "\n";
        return 1;
    }

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(out_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string temp_path = out_path + ".part";
    std::string why;
    try {
        why = write_song(raw, score.title, temp_path);
    } catch (const std::runtime_error& e) {
        why = e.what();
    }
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
