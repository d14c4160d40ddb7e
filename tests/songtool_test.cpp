// songtool, run as the build runs it: small scores rendered to files and
// read back with libsndfile and measured with libebur128, bad scores and
// their one-line complaints, every score, every rendered song and their
// catalogue.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arrange.h"
#include "common/song_count.h"
#include "score.h"
#include "singing.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr double kTargetLufs = -16.0;
constexpr double kLoudnessTolerance = 0.5;  // LU
constexpr double kPeakCeilingDbtp = -1.0;

// A short song of every part: 2 bars of 4 beats at 120 make 4 s of music,
// and its last chord still rings when the file ends.
constexpr const char* kTinyScore = R"(# a tiny song
title  Tiny
tempo  120
key    D
length 4.15
channel 1  melody 10 velocity 100             # glockenspiel
channel 2  chords 25 velocity 40 pan 0.3 strum
channel 3  bass   33 velocity 50 alternate
channel 10 drums  1  velocity 35 shaker

section A
words  Bin-tang ke-cil, _ ber-ki-lau
melody C4/4 E4/8 F#4/8 G4/4. R/8 | C5/2+8 R/8 B4/8t A4/8t G4/8t   # sharps are notes, not comments
chords C/2 Am/2 | F/2 G7/2
form A
)";

// A glockenspiel alone, for what its samples hold.
constexpr const char* kGlockenspielScore = R"(title  Tone
tempo  120
length 4.15
channel 1 melody 10
section A
melody C4/4 E4/4 G4/4 C5/4 | G4/4 E4/4 C4/2
form A
)";

// Eight quarter notes, each a word, that slow from 120 to 60 a minute over
// both bars (or, with "over 1", over the second bar alone), with a shaker
// on every eighth.
constexpr const char* kSlowingScore = R"(title  Slowing
tempo  120
length 6.10
channel 1  melody 10 velocity 100
channel 10 drums  1  velocity 30 shaker
section A
words  Bin tang ke cil ber si nar ya
melody C4/4 D4/4 E4/4 F4/4 | G4/4 A4/4 B4/4 C5/4
rit    60
form A
)";

// Where beat k of kSlowingScore falls, in seconds: its tempo falls from 120
// by 7.5 a beat, and a beat at tempo T lasts 60 / T s, so the beats add up
// to 60 / 7.5 times the logarithm of 120 over the tempo reached.
double slowing_beat(double k) {
    return 8 * std::log(120 / (120 - 7.5 * k));
}

// The same when only the second bar slows: four beats of half a second,
// then the tempo falls by 15 a beat.
double slowing_last_bar_beat(double k) {
    return k <= 4 ? 0.5 * k : 2 + 4 * std::log(120 / (120 - 15 * (k - 4)));
}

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

// Integrated loudness (LUFS) and true peak (dBTP) as libebur128 measures them.
struct Loudness {
    double integrated = 0;
    double true_peak = 0;
};

// Measures a decoded stereo sound.
Loudness measure(const Sound& s) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(s.info.channels),
                                        static_cast<unsigned long>(s.info.samplerate),
                                        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    EXPECT_NE(state, nullptr);
    Loudness l;
    if (state == nullptr) return l;
    ebur128_add_frames_float(state, s.samples.data(), static_cast<std::size_t>(s.info.frames));
    ebur128_loudness_global(state, &l.integrated);
    double peak = 0;
    for (int c = 0; c < s.info.channels; ++c) {
        double p = 0;
        ebur128_true_peak(state, static_cast<unsigned>(c), &p);
        peak = std::max(peak, p);
    }
    l.true_peak = 20 * std::log10(peak);
    ebur128_destroy(&state);
    return l;
}

// The share of a sound's energy above hz, over Hann-windowed frames of its
// first channels' mean spread through the whole sound.
double share_above(const Sound& s, double hz) {
    constexpr int kSize = 1024;
    const double pi = 3.14159265358979323846;
    std::vector<double> cosines(kSize), sines(kSize), frame(kSize);
    for (int k = 0; k < kSize; ++k) {
        cosines[k] = std::cos(2 * pi * k / kSize);
        sines[k] = std::sin(2 * pi * k / kSize);
    }
    const int channels = s.info.channels;
    double above = 0, total = 0;
    for (sf_count_t start = 0; start + kSize <= s.info.frames; start += 4096) {
        for (int n = 0; n < kSize; ++n) {
            const auto at = static_cast<std::size_t>((start + n) * channels);
            const double mean = (s.samples[at] + s.samples[at + channels - 1]) / 2;
            frame[n] = mean * (0.5 - 0.5 * cosines[n]);
        }
        for (int bin = 1; bin < kSize / 2; ++bin) {
            double re = 0, im = 0;
            for (int n = 0; n < kSize; ++n) {
                const int i = static_cast<int>(static_cast<long>(bin) * n % kSize);
                re += frame[n] * cosines[i];
                im -= frame[n] * sines[i];
            }
            const double energy = re * re + im * im;
            total += energy;
            if (bin * static_cast<double>(s.info.samplerate) / kSize > hz) above += energy;
        }
    }
    return total > 0 ? above / total : 0;
}

