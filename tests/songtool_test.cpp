// songtool, run as the build runs it: small scores rendered to files and
// read back with libsndfile, bad scores and their one-line complaints, and
// the rendered songs and their catalogue.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/song_count.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
const double kMinus1dB = std::pow(10.0, -1.0 / 20);  // 0.891
const double kMinus4dB = std::pow(10.0, -4.0 / 20);  // 0.631

// A short song of every voice: 2 bars of 4 beats at 120 make 4 s of music,
// and its last chord still rings when the file ends.
constexpr const char* kTinyScore = R"(# a tiny song
title  Tiny
tempo  120
key    G
length 4.15
sound  melody bell
sound  bass   soft alternate
sound  chords pad
sound  beat   shaker

section A
melody C5/4 E5/8 F#5/8 G5/4. R/8 | C6/2+8 R/8 B5/8t A5/8t G5/8t   # sharps are notes, not comments
chords C/2 Am/2 | F/2 G7/2
form A
)";

// What one songtool run left behind.
struct Rendering {
    int status = -1;
    std::string errors;  // its stderr
    fs::path out;
};

// Reads a whole file into text.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder for one test's scores and sounds, removed afterwards.
class SongtoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("songtool_test_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes score to a file and renders it with songtool.
    Rendering render(const std::string& score) {
        const fs::path score_path = dir_ / "score.txt";
        std::ofstream(score_path, std::ios::binary) << score;
        Rendering run;
        run.out = dir_ / "out" / "song.ogg";
        const fs::path errors = dir_ / "errors.txt";
        const std::string command = "'" + std::string(SONGTOOL_PATH) + "' '" + score_path.string() +
                                    "' '" + run.out.string() + "' 2> '" + errors.string() + "'";
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.errors = read_text(errors);
        return run;
    }

    fs::path dir_;
};

// A sound file's frames, read back as interleaved floats.
struct Sound {
    SF_INFO info{};
    std::vector<float> samples;
};

// Opens and decodes a whole sound file; fails the test when it cannot.
Sound decode(const fs::path& path) {
    Sound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    if (f == nullptr) return s;
    s.samples.resize(static_cast<std::size_t>(s.info.frames * s.info.channels));
    const sf_count_t got = sf_readf_float(f, s.samples.data(), s.info.frames);
    sf_close(f);
    EXPECT_EQ(got, s.info.frames);
    return s;
}

// The loudest absolute sample in [first, last) frames.
float peak(const Sound& s, sf_count_t first, sf_count_t last) {
    float p = 0;
    for (sf_count_t i = first * s.info.channels; i < last * s.info.channels; ++i) {
        p = std::max(p, std::fabs(s.samples[static_cast<std::size_t>(i)]));
    }
    return p;
}

TEST_F(SongtoolTest, RendersTheScoreLengthExactlyWithHeadroomAndAFade) {
    const Rendering run = render(kTinyScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const Sound s = decode(run.out);
    EXPECT_EQ(s.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(s.info.samplerate, kRate);
    EXPECT_EQ(s.info.channels, 2);
    EXPECT_EQ(s.info.frames, std::llround(4.15 * kRate));

    const float loudest = peak(s, 0, s.info.frames);
    EXPECT_LT(loudest, kMinus1dB);
    EXPECT_GT(loudest, kMinus4dB) << "the song is brought up to about -3 dBFS";
    // The music sounds in its first seconds and the file fades to silence at its end.
    EXPECT_GT(peak(s, 0, kRate), 0.1f);
    EXPECT_LT(peak(s, s.info.frames - kRate / 100, s.info.frames), 0.01f);
    EXPECT_FALSE(fs::exists(run.out.string() + ".part"));
}

TEST_F(SongtoolTest, TheTwoChannelsDiffer) {
    const Rendering run = render(kTinyScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    const Sound s = decode(run.out);
    double difference = 0;
    for (std::size_t i = 0; i + 1 < s.samples.size(); i += 2) {
        difference += std::fabs(s.samples[i] - s.samples[i + 1]);
    }
    EXPECT_GT(difference / (s.samples.size() / 2), 0.001) << "the voices are spread in stereo";
}

// A fault put into an otherwise good score: the line replaced (1-based, 0
// appends), its new text, and what the complaint must name.
struct BadScore {
    const char* name;
    int line;
    const char* text;
    int reported_line;
    const char* complaint;
};

// The tiny score with one line replaced or appended.
std::string with_line(int line, const std::string& text) {
    std::istringstream in(kTinyScore);
    std::string out, raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        out += (n == line ? text : raw) + "\n";
    }
    if (line == 0) out += text + "\n";
    return out;
}

// Names a case by its name in test output.
void PrintTo(const BadScore& bad, std::ostream* os) {
    *os << bad.name;
}

class BadScoreTest : public SongtoolTest, public ::testing::WithParamInterface<BadScore> {};

TEST_P(BadScoreTest, IsNamedInOneLineWithItsLineNumber) {
    const BadScore& bad = GetParam();
    const Rendering run = render(with_line(bad.line, bad.text));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(run.out));
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("score.txt:" + std::to_string(bad.reported_line) + ": "),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(bad.complaint), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Songtool, BadScoreTest,
    ::testing::Values(
        BadScore{"UnknownNote", 12, "melody H5/1 | C5/1", 12, "bad note 'H5/1'"},
        BadScore{"NoteWithoutLength", 12, "melody C5 | C5/1", 12, "has no length"},
        BadScore{"BadLength", 12, "melody C5/3 | C5/1", 12, "bad length in 'C5/3'"},
        BadScore{"BarLineInsideABar", 12, "melody C5/2 | C5/2 C5/1", 12,
                 "falls 2 beats into bar 1"},
        BadScore{"VoicesOfUnequalLength", 13, "chords C/1 | F/2", 13,
                 "chord line lasts 6 beats but the melody lasts 8"},
        BadScore{"UnknownChord", 13, "chords C/1 | Fxyz/1", 13, "bad chord 'Fxyz/1'"},
        BadScore{"UnknownSection", 14, "form A B", 14, "unknown section 'B'"},
        BadScore{"MusicLongerThanLength", 5, "length 3.5", 5, "shorter than the music"},
        BadScore{"MissingLength", 5, "", 15, "no 'length' line"},
        BadScore{"HeaderAfterASection", 0, "tempo 90", 15, "belongs in the header"},
        BadScore{"UnknownSound", 6, "sound  melody trumpet", 6, "unknown melody sound 'trumpet'"},
        BadScore{"TempoOutOfRange", 3, "tempo  0", 3, "tempo '0'"},
        BadScore{"UnknownKey", 4, "key    H", 4, "bad key 'H'"},
        BadScore{"UnknownKeyword", 2, "titel  Tiny", 2, "unknown keyword 'titel'"}),
    [](const ::testing::TestParamInfo<BadScore>& info) { return info.param.name; });

// The seconds a score's "length" line asks for, or -1.
double score_length(const fs::path& score) {
    std::istringstream in(read_text(score));
    std::string key;
    double seconds = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        if (words >> key && key == "length") words >> seconds;
    }
    return seconds;
}

