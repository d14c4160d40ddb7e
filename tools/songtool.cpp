// songtool: renders a song's text score to an Ogg Vorbis file and the
// timing of its words.
//
//   songtool [--quality Q] SCORE.txt OUT.ogg
//
// The score's channels are played by FluidSynth with a General MIDI
// SoundFont at 48 kHz stereo, the melody and the accompaniment apart, so
// that the melody's lead over the rest is measured (BS.1770 loudness); a
// score whose melody leads by less than kLeastMelodyLead is refused. The sum
// is high-passed, brought to -16 LUFS with its true peaks under -1 dBTP,
// measured on the encoded file, and faded out over the decay after its last
// note; a score whose end leaves more than kLongestQuietEnd of near silence
// is refused. The file is exactly the score's length long. Beside it,
// OUT's name with ".words" for ".ogg" gets the time of each sung word.
// A score a young child could not sing (a melody out of its voice, an
// unstressed syllable on a long note) is refused too. A score that cannot
// be played or sung is named in one line on stderr, with its line number
// where it has one, and the exit status is 1 (2 for wrong arguments); OUT
// is then left alone. The score format is described in tools/README.md.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "singing.h"
#include "synth.h"

namespace {

constexpr int kSampleRate = 48000;  // the mixer's own rate, so a song plays without resampling
// Vorbis at this quality keeps the band to about 16.5 kHz and the reverb
// tails whole (lower ones leave holes in them) at about 78 kbps: all 34
// songs come to about 31.5 MB.
constexpr double kVorbisQuality = 0.15;
// LU the melody must stand over the accompaniment, so that a child hears the tune.
constexpr double kLeastMelodyLead = 4.0;
constexpr std::size_t kWriteFrames = 4096;
// The encoder moves peaks and loudness a little: the song is mastered with
// this much room under the ceiling, more if the encoded file still needs it.
constexpr double kEncodingHeadroom = 0.4;
constexpr double kEncodedTolerance = 0.3;  // LU the encoded file may stray from the target
constexpr int kEncodingRounds = 4;
constexpr double kHighPassHz = 18.0;  // under every note the band plays (E1 is 41 Hz)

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
                      const std::string& comment, double quality, const std::string& path) {
    SF_INFO info{};
    info.samplerate = buffer.rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return sf_strerror(nullptr);
    if (sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality) != SF_TRUE) {
        sf_close(file);
        return "the encoder refused its quality setting";
    }
    sf_set_string(file, SF_STR_TITLE, title.c_str());
    sf_set_string(file, SF_STR_COMMENT, comment.c_str());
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
std::string write_song(const songtool::StereoBuffer& raw, std::size_t fade_from,
                       const std::string& title, const std::string& comment, double quality,
                       const std::string& path) {
    double headroom = kEncodingHeadroom;
    songtool::Loudness heard;
    for (int round = 0; round < kEncodingRounds; ++round) {
        songtool::Loudness before;
        const songtool::StereoBuffer song =
            songtool::master_to_target(raw, headroom, fade_from, before);
        const double quiet = songtool::quiet_end(song);
        if (quiet > songtool::kLongestQuietEnd) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "its last %.2f s are under %.0f dBFS (at most %.1f s): a length of "
                          "about %.2f s ends it sooner",
                          quiet, songtool::kQuietDbfs, songtool::kLongestQuietEnd,
                          static_cast<double>(song.frames()) / song.rate - quiet + 0.5);
            return buf;
        }
        std::string why = write_ogg(song, title, comment, quality, path);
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

// The events of the channels for which keep says yes.
template <typename Keep>
std::vector<songtool::NoteEvent> events_of(const songtool::Score& score,
                                           const std::vector<songtool::NoteEvent>& events,
                                           Keep keep) {
    std::vector<songtool::NoteEvent> out;
    for (const songtool::NoteEvent& e : events) {
        for (const songtool::Channel& c : score.channels) {
            if (c.number - 1 == e.channel && keep(c)) {
                out.push_back(e);
                break;
            }
        }
    }
    return out;
}

// The song's two stems summed, frame for frame.
songtool::StereoBuffer mix(const songtool::StereoBuffer& a, const songtool::StereoBuffer& b) {
    songtool::StereoBuffer out = a;
    for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] += b.samples[i];
    return out;
}

// The sung words' timing file: a comment heading it, then a word a line:
// start and end in seconds, the page's line and the word within it.
std::string words_text(const songtool::Score& score) {
    std::string text =
        "# rinjapel words 1\n# start end line word (seconds; line and word counted from 0)\n";
    char buf[96];
    for (const songtool::SungWord& w : songtool::sung_words(score)) {
        std::snprintf(buf, sizeof buf, "%.3f %.3f %d %d\n", w.start, w.end, w.line, w.word);
        text += buf;
    }
    return text;
}