TEST_F(SongtoolTest, RendersTheScoreLengthExactlyAtOneLoudnessUnderThePeakCeiling) {
    const Rendering run = render(kTinyScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const Sound s = decode(run.out);
    EXPECT_EQ(s.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(s.info.samplerate, kRate);
    EXPECT_EQ(s.info.channels, 2);
    EXPECT_EQ(s.info.frames, std::llround(4.15 * kRate));

    const Loudness loudness = measure(s);
    EXPECT_NEAR(loudness.integrated, kTargetLufs, kLoudnessTolerance);
    EXPECT_LE(loudness.true_peak, kPeakCeilingDbtp);
    // The music sounds in its first second, starts without a click and
    // fades to silence at its end.
    EXPECT_GT(peak(s, 0, kRate), 0.1f);
    EXPECT_LT(peak(s, 0, 1), 0.01f);
    EXPECT_LT(peak(s, 0, kRate / 1000), 0.05f);
    EXPECT_LT(peak(s, s.info.frames - kRate / 100, s.info.frames), 0.01f);
    EXPECT_FALSE(fs::exists(run.out.string() + ".part"));
}

TEST_F(SongtoolTest, AnInstrumentIsSampledWithTheRingOfARealOne) {
    // The glockenspiel's samples ring far above 5 kHz, where a few sine
    // partials under an envelope, as the tool once made them, had about
    // 1e-10 of their energy.
    const Rendering run = render(kGlockenspielScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    const Sound s = decode(run.out);
    EXPECT_GT(share_above(s, 5000), 0.01);
    const Loudness loudness = measure(s);
    EXPECT_NEAR(loudness.integrated, kTargetLufs, kLoudnessTolerance);
    EXPECT_LE(loudness.true_peak, kPeakCeilingDbtp);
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

// The tiny score with one line's text replaced by another.
std::string replaced(const std::string& from, const std::string& to) {
    std::string score = kTinyScore;
    const std::size_t at = score.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? score : score.replace(at, from.size(), to);
}

TEST_F(SongtoolTest, RefusesAMelodyThatDoesNotStandOverTheAccompaniment) {
    // The glockenspiel played softly under loud chords: the tune is lost.
    const Rendering run = render(replaced("chords 25 velocity 40", "chords 25 velocity 120"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("the melody stands"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("under +4.0"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(run.out));
    EXPECT_FALSE(fs::exists(run.out.parent_path() / "song.words"));
}

TEST_F(SongtoolTest, RefusesAnEndThatLeavesSecondsOfSilence) {
    // Five seconds past the music: auto-next would wait on near silence.
    const Rendering run = render(replaced("length 4.15", "length 9.15"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("under -40 dBFS (at most 0.8 s)"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("a length of about"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(run.out));
}

TEST_F(SongtoolTest, WritesEachSungWordsTimeBesideTheSound) {
    const Rendering run = render(kTinyScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    // "Bin-tang ke-cil, _ ber-ki-lau": "kecil," runs on over the held C5
    // (0.75 s to 3.25 s); at 120 a beat is half a second.
    EXPECT_EQ(read_text(run.out.parent_path() / "song.words"),
              "# rinjapel words 1\n"
              "# start end line word (seconds; line and word counted from 0)\n"
              "0.000 0.750 0 0\n"
              "0.750 3.250 0 1\n"
              "3.500 4.000 0 2\n");
}

TEST_F(SongtoolTest, TimesEachSungWordThroughASlowing) {
    const Rendering run = render(kSlowingScore);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::istringstream in(read_text(run.out.parent_path() / "song.words"));
    std::string header;
    std::getline(in, header);
    std::getline(in, header);
    struct Row {
        double start, end;
        int line, word;
    };
    std::vector<Row> rows;
    for (Row r; in >> r.start >> r.end >> r.line >> r.word;) rows.push_back(r);
    ASSERT_EQ(rows.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(rows[k].start, slowing_beat(k), 0.0006) << "word " << k;
        EXPECT_NEAR(rows[k].end, slowing_beat(k + 1), 0.0006) << "word " << k;
        EXPECT_EQ(rows[k].word, k);
    }
    // The word lit at a moment of the slowing is the one the score sings
    // there: at 3.3 s the sixth ("si"; at an even 120 it would be the
    // seventh), at 5 s the last, past where an even 120 would have ended.
    auto lit = [&](double at) {
        for (const Row& r : rows) {
            if (r.start <= at && at < r.end) return r.word;
        }
        return -1;
    };
    EXPECT_EQ(lit(3.3), 5);
    EXPECT_EQ(lit(5.0), 7);
}

// Where the sound's energy jumps: the middles of 5 ms hops that hold more
// than three times the energy of the loudest of the four before (a jump
// over two hops counted once), in seconds.
std::vector<double> energy_onsets(const Sound& s) {
    constexpr int kHop = 240;
    std::vector<double> energy;
    for (sf_count_t at = 0; at + kHop <= s.info.frames; at += kHop) {
        double e = 0;
        for (sf_count_t i = 2 * at; i < 2 * (at + kHop); ++i) e += s.samples[i] * s.samples[i];
        energy.push_back(e);
    }
    std::vector<double> out;
    for (std::size_t h = 4; h < energy.size(); ++h) {
        const double before = *std::max_element(energy.begin() + h - 4, energy.begin() + h);
        const double t = (h + 0.5) * kHop / kRate;
        if (energy[h] > 3 * before && energy[h] > 1e-3 && (out.empty() || t - out.back() > 0.02)) {
            out.push_back(t);
        }
    }
    return out;
}

TEST_F(SongtoolTest, TheRenderedNotesStrikeOnTheSlowingBeat) {
    std::string text = kSlowingScore;
    text.erase(text.find("channel 10"), text.find("section") - text.find("channel 10"));
    const Rendering run = render(text);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The notes after the first (which the file's fade-in hides) are heard
    // a moment after their slowing beat, the last at 4.6 s, where at an even
    // 120 the music would have ended; and each lasts its slowing beat, 0.52
    // s growing to 0.84 s (at an even 120 all would last 0.5 s), give or
    // take a 5 ms hop and the players' 4 ms either way.
    const std::vector<double> onsets = energy_onsets(decode(run.out));
    ASSERT_EQ(onsets.size(), 7u);
    for (int k = 1; k < 8; ++k) {
        EXPECT_NEAR(onsets[k - 1], slowing_beat(k) + 0.0125, 0.0125) << "note " << k;
        if (k > 1) {
            EXPECT_NEAR(onsets[k - 1] - onsets[k - 2], slowing_beat(k) - slowing_beat(k - 1), 0.013)
                << "note " << k;
        }
    }
}

TEST_F(SongtoolTest, PlaysTheSameEveryTimeAndFadesOnlyTheLastNotesDecay) {
    const Rendering first = render(kTinyScore);
    ASSERT_EQ(first.status, 0) << first.errors;
    const Sound a = decode(first.out);
    const Rendering second = render(kTinyScore);
    ASSERT_EQ(second.status, 0) << second.errors;
    const Sound b = decode(second.out);
    EXPECT_EQ(a.samples, b.samples) << "the players' small spread is seeded";
    // The last notes end at 4 s; until then nothing is faded: the second
    // before is as loud as the music's middle.
    EXPECT_GT(peak(a, 3 * kRate, 4 * kRate - kRate / 20), 0.5f * peak(a, kRate, 2 * kRate));
}

TEST(Arrange, PlaysAFewMillisecondsOffTheGridTheSameEveryTime) {
    const songtool::Score score = songtool::parse_score(kTinyScore);
    const std::vector<songtool::NoteEvent> events = songtool::arrange(score, kRate);
    EXPECT_EQ(events, songtool::arrange(score, kRate)) << "seeded, not random";
    // Every melody note starts within 4 ms of its written place, and not all on it.
    std::vector<int64_t> starts;
    for (const auto& e : events) {
        if (e.on && e.channel == 0) starts.push_back(e.frame);
    }
    const auto& notes = score.sections[0].melody;
    ASSERT_EQ(starts.size(), notes.size());
    int off_grid = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double written = songtool::seconds_at(score, notes[i].start) * kRate;
        EXPECT_LE(std::fabs(starts[i] - written), 0.004 * kRate + 1) << "note " << i;
        off_grid += std::fabs(starts[i] - written) > 0.0005 * kRate;
    }
    EXPECT_GE(off_grid, 4);
}

// The frames where channel (0-based) strikes its notes.
std::vector<int64_t> onsets(const std::vector<songtool::NoteEvent>& events, int channel) {
    std::vector<int64_t> out;
    for (const auto& e : events) {
        if (e.on && e.channel == channel) out.push_back(e.frame);
    }
    return out;
}

TEST(Arrange, TheNotesAndTheBeatSlowEvenlyThroughARitardando) {
    struct Case {
        const char* rit;
        double (*beat)(double);
    };
    for (const Case c :
         {Case{"rit    60", slowing_beat}, Case{"rit 60 over 1", slowing_last_bar_beat}}) {
        SCOPED_TRACE(c.rit);
        std::string text = kSlowingScore;
        text.replace(text.find("rit    60"), 9, c.rit);
        const songtool::Score score = songtool::parse_score(text);
        const std::vector<songtool::NoteEvent> events = songtool::arrange(score, kRate);
        // The melody's notes, within the players' 4 ms of the slowing beat.
        const std::vector<int64_t> notes = onsets(events, 0);
        ASSERT_EQ(notes.size(), 8u);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(notes[k], c.beat(k) * kRate, 0.004 * kRate + 1) << "note " << k;
        }
        // The shaker's sixteen eighths, within 7 ms of theirs.
        const std::vector<int64_t> shakes = onsets(events, 9);
        ASSERT_EQ(shakes.size(), 16u);
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(shakes[k], c.beat(k / 2.0) * kRate, 0.007 * kRate + 1) << "eighth " << k;
        }
        // The music ends where the slowed beats do, later than at 120.
        EXPECT_NEAR(songtool::seconds_at(score, songtool::form_ticks(score)), c.beat(8), 1e-9);
    }
}

TEST(Score, ReadsASlowingOverASectionOrItsLastBars) {
    struct Case {
        const char* line;
        double tempo;
        int start;  // ticks into the section
    };
    constexpr int kBar = 4 * songtool::kTicksPerBeat;
    for (const Case c : {Case{"rit 60", 60, 0}, Case{"rit 60 over 1", 60, kBar},
                         Case{"rit 90.5 over 2   # both bars", 90.5, 0}}) {
        SCOPED_TRACE(c.line);
        std::string text = kSlowingScore;
        text.replace(text.find("rit    60"), 9, c.line);
        const songtool::Score score = songtool::parse_score(text);
        const songtool::Section& a = score.sections.at(0);
        EXPECT_EQ(a.rit_tempo, c.tempo);
        EXPECT_EQ(a.rit_start, c.start);
    }
    // Without a slowing the beat keeps the tempo.
    const songtool::Score steady = songtool::parse_score(kTinyScore);
    EXPECT_EQ(steady.sections[0].rit_tempo, 0);
    EXPECT_DOUBLE_EQ(songtool::seconds_at(steady, songtool::form_ticks(steady)), 4.0);
}

// A fault put into an otherwise good score: the line replaced (1-based, 0
// appends), its new text, and what the complaint must name.
struct BadScore {
    const char* name;
    int line;
    const char* text;
    int reported_line;  // 0 for a fault of the whole melody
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
    // A fault of the whole melody has no one line to name.
    const std::string at = bad.reported_line > 0 ? ":" + std::to_string(bad.reported_line) : "";
    EXPECT_NE(run.errors.find("score.txt" + at + ": "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(bad.complaint), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Songtool, BadScoreTest,
    ::testing::Values(
        BadScore{"UnknownNote", 13, "melody H4/1 | C4/1", 13, "bad note 'H4/1'"},
        BadScore{"NoteWithoutLength", 13, "melody C4 | C4/1", 13, "has no length"},
        BadScore{"BadLength", 13, "melody C4/3 | C4/1", 13, "bad length in 'C4/3'"},
        BadScore{"BarLineInsideABar", 13, "melody C4/2 | C4/2 C4/1", 13,
                 "falls 2 beats into bar 1"},
        BadScore{"VoicesOfUnequalLength", 14, "chords C/1 | F/2", 14,
                 "chord line lasts 6 beats but the melody lasts 8"},
        BadScore{"UnknownChord", 14, "chords C/1 | Fxyz/1", 14, "bad chord 'Fxyz/1'"},
        BadScore{"UnknownSection", 15, "form A B", 15, "unknown section 'B'"},
        BadScore{"MusicLongerThanLength", 5, "length 3.5", 5, "shorter than the music"},
        BadScore{"MissingLength", 5, "", 16, "no 'length' line"},
        BadScore{"HeaderAfterASection", 0, "tempo 90", 16, "belongs in the header"},
        BadScore{"UnknownPart", 6, "channel 1  trumpet 10", 6, "unknown part 'trumpet'"},
        BadScore{"ProgramOutOfRange", 6, "channel 1  melody 129", 6,
                 "is not a General MIDI program 1..128"},
        BadScore{"VelocityOutOfRange", 7, "channel 2  chords 25 velocity 200", 7,
                 "'velocity' takes a number from 1 to 127"},
        BadScore{"ChannelGivenTwice", 7, "channel 1  chords 25", 7, "channel 1 given twice"},
        BadScore{"DrumsOffTheDrumChannel", 9, "channel 9  drums 1 shaker", 9,
                 "the drums play on channel 10"},
        BadScore{"UnknownDrumPattern", 9, "channel 10 drums 1 cowbell", 9,
                 "unknown drum pattern 'cowbell'"},
        BadScore{"NoMelodyChannel", 6, "", 16, "no channel plays the melody"},
        BadScore{"FewerSyllablesThanNotes", 12, "words  Bin-tang ke-cil ber-ki-lau", 12,
                 "sings 7 syllables (held ones counted) to 8 melody notes"},
        BadScore{"HoldBeforeAnySyllable", 12, "words  _ Bin-tang", 12, "'_' must follow"},
        BadScore{"TempoOutOfRange", 3, "tempo  0", 3, "tempo '0'"},
        BadScore{"UnknownKey", 4, "key    H", 4, "bad key 'H'"},
        BadScore{"UnknownKeyword", 2, "titel  Tiny", 2, "unknown keyword 'titel'"},
        BadScore{"RitBeforeASection", 10, "rit 60", 10, "rit must follow a 'section NAME'"},
        BadScore{"RitThatDoesNotSlow", 12, "rit 120", 12,
                 "rit 120 does not slow the song's tempo 120"},
        BadScore{"RitOutOfRange", 12, "rit 20", 12, "rit '20' is not a number of beats a minute"},
        BadScore{"RitWithoutATempo", 12, "rit", 12, "write 'rit TEMPO' or 'rit TEMPO over BARS'"},
        BadScore{"RitOverWhat", 12, "rit 60 across 2", 12, "write 'rit TEMPO' or"},
        BadScore{"RitOverNoBars", 12, "rit 60 over 0", 12, "'over 0' is not a whole number"},
        BadScore{"RitOverMoreBarsThanTheSection", 12, "rit 60 over 3", 12,
                 "rit over 3 bars, but section 'A' holds 8 beats"},
        BadScore{"RitGivenTwice", 12, "rit 60\nrit 50", 13,
                 "'rit' given twice in section 'A' (first on line 12)"},
        // The slowing lengthens the music: 4 s at 120 become 7.4 s slowing to 30.
        BadScore{"RitPastTheLength", 12, "rit 30", 5, "the music, which lasts 7.394 s"},
        // What a child could not sing: a prefix or a small word on the long
        // C5 of the second bar, or a melody out of a young voice's range.
        BadScore{"PrefixOnALongNote", 12, "words  Bin-tang ke-cil, ber-ki-lau-_", 12,
                 "'ber' of 'berkilau' (an unstressed prefix) is sung 2.5 beats in bar 2 of "
                 "section 'A': give the long note a stressed syllable"},
        BadScore{"SmallWordOnALongNote", 12, "words  Bin-tang ke-cil, dan ber-ki-lau", 12,
                 "'dan' of 'dan' (a small word) is sung 2.5 beats"},
        BadScore{"MelodyTooLow", 13,
                 "melody F3/4 E4/8 F#4/8 G4/4. R/8 | C5/2+8 R/8 B4/8t A4/8t G4/8t", 0,
                 "the melody runs G3..D5, below A3"},
        BadScore{"MelodyTooWide", 13,
                 "melody G#3/4 E4/8 F#4/8 G4/4. R/8 | D5/2+8 R/8 B4/8t A4/8t G4/8t", 0,
                 "the melody runs A#3..E5, 18 semitones (at most 17)"}),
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

// The rendered file of song n.
fs::path song_file(int n) {
    return fs::path(SONGS_DIR) / ("sound_" + std::to_string(n) + ".ogg");
}

// The score of song n.
fs::path score_file(int n) {
    return fs::path(SCORES_DIR) / ("song_" + std::to_string(n) + ".txt");
}

// Seconds at the end of a sound under -40 dBFS.
double quiet_end(const Sound& s) {
    std::size_t i = s.samples.size();
    while (i > 0 && std::fabs(s.samples[i - 1]) < 0.01f) --i;
    return static_cast<double>(s.info.frames - static_cast<sf_count_t>(i / 2)) / kRate;
}

// The largest mean of any channel over a second of the sound.
double largest_drift(const Sound& s) {
    double largest = 0;
    for (sf_count_t from = 0; from + kRate <= s.info.frames; from += kRate / 2) {
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (sf_count_t i = from; i < from + kRate; ++i) sum += s.samples[2 * i + c];
            largest = std::max(largest, std::fabs(sum / kRate));
        }
    }
    return largest;
}

// The melody's lead over the accompaniment in LU, as the file's comment
// notes it ("melody +5.2 LU over the accompaniment"); -99 without one.
double melody_lead(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return -99;
    const char* comment = sf_get_string(f, SF_STR_COMMENT);
    double lead = -99;
    if (comment != nullptr) std::sscanf(comment, "melody %lf LU", &lead);
    sf_close(f);
    return lead;
}

TEST(RenderedSongs, TogetherComeDownToAPhoneIn34MegabytesAtMost) {
    std::uintmax_t bytes = 0;
    for (int n = 1; n <= rinjapel::kSongCount; ++n) bytes += fs::file_size(song_file(n));
    EXPECT_LE(bytes, 34'000'000u);
}

TEST(RenderedSongs, EachLastsItsScoreLengthOfOneToTwoAndAHalfMinutesAndAFraction) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const double wanted = score_length(score_file(n));
        SF_INFO info{};
        SNDFILE* f = sf_open(song_file(n).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << song_file(n) << ": " << sf_strerror(nullptr);
        sf_close(f);
        EXPECT_EQ(info.samplerate, kRate) << "the mixer's own rate";
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.frames, std::llround(wanted * kRate));
        const double seconds = static_cast<double>(info.frames) / kRate;
        EXPECT_GT(seconds, 60.0);
        EXPECT_LT(seconds, 150.0);
        EXPECT_GT(seconds - std::floor(seconds), 0.1);
    }
}

TEST(RenderedSongs, EachReadsMinus16LufsUnderMinus1DbtpStartsQuietlyAndFadesOut) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const Sound s = decode(song_file(n));
        ASSERT_GT(s.info.frames, kRate);
        const Loudness loudness = measure(s);
        EXPECT_NEAR(loudness.integrated, kTargetLufs, kLoudnessTolerance);
        EXPECT_LE(loudness.true_peak, kPeakCeilingDbtp);
        EXPECT_LT(peak(s, 0, 1), 0.01f);
        EXPECT_LT(peak(s, s.info.frames - kRate / 100, s.info.frames), 0.01f);
        // Auto-next and a loop move on promptly: at most 0.8 s under -40
        // dBFS at the end.
        EXPECT_LE(quiet_end(s), 0.8);
        // The high-pass keeps the zero line still: no second drifts off it.
        EXPECT_LT(largest_drift(s), 0.001);
        // songtool measured the melody's lead and noted it in the file.
        const double lead = melody_lead(song_file(n));
        EXPECT_GE(lead, 4.0) << "the melody stands over the accompaniment";
    }
}

// The score of song n, read as songtool reads it.
songtool::Score parse(int n) {
    return songtool::parse_score(read_text(score_file(n)));
}

TEST(Scores, EachMelodyLiesWithinAChildsVoiceA3ToE5OverAnOctaveAndAFourthAtMost) {
    constexpr int kA3 = 57, kE5 = 76;
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const songtool::Score score = parse(n);
        const songtool::Range range = songtool::melody_range(score);
        EXPECT_GE(range.low, kA3);
        EXPECT_LE(range.high, kE5);
        EXPECT_LE(range.high - range.low, 17);
        EXPECT_EQ(songtool::range_fault(score), "");
    }
}

TEST(Scores, EachSingsItsStressedSyllablesNotAPrefixOrASmallWordOnTheLongNotes) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        for (const songtool::MissetSyllable& m : songtool::misset_syllables(parse(n))) {
            ADD_FAILURE() << "song_" << n << ".txt:" << m.score_line << ": "
                          << songtool::describe(m);
        }
    }
}

// A line of words on a bar or two of melody, and the syllables that sit
// badly on it, each with what it is: "Se prefix", "dan small".
struct Setting {
    const char* name;
    const char* words;
    const char* melody;
    const char* misset;  // space-separated; "" when every syllable sits well
};

// Names a case by its name in test output.
void PrintTo(const Setting& s, std::ostream* os) {
    *os << s.name;
}

class SettingTest : public ::testing::TestWithParam<Setting> {};

TEST_P(SettingTest, FindsTheUnstressedSyllablesOnLongNotes) {
    const Setting& s = GetParam();
    const std::string text = std::string("title  T\ntempo  120\nlength 9\nchannel 1 melody 1\n") +
                             "section A\nwords  " + s.words + "\nmelody " + s.melody + "\nform A\n";
    std::string found;
    for (const songtool::MissetSyllable& m :
         songtool::misset_syllables(songtool::parse_score(text))) {
        found += (found.empty() ? "" : " ") + m.syllable + (m.small_word ? " small" : " prefix");
    }
    EXPECT_EQ(found, s.misset);
}

INSTANTIATE_TEST_SUITE_P(
    Songtool, SettingTest,
    ::testing::Values(
        // Indonesian stresses the next-to-last syllable, the last where that one is a schwa.
        Setting{"PrefixOnTheDownbeat", "Se-be-lum, ya", "C4/2 D4/4 E4/4 | F4/1", "Se prefix"},
        Setting{"PrefixOnThePickUps", "Se-be-lum", "R/2 C4/4 D4/4 | E4/1", ""},
        Setting{"DiOfATwoSyllableWordIsStressed", "di-a ya-_", "C4/2 D4/4 E4/4 | F4/1", ""},
        Setting{"DiAsAPrefix", "di-ja-ga-_", "C4/2 D4/4 E4/4 | F4/1", "di prefix"},
        Setting{"SchwaPrefixOfATwoSyllableWord", "ke-cil ya-_", "C4/2 D4/4 E4/4 | F4/1",
                "ke prefix"},
        Setting{"SmallWord", "dan ka-mi-_", "C4/2 D4/4 E4/4 | F4/1", "dan small"},
        Setting{"TheLastSyllableOfASmallWord", "ya de-ngan-_", "C4/4 D4/4 E4/2 | F4/1",
                "ngan small"},
        Setting{"HeldOverTwoNotes", "me-_-ra-ngi-_", "C4/4 D4/4 E4/4 F4/4 | G4/1", "me prefix"},
        Setting{"ADottedQuarterOnTheDownbeat", "ke-cil-_ ya", "C4/4. D4/8 E4/2 | F4/1",
                "ke prefix"},
        Setting{"ADottedQuarterOffTheDownbeat", "ya ke-cil-_ ya", "D4/4 C4/4. E4/8 F4/4 | G4/1",
                ""},
        Setting{"CapitalsAndCommasAsAnyLetters", "Ter-se-nyum, ya", "C4/2 D4/4 E4/4 | F4/1",
                "Ter prefix"},
        Setting{"ThePrefixOfARepeatedWordsHalf", "ku-pu--ber-ma-in-_",
                "C4/4 D4/4 E4/2 | F4/4 G4/4 A4/2", "ber prefix"}),
    [](const ::testing::TestParamInfo<Setting>& info) { return info.param.name; });

TEST(Scores, EachHasMelodyChordsAndBassAndNeighboursSoundDifferent) {
    using songtool::Part;
    // The General MIDI programs that play a part in song n.
    auto programs = [](const songtool::Score& score, Part part) {
        std::set<int> out;
        for (const auto& c : score.channels) {
            if (c.part == part) out.insert(c.program);
        }
        return out;
    };
    std::set<int> melody_programs;
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const songtool::Score score = parse(n);
        EXPECT_FALSE(programs(score, Part::Melody).empty());
        EXPECT_FALSE(programs(score, Part::Chords).empty());
        EXPECT_FALSE(programs(score, Part::Bass).empty());
        const auto melody = programs(score, Part::Melody);
        melody_programs.insert(melody.begin(), melody.end());
        if (n < rinjapel::kSongCount) {
            const songtool::Score next = parse(n + 1);
            EXPECT_NE(melody, programs(next, Part::Melody)) << "song " << n + 1;
        }
    }
    EXPECT_GE(melody_programs.size(), 8u) << "the songs use a varied band";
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

TEST(Scores, ArrangementsDifferInKeyBassOpeningAndEnding) {
    std::map<std::string, int> keys;
    std::set<int> basses;
    // What the first and the last section of the form hold: a melody, a
    // written bass line, chords, words; and whether the last slows.
    std::set<std::string> openings, endings;
    auto voices = [](const songtool::Section& s) {
        return std::string(s.melody.empty() ? "-" : "m") + (s.has_bass ? "b" : "-") +
               (s.chords.empty() ? "-" : "c") + (s.words.empty() ? "-" : "w");
    };
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        const songtool::Score score = parse(n);
        ++keys[score.key];
        for (const auto& c : score.channels) {
            if (c.part == songtool::Part::Bass) basses.insert(c.program);
        }
        openings.insert(voices(score.sections[score.form.front()]));
        const songtool::Section& last = score.sections[score.form.back()];
        endings.insert(voices(last) + (last.rit_tempo > 0 ? "r" : "-"));
    }
    for (const auto& [key, count] : keys) EXPECT_LE(count, 6) << "songs in " << key;
    EXPECT_GE(basses.size(), 2u) << "more than one bass sound";
    EXPECT_GE(openings.size(), 4u) << "chords, the bass alone, a phrase of the tune, straight in";
    EXPECT_GE(endings.size(), 3u)
        << "an outro or a tag, the last sung chord left to ring, a slowing";
}

TEST(RenderedSongs, EachHasItsWordsTimedBesideItAsItsScoreSingsThem) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        const songtool::Score score = parse(n);
        std::istringstream in(
            read_text(fs::path(SONGS_DIR) / ("sound_" + std::to_string(n) + ".words")));
        const std::vector<std::string> lines = songtool::sung_lines(score);
        std::string row;
        std::getline(in, row);
        EXPECT_EQ(row, "# rinjapel words 1");
        std::getline(in, row);
        double before = 0;
        std::size_t words = 0;
        for (double start, end; in >> start >> end;) {
            int line = -1, word = -1;
            in >> line >> word;
            ASSERT_TRUE(line >= 0 && line < static_cast<int>(lines.size())) << line;
            EXPECT_LT(word, static_cast<int>(split(lines[line], " ").size()));
            EXPECT_GE(start, before - 1e-9);
            EXPECT_GT(end, start);
            EXPECT_LE(end, score.length);
            before = end;
            ++words;
        }
        EXPECT_EQ(words, songtool::sung_words(score).size());
        EXPECT_GT(words, 10u);
    }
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
        EXPECT_LE(lyrics.size(), 5u) << "the page's lyrics card holds five lines";
        for (const std::string& l : lyrics) {
            EXPECT_FALSE(l.empty());
            EXPECT_LE(characters(l), 32u) << l;
        }
    }
    EXPECT_EQ(n, rinjapel::kSongCount);
}