TEST(RenderedSongs, EachLastsItsScoreLengthOfOneToTwoAndAHalfMinutesAndAFraction) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const fs::path sound = fs::path(SONGS_DIR) / ("sound_" + std::to_string(n) + ".ogg");
        const double wanted =
            score_length(fs::path(SCORES_DIR) / ("song_" + std::to_string(n) + ".txt"));
        SF_INFO info{};
        SNDFILE* f = sf_open(sound.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sound << ": " << sf_strerror(nullptr);
        sf_close(f);
        EXPECT_EQ(info.samplerate, kRate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.frames, std::llround(wanted * kRate));
        const double seconds = static_cast<double>(info.frames) / kRate;
        EXPECT_GT(seconds, 60.0);
        EXPECT_LT(seconds, 150.0);
        EXPECT_GT(seconds - std::floor(seconds), 0.1);
    }
}

// Splits text at every sep.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t at; (at = text.find(sep, pos)) != std::string::npos; pos = at + sep.size()) {
        out.push_back(text.substr(pos, at - pos));
    }
    out.push_back(text.substr(pos));
    return out;
}

// Characters in UTF-8 text (bytes that do not continue a character).
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(Catalogue, NamesEverySongOnceWithAShortTitleAThemeAndShortLyrics) {
    const std::set<std::string> themes{"mosque",  "moon", "quran", "family", "garden",  "animals",
                                       "lantern", "rain", "kaaba", "stars",  "fullmoon"};
    std::istringstream in(read_text(fs::path(CATALOGUE_PATH)));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "#number\tfile\ttitle\ttheme\tlyrics");
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        SCOPED_TRACE("line " + line);
        const std::vector<std::string> cols = split(line, "\t");
        ASSERT_EQ(cols.size(), 5u);
        EXPECT_EQ(cols[0], std::to_string(n));
        EXPECT_EQ(cols[1], "sound_" + std::to_string(n) + ".ogg");
        EXPECT_FALSE(cols[2].empty());
        EXPECT_LE(characters(cols[2]), 28u);
        EXPECT_EQ(themes.count(cols[3]), 1u);
        // The page shows the title the song's file carries.
        const std::string score =
            read_text(fs::path(SCORES_DIR) / ("song_" + std::to_string(n) + ".txt"));
        EXPECT_NE(score.find("\ntitle  " + cols[2] + "\n"), std::string::npos);
        if (cols[4].empty()) continue;
        const std::vector<std::string> lyrics = split(cols[4], " / ");
        EXPECT_LE(lyrics.size(), 6u);
        for (const std::string& l : lyrics) {
            EXPECT_FALSE(l.empty());
            EXPECT_LE(characters(l), 32u) << l;
        }
    }
    EXPECT_EQ(n, rinjapel::kSongCount);
}

}  // namespace