// Writes text to path; false when it cannot.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// The timing file's name beside the sound's: ".words" for ".ogg".
std::string words_path(const std::string& out_path) {
    std::filesystem::path p(out_path);
    p.replace_extension(".words");
    return p.string();
}

}  // namespace

// Reads the score, renders it and writes the files through temporary
// names, so that a failed run never leaves a half-written song behind.
int main(int argc, char** argv) {
    double quality = kVorbisQuality;
    int first = 1;
    if (argc == 5 && std::string(argv[1]) == "--quality") {
        char* end = nullptr;
        quality = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || !(quality >= -0.1 && quality <= 1.0)) {
            std::cerr << "songtool: --quality takes -0.1 .. 1\n";
            return 2;
        }
        first = 3;
    }
    if (argc - first != 2) {
        std::cerr << "usage: songtool [--quality Q] SCORE.txt OUT.ogg\n";
        return 2;
    }
    const std::string score_path = argv[first];
    const std::string out_path = argv[first + 1];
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
    // A child sings the tune: a range out of its voice, or an unstressed
    // syllable on a long note, is refused as a bad note is.
    if (const std::string why = songtool::range_fault(score); !why.empty()) {
        std::cerr << "songtool: " << score_path << ": " << why << "\n";
        return 1;
    }
    const std::vector<songtool::MissetSyllable> missets = songtool::misset_syllables(score);
    if (!missets.empty()) {
        const songtool::MissetSyllable& first = missets.front();
        std::cerr << "songtool: " << score_path << ":" << first.score_line << ": "
                  << songtool::describe(first) << ": give the long note a stressed syllable";
        if (missets.size() > 1) std::cerr << " (" << missets.size() - 1 << " more)";
        std::cerr << "\n";
        return 1;
    }
    const auto frames = static_cast<int64_t>(std::llround(score.length * kSampleRate));
    const std::vector<songtool::NoteEvent> events = songtool::arrange(score, kSampleRate);
    auto is_melody = [](const songtool::Channel& c) { return c.part == songtool::Part::Melody; };
    auto is_rest = [](const songtool::Channel& c) { return c.part != songtool::Part::Melody; };
    songtool::StereoBuffer melody, rest;
    double lead = 0;
    try {
        melody = songtool::play_events(score.channels, events_of(score, events, is_melody), frames,
                                       kSampleRate, SONGTOOL_SOUNDFONT);
        rest = songtool::play_events(score.channels, events_of(score, events, is_rest), frames,
                                     kSampleRate, SONGTOOL_SOUNDFONT);
        lead =
            songtool::measure(melody, false).integrated - songtool::measure(rest, false).integrated;
    } catch (const std::runtime_error& e) {
        std::cerr << "songtool: " << score_path << ": " << e.what() << "\n";
        return 1;
    }
    if (lead < kLeastMelodyLead) {
        std::fprintf(stderr,
                     "songtool: %s: the melody stands %+.1f LU over the accompaniment, under "
                     "%+.1f: play it louder or on a second melody channel, or the rest softer\n",
                     score_path.c_str(), lead, kLeastMelodyLead);
        return 1;
    }
    songtool::StereoBuffer raw = mix(melody, rest);
    songtool::high_pass(raw, kHighPassHz);
    int64_t last_note = 0;
    for (const songtool::NoteEvent& e : events)
        if (!e.on) last_note = std::max(last_note, e.frame);
    const auto fade_from = static_cast<std::size_t>(std::min(last_note, frames));
    char comment[96];
    std::snprintf(comment, sizeof comment, "melody %+.1f LU over the accompaniment", lead);

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(out_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string temp_path = out_path + ".part";
    const std::string words_temp = words_path(out_path) + ".part";
    std::string why;
    try {
        why = write_song(raw, fade_from, score.title, comment, quality, temp_path);
    } catch (const std::runtime_error& e) {
        why = e.what();
    }
    if (why.empty() && !write_text(words_temp, words_text(score))) why = "cannot write its words";
    if (!why.empty()) {
        fs::remove(temp_path, ec);
        fs::remove(words_temp, ec);
        std::cerr << "songtool: cannot write " << out_path << ": " << why << "\n";
        return 1;
    }
    fs::rename(words_temp, words_path(out_path), ec);
    if (!ec) fs::rename(temp_path, out_path, ec);
    if (ec) {
        fs::remove(temp_path, ec);
        fs::remove(words_temp, ec);
        std::cerr << "songtool: cannot write " << out_path << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