// The page lines of song n in the catalogue.
std::vector<std::string> page_lines(int n) {
    std::istringstream in(read_text(fs::path(CATALOGUE_PATH)));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> cols = split(line, "\t");
        if (cols.size() == 5 && cols[0] == std::to_string(n)) return split(cols[4], " / ");
    }
    return {};
}

// How many runs of vowels a syllable holds (a diphthong such as "ai" is one).
int vowel_runs(const std::string& syllable) {
    int runs = 0;
    bool in_vowel = false;
    for (const char c : syllable) {
        const bool vowel = std::string_view("aiueoAIUEO").find(c) != std::string_view::npos;
        if (vowel && !in_vowel) ++runs;
        in_vowel = vowel;
    }
    return runs;
}

TEST(Scores, EachMelodySingsItsPageLyricsInFullOneSyllableANote) {
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        // songtool checks that a section's syllables match its notes; the
        // lines the form sings are the page's lines, in order.
        EXPECT_EQ(songtool::sung_lines(parse(n)), page_lines(n));
        std::istringstream in(read_text(score_file(n)));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word) || word != "words") continue;
            while (words >> word) {
                if (word == "_") continue;
                for (const std::string& syllable : split(word, "-")) {
                    // The page's own hyphen, written "--", and a held note.
                    if (syllable.empty() || syllable == "_") continue;
                    EXPECT_EQ(vowel_runs(syllable), 1) << "'" << syllable << "' in " << line;
                }
            }
        }
    }
}

}  // namespace
