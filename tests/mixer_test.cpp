// The mixer, driven without its worker thread (pump, then mix) except where a
// test says otherwise. The sounds are small files written here with libsndfile.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/sndfile/sndfile_decoder.h"
#include "sound_files.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::AudioHandle;
using plat::Mixer;

constexpr int kFrame = 800;  // output frames of one frame of the app at 60 fps
constexpr int kRamp = Mixer::kRampSamples;
constexpr int kBlock = 1024;  // output frames the mixer renders at a time
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

using testing_support::Signal;
using testing_support::write_sound;

// A distinct value for every frame: a slow ramp, negated on the right.
float ramp(int64_t frame, int channel) {
    const float v = static_cast<float>(frame % 40000) / 100000.0f;
    return channel == 0 ? v : -v;
}

// A tone that never comes near zero, so any gap shows.
Signal offset_tone(double hz, int rate) {
    return [hz, rate](int64_t frame, int) {
        return static_cast<float>(0.3 + 0.2 * std::sin(2 * M_PI * hz * frame / rate));
    };
}

// A scratch folder for the test's sound files.
struct TempDir : testing_support::TempDir {
    TempDir() : testing_support::TempDir("mixer_test") {}
};

// The whole file decoded in one pass, as stereo: what the mixer must play.
std::vector<float> decode_all(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    std::vector<float> in(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(f, in.data(), info.frames);
    sf_close(f);
    std::vector<float> out(static_cast<size_t>(2 * got));
    for (sf_count_t i = 0; i < got; ++i) {
        out[2 * i] = in[i * info.channels];
        out[2 * i + 1] = in[i * info.channels + (info.channels > 1 ? 1 : 0)];
    }
    return out;
}

// Pumps and mixes frames in frames of the app, as the headless driver does,
// into a buffer holding a value that is not sound: mix must write every sample.
std::vector<float> run(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(2 * frames), 9.0f);
    for (int done = 0; done < frames; done += kFrame) {
        mixer.pump();
        mixer.mix(out.data() + 2 * done, std::min(kFrame, frames - done));
    }
    return out;
}

// The fade-in gain of the kth frame after a start, resume or jump.
float fade_in(int k) {
    return k < kRamp ? static_cast<float>(k + 1) / kRamp : 1.0f;
}

// Checks that out holds scale * fade_in(k) * src frame (from + k), k from first on.
void expect_plays(const std::vector<float>& out, const std::vector<float>& src, int64_t from,
                  int first, float scale = 1.0f) {
    const int frames = static_cast<int>(out.size() / 2);
    int mismatches = 0;
    for (int k = first; k < frames && mismatches < 5; ++k) {
        for (int c = 0; c < 2; ++c) {
            const float want = scale * fade_in(k) * src[2 * (from + k) + c];
            if (std::fabs(out[2 * k + c] - want) > 1e-6f) {
                ADD_FAILURE() << "frame " << k << " channel " << c << ": got " << out[2 * k + c]
                              << ", want " << want << " (source frame " << from + k << ")";
                ++mismatches;
            }
        }
    }
}

// Whether every sample of out from frame first on is silence.
bool silent_from(const std::vector<float>& out, int first) {
    for (size_t i = 2 * first; i < out.size(); ++i)
        if (out[i] != 0.0f) return false;
    return true;
}

AudioHandle voice_handle(uint32_t id) {
    return AudioHandle{AudioHandle::Type::Voice, id};
}

class MixerTest : public ::testing::Test {
protected:
    // The mixer makes its decoders with make_decoder.
    explicit MixerTest(plat::DecoderFactory make_decoder = plat::make_sndfile_decoder)
        : make_decoder_(make_decoder), mixer_(false, std::move(make_decoder)) {}

    // A sound of seconds of the ramp at rate, in float WAV (sample-exact) or
    // another format, whose source is then what the mixer's decoder reads.
    AudioHandle load_ramp(const std::string& name, double seconds, int rate = 48000,
                          int format = kWavFloat) {
        const std::string path = dir_.file(name + (format == kWavFloat ? ".wav" : ".ogg"));
        write_sound(path, format, rate, 2, std::llround(seconds * rate), ramp);
        sources_[name] = format == kWavFloat ? decode_all(path) : decoded(path);
        return mixer_.load_sound(name, path);
    }
    const std::vector<float>& source(const std::string& name) { return sources_[name]; }

    // The whole file as the mixer's decoder reads it.
    std::vector<float> decoded(const std::string& path) {
        const std::unique_ptr<plat::Decoder> d = make_decoder_();
        EXPECT_TRUE(d->open(path)) << d->error();
        std::vector<float> out(static_cast<size_t>(2 * d->info().samples));
        out.resize(static_cast<size_t>(2 * d->read(out.data(), d->info().samples)));
        return out;
    }

    TempDir dir_;
    plat::DecoderFactory make_decoder_;
    Mixer mixer_;
    std::map<std::string, std::vector<float>> sources_;
};

TEST_F(MixerTest, TwoVoicesOfOneSoundSoundTogether) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle a = mixer_.start(song, 0, false);
    const AudioHandle b = mixer_.start(song, 0, false);
    ASSERT_TRUE(a.is_voice() && b.is_voice());
    EXPECT_NE(a, b);
    expect_plays(run(mixer_, 30000), source("song"), 0, 0, 2.0f);
    EXPECT_DOUBLE_EQ(mixer_.position(a), 30000 / 48000.0);
    EXPECT_DOUBLE_EQ(mixer_.position(b), 30000 / 48000.0);
}

// A float file of NaNs (and infinities) plays as silence, in the part decoded
// at load and in the streamed part, and leaves every other voice as it is; at
// the output rate and interpolated from another.
TEST_F(MixerTest, SamplesThatAreNotNumbersAreSilence) {
    const AudioHandle song = load_ramp("song", 3.0);
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        const std::string path = dir_.file("nan_" + std::to_string(rate) + ".wav");
        write_sound(path, kWavFloat, rate, 2, 3 * rate, [](int64_t frame, int channel) {
            return (frame + channel) % 3 == 2 ? std::numeric_limits<float>::infinity()
                                              : std::numeric_limits<float>::quiet_NaN();
        });
        const AudioHandle bad = mixer_.load_sound("nan", path);
        mixer_.start(bad, 0, false);
        EXPECT_TRUE(silent_from(run(mixer_, 2 * 48000), 0));
        mixer_.stop_all();
        mixer_.start(bad, 0, false);
        mixer_.start(song, 0, false);
        expect_plays(run(mixer_, 2 * 48000), source("song"), 0, 0);
        mixer_.stop_all();
        run(mixer_, kFrame);  // let the song's fade-out pass
    }
}

// A decoder that reads through stb_vorbis and hands out NaN and infinity in
// place of every sample, as a decoder could on a damaged file.
class NotNumbersDecoder final : public plat::Decoder {
public:
    bool open(const std::string& path) override {
        const bool ok = inner_->open(path);
        info_ = inner_->info();
        error_ = inner_->error();
        return ok;
    }
    void close() override { inner_->close(); }
    bool is_open() const override { return inner_->is_open(); }
    bool seek(int64_t sample) override { return inner_->seek(sample); }
    int64_t read(float* out, int64_t samples) override {
        const int64_t got = inner_->read(out, samples);
        for (int64_t i = 0; i < 2 * got; ++i)
            out[i] = i % 3 == 2 ? -std::numeric_limits<float>::infinity()
                                : std::numeric_limits<float>::quiet_NaN();
        return got;
    }

private:
    std::unique_ptr<plat::Decoder> inner_ = plat::make_stb_vorbis_decoder();
};

// The mixer itself silences what is not a number, whichever decoder it has.
TEST(MixerDecoders, WhatADecoderGivesThatIsNotANumberIsSilence) {
    TempDir dir;
    const std::string path = dir.file("song.ogg");
    write_sound(path, kOgg, 48000, 2, 3 * 48000, ramp);
    Mixer mixer(false, [] { return std::make_unique<NotNumbersDecoder>(); });
    const AudioHandle bad = mixer.load_sound("bad", path);
    ASSERT_GT(mixer.length(bad), 2.9);
    mixer.start(bad, 0, false);
    EXPECT_TRUE(silent_from(run(mixer, 2 * 48000), 0));  // the head and the streamed part
}

TEST_F(MixerTest, StopOnASoundEndsEveryVoiceOfIt) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle a = mixer_.start(song, 0, false);
    run(mixer_, 1600);
    const AudioHandle b = mixer_.start(song, 0, true);
    run(mixer_, 800);
    mixer_.stop(song);
    EXPECT_FALSE(mixer_.is_playing(a));
    EXPECT_FALSE(mixer_.is_playing(b));
    EXPECT_FALSE(mixer_.is_playing(song));
    EXPECT_TRUE(mixer_.voices().empty());
    EXPECT_TRUE(silent_from(run(mixer_, 4000), kRamp));
    EXPECT_DOUBLE_EQ(mixer_.position(a), 2400 / 48000.0);
    EXPECT_DOUBLE_EQ(mixer_.position(b), 800 / 48000.0);
    mixer_.stop(a);  // already ended: nothing changes
    EXPECT_DOUBLE_EQ(mixer_.position(a), 2400 / 48000.0);
}

TEST_F(MixerTest, PausedVoiceIsPlayingAndHoldsItsPosition) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle v = mixer_.start(song, 0, false);
    run(mixer_, 8000);
    mixer_.pause(v);
    EXPECT_TRUE(mixer_.is_playing(v));
    EXPECT_TRUE(mixer_.is_paused(v));
    EXPECT_TRUE(mixer_.is_paused(song));
    EXPECT_TRUE(silent_from(run(mixer_, 24000), kRamp));
    EXPECT_DOUBLE_EQ(mixer_.position(v), 8000 / 48000.0);
    mixer_.resume(song);
    EXPECT_FALSE(mixer_.is_paused(v));
    expect_plays(run(mixer_, 4000), source("song"), 8000, 0);
    mixer_.pause(song);
    mixer_.stop(v);
    EXPECT_FALSE(mixer_.is_paused(v));
    EXPECT_FALSE(mixer_.is_playing(v));
}

TEST_F(MixerTest, StopOnASoundThatIsSilentChangesNothing) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle quiet = load_ramp("quiet", 1.0);
    mixer_.set_position(quiet, 0.25);
    Mixer reference(false, plat::make_sndfile_decoder);
    const AudioHandle ref_song = reference.load_sound("song", dir_.file("song.wav"));

    const AudioHandle v = mixer_.start(song, 0, false);
    reference.start(ref_song, 0, false);
    run(mixer_, 1600);
    run(reference, 1600);
    mixer_.stop(quiet);
    mixer_.stop(AudioHandle{});
    mixer_.stop(voice_handle(999));
    EXPECT_EQ(run(mixer_, 4000), run(reference, 4000));
    EXPECT_TRUE(mixer_.is_playing(v));
    EXPECT_DOUBLE_EQ(mixer_.position(quiet), 0.25);
    const AudioHandle q = mixer_.start(quiet, 0, false);  // still starts at the point set
    EXPECT_DOUBLE_EQ(mixer_.position(q), 0.25);
}

struct LoopCase {
    const char* name;
    double seconds;
    int rate;
    int format = kWavFloat;
    plat::DecoderFactory make_decoder = plat::make_sndfile_decoder;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopTest : public MixerTest, public ::testing::WithParamInterface<LoopCase> {
protected:
    LoopTest() : MixerTest(GetParam().make_decoder) {}
};

// A looping voice's output must equal the source played round and round:
// exactly at 48 kHz, and interpolated across the wrap at another rate.
TEST_P(LoopTest, WrapsWithoutAGap) {
    const LoopCase c = GetParam();
    const AudioHandle song = load_ramp("song", c.seconds, c.rate, c.format);
    const std::vector<float>& src = source("song");
    const auto n = static_cast<int64_t>(src.size() / 2);
    const AudioHandle v = mixer_.start(song, 0, true);
    const int frames = std::max(4000, static_cast<int>(2.5 * c.seconds * 48000));
    const std::vector<float> out = run(mixer_, frames);
    int mismatches = 0;
    for (int j = kRamp; j < frames && mismatches < 5; ++j) {
        const int64_t step = static_cast<int64_t>(j) * c.rate;
        const int64_t i = step / 48000;
        const float w = static_cast<float>(step % 48000) / 48000.0f;
        for (int ch = 0; ch < 2; ++ch) {
            const float a = src[2 * (i % n) + ch];
            const float b = src[2 * ((i + 1) % n) + ch];
            const float want = a + (b - a) * w;
            if (std::fabs(out[2 * j + ch] - want) > 1e-5f) {
                ADD_FAILURE() << "output frame " << j << ": got " << out[2 * j + ch] << ", want "
                              << want;
                ++mismatches;
            }
        }
    }
    EXPECT_TRUE(mixer_.is_playing(v));
    // The position ran from 0 again on every lap.
    const int64_t passed = static_cast<int64_t>(frames) * c.rate;
    const double at = static_cast<double>(passed / 48000 % n) + (passed % 48000) / 48000.0;
    EXPECT_NEAR(mixer_.position(v), at / c.rate, 1e-9);
    EXPECT_LT(mixer_.position(v), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Sounds, LoopTest,
                         ::testing::Values(LoopCase{"InTheHead", 0.25, 48000},
                                           LoopCase{"Streamed", 1.0, 48000},
                                           LoopCase{"Streamed44k", 0.7, 44100},
                                           LoopCase{"ShorterThanABlock", 0.002, 48000},
                                           LoopCase{"StreamedOggOnStbVorbis", 0.7, 44100, kOgg,
                                                    plat::make_stb_vorbis_decoder}),
                         [](const auto& info) { return std::string(info.param.name); });

struct JumpCase {
    const char* name;
    int format;
    int rate;
    plat::DecoderFactory make_decoder = plat::make_sndfile_decoder;
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

class JumpTest : public MixerTest, public ::testing::WithParamInterface<JumpCase> {
protected:
    JumpTest() : MixerTest(GetParam().make_decoder) {}
};

// After set_position, position() reads the point at once and the next mixed
// frames are the source's from that frame on (faded in).
TEST_P(JumpTest, SetPositionIsSampleAccurate) {
    const JumpCase c = GetParam();
    const std::string path = dir_.file(std::string("song_") + c.name);
    write_sound(path, c.format, c.rate, 2, 2 * c.rate, offset_tone(440, c.rate));
    const std::vector<float> src = decoded(path);
    const AudioHandle song = mixer_.load_sound("song", path);

    for (const double target : {0.1, 0.75, 1.9, 0.3}) {
        SCOPED_TRACE(target);
        const int64_t frame = std::llround(target * c.rate);
        const AudioHandle v = mixer_.start(song, 0, false);
        mixer_.set_position(v, target);
        EXPECT_DOUBLE_EQ(mixer_.position(v), static_cast<double>(frame) / c.rate);
        const std::vector<float> out = run(mixer_, kFrame);
        if (c.rate == 48000) {
            expect_plays(out, src, frame, 0);
        } else {
            EXPECT_FLOAT_EQ(out[0], src[2 * frame] * fade_in(0));
            EXPECT_FLOAT_EQ(out[1], src[2 * frame + 1] * fade_in(0));
        }
        // And again while it plays: the old sound fades out under the ramp.
        mixer_.set_position(v, target / 2);
        const int64_t half = std::llround(target / 2 * c.rate);
        EXPECT_DOUBLE_EQ(mixer_.position(v), static_cast<double>(half) / c.rate);
        const std::vector<float> again = run(mixer_, kFrame);
        if (c.rate == 48000) expect_plays(again, src, half, kRamp);
        // And forward again from there.
        mixer_.set_position(v, target);
        const std::vector<float> forward = run(mixer_, kFrame);
        if (c.rate == 48000) expect_plays(forward, src, frame, kRamp);
        mixer_.stop(v);
        run(mixer_, kFrame);  // let its fade-out pass
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, JumpTest,
    ::testing::Values(JumpCase{"wav", kWavFloat, 48000}, JumpCase{"flac", kFlac, 48000},
                      JumpCase{"ogg", kOgg, 48000}, JumpCase{"mp3", kMp3, 48000},
                      JumpCase{"wav44k", kWavFloat, 44100},
                      JumpCase{"ogg_stb_vorbis", kOgg, 48000, plat::make_stb_vorbis_decoder}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoudCase {
    const char* name;
    struct Part {
        float left, right;  // the whole sound's value on each channel
        int rate = 48000;
    };
    std::vector<Part> voices;  // started together
};

void PrintTo(const LoudCase& c, std::ostream* os) {
    *os << c.name;
}

class LoudTest : public MixerTest, public ::testing::WithParamInterface<LoudCase> {};

// What the voices sum to is clamped to [-1, 1] (not each voice on its own),
// through the fade-in and after it, whether one voice sounds or several.
TEST_P(LoudTest, TheSumIsClampedToOne) {
    const LoudCase c = GetParam();
    float left = 0, right = 0;
    for (size_t i = 0; i < c.voices.size(); ++i) {
        const LoudCase::Part part = c.voices[i];
        const std::string path = dir_.file("voice_" + std::to_string(i) + ".wav");
        write_sound(path, kWavFloat, part.rate, 2, part.rate,
                    [part](int64_t, int channel) { return channel == 0 ? part.left : part.right; });
        mixer_.start(mixer_.load_sound("voice_" + std::to_string(i), path), 0, false);
        left += part.left;
        right += part.right;
    }
    const std::vector<float> out = run(mixer_, 24000);
    int mismatches = 0;
    for (int k = 0; k < 24000 && mismatches < 5; ++k) {
        const float want[2] = {std::clamp(fade_in(k) * left, -1.0f, 1.0f),
                               std::clamp(fade_in(k) * right, -1.0f, 1.0f)};
        for (int ch = 0; ch < 2; ++ch) {
            if (std::fabs(out[2 * k + ch] - want[ch]) > 1e-6f) {
                ADD_FAILURE() << "frame " << k << " channel " << ch << ": got " << out[2 * k + ch]
                              << ", want " << want[ch];
                ++mismatches;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sums, LoudTest,
    ::testing::Values(LoudCase{"AloneWithinOne", {{0.25f, -0.75f}}},
                      LoudCase{"AloneAtOne", {{1.0f, -1.0f}}},
                      LoudCase{"AloneOverOne", {{1.5f, -3.0f}}},
                      LoudCase{"Alone44kOverOne", {{1.5f, -3.0f, 44100}}},
                      LoudCase{"TwoOverOne", {{0.7f, -0.7f}, {0.7f, -0.4f}}},
                      LoudCase{"LoudAndQuietWithinOne", {{1.2f, -1.2f}, {-0.5f, 0.5f}}},
                      LoudCase{"ThreeWithin44k",
                               {{0.3f, 0.3f}, {0.3f, 0.3f, 44100}, {-0.9f, 0.3f}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoudSampleCase {
    const char* name;
    int mix = 0;      // the stretch of the mix its sample falls in
    int offset = 0;   // which float of that stretch it is (left, right, left, ...)
    float value = 0;  // the one sample not 0.5
    float want = 0;   // what the mix gives for it
};

void PrintTo(const LoudSampleCase& c, std::ostream* os) {
    *os << c.name;
}

class LoudSampleTest : public MixerTest, public ::testing::WithParamInterface<LoudSampleCase> {};

// One sample outside [-1, 1] (or not a number) in a voice sounding alone is
// clamped (or silenced) wherever it lies in a mix, in the head or streamed,
// and every other sample is mixed out exactly as it is.
TEST_P(LoudSampleTest, IsClampedWhereverItLies) {
    constexpr int kMix = 797;  // an odd stretch, so that a mix ends in a part of a vector
    const LoudSampleCase c = GetParam();
    const int64_t frame = static_cast<int64_t>(c.mix) * kMix + c.offset / 2;
    const int channel = c.offset % 2;
    const std::string path = dir_.file("loud.wav");
    write_sound(path, kWavFloat, 48000, 2, 48000,
                [&](int64_t f, int ch) { return f == frame && ch == channel ? c.value : 0.5f; });
    mixer_.start(mixer_.load_sound("loud", path), 0, false);
    std::vector<float> out(2 * kMix * (c.mix + 1));
    for (int done = 0; done < c.mix + 1; ++done) {
        mixer_.pump();
        mixer_.mix(out.data() + 2 * kMix * done, kMix);
    }
    int mismatches = 0;
    for (size_t i = 2 * kRamp; i < out.size() && mismatches < 5; ++i) {
        const bool loud = i == static_cast<size_t>(2 * frame + channel);
        const float want = loud ? c.want : 0.5f;
        if (out[i] != want) {
            ADD_FAILURE() << "float " << i << (loud ? " (the loud one)" : "") << ": got " << out[i]
                          << ", want " << want;
            ++mismatches;
        }
    }
}

// Over 1 by the least step, first and last of a vector's lanes, in each of
// the lanes a test may take together, and in the part past the last whole
// vector; in the head (the first 0.15 s) and past it.
INSTANTIATE_TEST_SUITE_P(
    Samples, LoudSampleTest,
    ::testing::Values(
        LoudSampleCase{"HeadFirstLane", 1, 0, 1.5f, 1.0f},
        LoudSampleCase{"HeadSecondVector", 2, 11, -1.5f, -1.0f},
        LoudSampleCase{"HeadThirdVector", 3, 23, std::nextafter(1.0f, 2.0f), 1.0f},
        LoudSampleCase{"HeadFourthVectorLastLane", 4, 31, -std::nextafter(1.0f, 2.0f), -1.0f},
        LoudSampleCase{"HeadPastTheVectors", 5, 1570, 2.0f, 1.0f},
        LoudSampleCase{"HeadLastFloat", 6, 1593, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        LoudSampleCase{"StreamedSecondVector", 12, 40, std::numeric_limits<float>::infinity(),
                       0.0f},
        LoudSampleCase{"StreamedFourthVector", 13, 1024 + 30, -7.0f, -1.0f},
        LoudSampleCase{"StreamedLastFloat", 14, 1593, 1.25f, 1.0f},
        LoudSampleCase{"AtOneStaysOne", 15, 100, 1.0f, 1.0f},
        LoudSampleCase{"AtMinusOneStaysMinusOne", 16, 1581, -1.0f, -1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A voice that ends within a block sounds up to its last sample and is
// silent from there on: at the output rate exactly, interpolated within one.
TEST_F(MixerTest, AVoiceEndingWithinABlockIsSilentAfterItsLastSample) {
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        const std::string path = dir_.file("short_" + std::to_string(rate) + ".wav");
        write_sound(path, kWavFloat, rate, 2, 1000, [](int64_t, int) { return 0.5f; });
        const AudioHandle v = mixer_.start(mixer_.load_sound("short", path), 0, false);
        const std::vector<float> out = run(mixer_, 4000);
        EXPECT_FALSE(mixer_.is_playing(v));
        const int end = static_cast<int>(1000 * 48000 / rate);
        EXPECT_FLOAT_EQ(out[2 * (end - 2)], 0.5f);
        EXPECT_TRUE(silent_from(out, end + 1));
    }
}

TEST_F(MixerTest, SoundWhoseVoiceEndedReadsItsLength) {
    // An odd number of frames at 44.1 kHz: the length has a fraction.
    const std::string path = dir_.file("odd.wav");
    write_sound(path, kWavFloat, 44100, 2, 22051, ramp);
    const AudioHandle song = mixer_.load_sound("odd", path);
    EXPECT_DOUBLE_EQ(mixer_.length(song), 22051 / 44100.0);
    const AudioHandle v = mixer_.start(song, 0, false);
    int frames = 0;
    while (mixer_.is_playing(v) && frames < 48000)
        frames += static_cast<int>(run(mixer_, 100).size() / 2);
    EXPECT_FALSE(mixer_.is_playing(song));
    EXPECT_DOUBLE_EQ(mixer_.position(v), mixer_.length(song));
    EXPECT_DOUBLE_EQ(mixer_.position(song), mixer_.length(song));
    EXPECT_DOUBLE_EQ(mixer_.length(v), mixer_.length(song));
    // A point set on the sound afterwards is what it reads then.
    mixer_.set_position(song, 0.25);
    EXPECT_DOUBLE_EQ(mixer_.position(song), 0.25);
    EXPECT_DOUBLE_EQ(mixer_.position(v), mixer_.length(song));
}

TEST_F(MixerTest, SoundStoppedRightAfterSetPositionZeroReadsZero) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle v = mixer_.start(song, 0, true);
    run(mixer_, 20000);
    mixer_.set_position(song, 0);
    mixer_.stop(song);
    EXPECT_DOUBLE_EQ(mixer_.position(song), 0);
    EXPECT_DOUBLE_EQ(mixer_.position(v), 0);
}

TEST_F(MixerTest, SetPositionOnASoundSetsWhereItsNextVoiceStarts) {
    const AudioHandle song = load_ramp("song", 1.0);
    mixer_.set_position(song, 0.6);
    EXPECT_DOUBLE_EQ(mixer_.position(song), 0.6);
    const AudioHandle first = mixer_.start(song, 0, false);
    EXPECT_DOUBLE_EQ(mixer_.position(first), 0.6);
    expect_plays(run(mixer_, kFrame), source("song"), 28800, 0);
    EXPECT_DOUBLE_EQ(mixer_.position(song), 0.6 + kFrame / 48000.0);

    // It moves the voices there too, and the next start begins there, once.
    mixer_.set_position(song, 0.2);
    EXPECT_DOUBLE_EQ(mixer_.position(first), 0.2);
    mixer_.stop(song);
    const AudioHandle second = mixer_.start(song, 0, false);
    EXPECT_DOUBLE_EQ(mixer_.position(second), 0.2);
    mixer_.stop(second);
    const AudioHandle third = mixer_.start(song, 0, false);
    EXPECT_DOUBLE_EQ(mixer_.position(third), 0);
}

TEST_F(MixerTest, A44kSoundKeepsItsDurationAndPitch) {
    const std::string path = dir_.file("tone44k.ogg");
    write_sound(path, kOgg, 44100, 1, 44100, offset_tone(441, 44100));
    const AudioHandle tone = mixer_.load_sound("tone", path);
    EXPECT_DOUBLE_EQ(mixer_.length(tone), 1.0);
    const AudioHandle v = mixer_.start(tone, 0, false);
    const std::vector<float> out = run(mixer_, 60000);
    EXPECT_FALSE(mixer_.is_playing(v));
    int last = 0, rises = 0;
    for (int j = 0; j < 60000; ++j) {
        if (out[2 * j] != 0.0f) last = j;
        if (j > 0 && out[2 * j - 2] < 0.3f && out[2 * j] >= 0.3f) ++rises;
        ASSERT_EQ(out[2 * j], out[2 * j + 1]) << "mono plays on both sides";
    }
    EXPECT_NEAR(last + 1, 48000, 2);
    EXPECT_NEAR(rises, 441, 1);
}

struct BadFileCase {
    const char* name;
    std::function<void(const std::string&)> make;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadFileTest : public MixerTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, HasNoLengthAndItsVoiceEndsAtOnce) {
    const std::string path = dir_.file(std::string("bad_") + GetParam().name);
    GetParam().make(path);
    testlog::start();
    const AudioHandle sound = mixer_.load_sound("bad", path);
    const std::string err = testlog::finish();
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_TRUE(sound.is_sound());
    EXPECT_EQ(mixer_.find_sound("bad"), sound);
    EXPECT_EQ(mixer_.length(sound), 0);
    const AudioHandle v = mixer_.start(sound, 0, true);
    ASSERT_TRUE(v.is_voice());
    EXPECT_FALSE(mixer_.is_playing(v));
    EXPECT_FALSE(mixer_.is_playing(sound));
    EXPECT_EQ(mixer_.position(v), 0);
    EXPECT_TRUE(mixer_.voices().empty());
    EXPECT_TRUE(silent_from(run(mixer_, kFrame), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(BadFileCase{"missing", [](const std::string&) {}},
                      BadFileCase{"garbage",
                                  [](const std::string& p) {
                                      std::ofstream(p) << "this is not a sound file at all\n";
                                  }},
                      BadFileCase{"zero_bytes", [](const std::string& p) { std::ofstream{p}; }},
                      BadFileCase{
                          "no_frames",
                          [](const std::string& p) { write_sound(p, kWav16, 48000, 2, 0, ramp); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    int format;
    int rate;
    int channels;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTest : public MixerTest, public ::testing::WithParamInterface<FormatCase> {};

// Every format plays for its length; mono is doubled, more channels folded.
TEST_P(FormatTest, PlaysForItsLength) {
    const FormatCase c = GetParam();
    const std::string path = dir_.file(std::string("sound_") + c.name);
    const Signal signal = [](int64_t f, int ch) {
        return static_cast<float>(0.2 + 0.1 * ch * ch + 0.05 * std::sin(f * 0.05));
    };
    write_sound(path, c.format, c.rate, c.channels, c.rate / 2, signal);
    const AudioHandle sound = mixer_.load_sound("sound", path);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    EXPECT_DOUBLE_EQ(mixer_.length(sound), static_cast<double>(info.frames) / c.rate);
    EXPECT_NEAR(mixer_.length(sound), 0.5, 0.06);
    const AudioHandle v = mixer_.start(sound, 0, false);
    const std::vector<float> out = run(mixer_, 30000);
    EXPECT_FALSE(mixer_.is_playing(v));
    int sounding = 0;
    for (int j = 0; j < 30000; ++j) sounding += out[2 * j] != 0.0f;
    EXPECT_NEAR(sounding, info.frames * 48000.0 / c.rate, 2);
    // A frame well inside: left and right as the channels fold (channels
    // 0 and 2 to the left, channel 1 to the right).
    const float left = out[2 * 10000], right = out[2 * 10000 + 1];
    const float left_base = c.channels == 3 ? 0.4f : 0.2f;
    const float right_base = c.channels == 1 ? 0.2f : 0.3f;
    EXPECT_NEAR(right - left, right_base - left_base, 0.02);
    EXPECT_LT(std::fabs(left - left_base), 0.07f);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(FormatCase{"wav_mono", kWav16, 44100, 1},
                                           FormatCase{"wav_three", kWavFloat, 48000, 3},
                                           FormatCase{"flac", kFlac, 48000, 2},
                                           FormatCase{"ogg", kOgg, 44100, 2},
                                           FormatCase{"mp3", kMp3, 44100, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerTest, SuspendedMixerHoldsEveryVoice) {
    const AudioHandle song = load_ramp("song", 1.0);
    const AudioHandle v = mixer_.start(song, 0, false);
    run(mixer_, 4000);
    mixer_.set_suspended(true);
    EXPECT_TRUE(silent_from(run(mixer_, 8000), 0));
    EXPECT_DOUBLE_EQ(mixer_.position(v), 4000 / 48000.0);
    EXPECT_TRUE(mixer_.is_playing(v));
    mixer_.set_suspended(false);
    expect_plays(run(mixer_, 4000), source("song"), 4000, 0);
}

// An output may stop its device while nothing sounds: at every step, a mix
// right after sounding() answers false is silence, and one after true is not.
TEST_F(MixerTest, SoundingTellsWhetherTheNextMixIsSilence) {
    const AudioHandle song = load_ramp("song", 1.0);
    AudioHandle v;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool sounding;
    };
    const std::vector<Step> steps = {
        {"no voice", [] {}, false},
        {"a voice starts", [&] { v = mixer_.start(song, 0, false); }, true},
        {"it plays on", [] {}, true},
        {"it is paused: its fade-out is due", [&] { mixer_.pause(v); }, true},
        {"the fade has been played", [] {}, false},
        {"it resumes", [&] { mixer_.resume(v); }, true},
        {"it is stopped: its fade-out is due", [&] { mixer_.stop(v); }, true},
        {"the fade has been played", [] {}, false},
        {"another starts while suspended",
         [&] {
             mixer_.set_suspended(true);
             v = mixer_.start(song, 0, false);
         },
         false},
        {"the mixer lets it go on", [&] { mixer_.set_suspended(false); }, true},
        {"it jumps to its end", [&] { mixer_.set_position(v, 1.0); }, true},
        {"it has ended", [] {}, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(mixer_.sounding(), step.sounding) << step.what;
        EXPECT_EQ(!silent_from(run(mixer_, 4 * kRamp), 0), step.sounding) << step.what;
    }
}

TEST_F(MixerTest, VoicesListsTheLiveOnesOldestFirst) {
    const AudioHandle a = load_ramp("a", 0.3);
    const AudioHandle b = load_ramp("b", 0.6);
    const AudioHandle first = mixer_.start(b, 1, false);
    mixer_.start(a, 2, false);
    const AudioHandle third = mixer_.start(b, 3, true);
    mixer_.pause(third);
    mixer_.stop(first);
    run(mixer_, 4800);
    const auto list = mixer_.voices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].sound_name, "a");
    EXPECT_EQ(list[0].priority, 2);
    EXPECT_DOUBLE_EQ(list[0].position, 0.1);
    EXPECT_NEAR(list[0].length, 0.3, 1e-9);
    EXPECT_FALSE(list[0].paused);
    EXPECT_EQ(list[1].sound_name, "b");
    EXPECT_TRUE(list[1].paused);
    EXPECT_TRUE(list[1].looping);
    EXPECT_EQ(list[1].priority, 3);
    EXPECT_EQ(mixer_.find_sound("b"), b);
    EXPECT_FALSE(mixer_.find_sound("c").is_sound());
}

// Only the heads and the rings are held: a sound ten times longer costs
// no more, and neither is near what a decoded song would take.
TEST_F(MixerTest, BufferedBytesDoNotGrowWithLength) {
    const std::string short_path = dir_.file("short.wav"), long_path = dir_.file("long.wav");
    write_sound(short_path, kWav16, 48000, 2, 2 * 48000, ramp);
    write_sound(long_path, kWav16, 48000, 2, 20 * 48000, ramp);
    const size_t none = mixer_.buffer_bytes();
    const AudioHandle short_sound = mixer_.load_sound("short", short_path);
    const size_t one_head = mixer_.buffer_bytes() - none;
    const AudioHandle long_sound = mixer_.load_sound("long", long_path);
    EXPECT_EQ(mixer_.buffer_bytes() - none, 2 * one_head);
    const size_t heads = mixer_.buffer_bytes();

    mixer_.start(short_sound, 0, false);
    run(mixer_, 48000);
    const size_t short_voice = mixer_.buffer_bytes() - heads;
    mixer_.stop_all();
    mixer_.pump();
    EXPECT_EQ(mixer_.buffer_bytes(), heads) << "an ended voice's ring is let go";
    mixer_.start(long_sound, 0, false);
    run(mixer_, 5 * 48000);
    EXPECT_EQ(mixer_.buffer_bytes() - heads, short_voice);
    const size_t decoded_long = 20 * 48000 * 2 * sizeof(float);
    EXPECT_LT(mixer_.buffer_bytes(), decoded_long / 8);
}

// The worker keeps the voice fed while the frame loop sleeps: the device
// thread's output has no silence at all.
// A sound whose file comes later: registered before the file is there with
// the length announced for it, its voice waits where it was put and plays
// from there once the file has arrived.
TEST_F(MixerTest, ASoundThatArrivesLaterStartsItsWaitingVoiceWhereItWaits) {
    const std::string path = dir_.file("later.wav");
    mixer_.set_sounds_arrive_later([&](const std::string& p) {
        return p == path ? plat::SoundInfo{24000, 48000, 2} : plat::SoundInfo{};
    });
    const AudioHandle song = mixer_.load_sound("later", path);  // no file yet, no complaint
    const AudioHandle unknown = mixer_.load_sound("unknown", dir_.file("unknown.wav"));
    EXPECT_DOUBLE_EQ(mixer_.length(song), 0.5);
    EXPECT_DOUBLE_EQ(mixer_.length(unknown), 0);
    EXPECT_TRUE(mixer_.take_wanted().empty());
    const AudioHandle v = mixer_.start(song, 0, false);
    const AudioHandle paused = mixer_.start(song, 0, false);  // wanted once, however many wait
    mixer_.pause(paused);
    EXPECT_TRUE(mixer_.is_playing(v));
    EXPECT_FALSE(mixer_.is_paused(v));
    const std::vector<Mixer::Wanted> wanted{{song, path}};
    EXPECT_EQ(mixer_.take_wanted(), wanted);
    EXPECT_TRUE(mixer_.take_wanted().empty());
    EXPECT_TRUE(silent_from(run(mixer_, 4000), 0));
    EXPECT_DOUBLE_EQ(mixer_.position(v), 0);  // it waits, however long
    mixer_.set_position(v, 0.125);            // a jump while it waits
    EXPECT_DOUBLE_EQ(mixer_.position(v), 0.125);

    write_sound(path, kWavFloat, 48000, 2, 24000, ramp);
    EXPECT_TRUE(mixer_.sound_arrived(song));
    EXPECT_FALSE(mixer_.sound_arrived(song));  // it has arrived already
    EXPECT_DOUBLE_EQ(mixer_.length(song), 0.5);
    EXPECT_TRUE(mixer_.is_paused(paused));
    expect_plays(run(mixer_, 4000), decode_all(path), 6000, 0);
    EXPECT_DOUBLE_EQ(mixer_.position(v), 10000 / 48000.0);
    EXPECT_DOUBLE_EQ(mixer_.position(paused), 0);
    mixer_.start(song, 0, false);
    EXPECT_TRUE(mixer_.take_wanted().empty());  // there now: nothing more to fetch
}

// A sound that has come may give its file back once no voice plays it: it
// keeps its length, is wanted again by its next voice, and plays once more
// when the file comes back.
TEST_F(MixerTest, ASoundThatLeftIsWantedAgainAndPlaysWhenItComesBack) {
    const std::string path = dir_.file("again.wav");
    write_sound(path, kWavFloat, 48000, 2, 24000, ramp);
    mixer_.set_sounds_arrive_later([](const std::string&) {
        return plat::SoundInfo{24000, 48000, 2};
    });
    const AudioHandle song = mixer_.load_sound("again", path);
    EXPECT_FALSE(mixer_.evict(song));  // not come yet
    const AudioHandle v = mixer_.start(song, 0, false);
    mixer_.take_wanted();
    ASSERT_TRUE(mixer_.sound_arrived(song));
    run(mixer_, 800);
    EXPECT_FALSE(mixer_.evict(song));  // a voice plays it
    mixer_.stop(v);
    run(mixer_, 800);  // its fade out
    ASSERT_TRUE(mixer_.evict(song));
    EXPECT_DOUBLE_EQ(mixer_.length(song), 0.5);
    EXPECT_EQ(mixer_.buffer_bytes(), 0u);  // its head is given back too
    const AudioHandle w = mixer_.start(song, 0, false);
    const std::vector<Mixer::Wanted> wanted{{song, path}};
    EXPECT_EQ(mixer_.take_wanted(), wanted);
    EXPECT_TRUE(silent_from(run(mixer_, 800), 0));
    ASSERT_TRUE(mixer_.sound_arrived(song));
    expect_plays(run(mixer_, 4000), decode_all(path), 0, 0);
    EXPECT_DOUBLE_EQ(mixer_.position(w), 4000 / 48000.0);
}

TEST_F(MixerTest, ASoundThatArrivesBrokenEndsItsWaitingVoice) {
    const std::string path = dir_.file("broken.ogg");
    mixer_.set_sounds_arrive_later([](const std::string&) {
        return plat::SoundInfo{48000, 48000, 2};
    });
    const AudioHandle song = mixer_.load_sound("broken", path);
    const AudioHandle v = mixer_.start(song, 0, false);
    std::ofstream(path) << "not a sound";
    EXPECT_FALSE(mixer_.sound_arrived(song));
    EXPECT_FALSE(mixer_.is_playing(v));
    EXPECT_DOUBLE_EQ(mixer_.length(song), 0);
    EXPECT_FALSE(mixer_.is_playing(mixer_.start(song, 0, false)));  // ends at once, as before
    EXPECT_TRUE(silent_from(run(mixer_, 1600), 0));
}

// A sound whose file is still coming (a page streams it), read by
// stb_vorbis as the web build reads it: its voice plays what has come, waits
// silently where that ends, its position held, and goes on from there, faded
// in, once more has come.
class ComingSoundTest : public MixerTest {
protected:
    ComingSoundTest() : MixerTest(plat::make_stb_vorbis_decoder) {}

    // A 10 s tone as Ogg Vorbis (pages of about 0.6 s), announced at its
    // length; none of it has come.
    void SetUp() override {
        const std::string whole = dir_.file("whole.ogg");
        write_sound(whole, kOgg, 48000, 2, 10 * 48000, offset_tone(440, 48000));
        source_ = decoded(whole);
        std::ifstream in(whole, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        path_ = dir_.file("coming.ogg");
        mixer_.set_sounds_arrive_later([](const std::string&) {
            return plat::SoundInfo{10 * 48000, 48000, 2};
        });
        song_ = mixer_.load_sound("coming", path_);
    }
    // The file holds its first fraction of the whole file's bytes.
    void come(double fraction) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(bytes_.data(), std::streamsize(std::llround(fraction * double(bytes_.size()))));
    }

    std::vector<float> source_;
    std::vector<char> bytes_;
    std::string path_;
    AudioHandle song_;
};

TEST_F(ComingSoundTest, AVoicePlaysWhatHasComeWaitsAtItsEndAndGoesOn) {
    const AudioHandle v = mixer_.start(song_, 0, false);
    come(0.002);  // not even its headers
    EXPECT_FALSE(mixer_.sound_arriving(song_));
    EXPECT_TRUE(mixer_.waiting());
    come(0.4);
    ASSERT_TRUE(mixer_.sound_arriving(song_));
    EXPECT_DOUBLE_EQ(mixer_.length(song_), 10.0);  // the length announced, at once
    std::vector<float> out = run(mixer_, 6 * 48000);
    const double stall = mixer_.position(v);
    EXPECT_GT(stall, 1.5);  // what 40 % of the file holds (its headers take their share)
    EXPECT_LT(stall, 4.5);
    EXPECT_TRUE(mixer_.waiting());
    EXPECT_TRUE(mixer_.is_playing(v));
    const int at = int(std::llround(stall * 48000));
    expect_plays(std::vector<float>(out.begin(), out.begin() + 2 * at), source_, 0, 0);
    EXPECT_TRUE(silent_from(out, at + 2 * kBlock));  // silent while it waits, no wrong sound
    EXPECT_DOUBLE_EQ(mixer_.position(v), stall);
    run(mixer_, 4000);
    EXPECT_DOUBLE_EQ(mixer_.position(v), stall) << "its position does not run ahead of the sound";
    EXPECT_FALSE(mixer_.take_wanted().empty());

    come(0.7);  // more, still not all: it goes on
    ASSERT_TRUE(mixer_.sound_arriving(song_));
    out = run(mixer_, 4000);
    expect_plays(out, source_, at, 0);
    EXPECT_FALSE(mixer_.waiting());
    come(1.0);
    ASSERT_TRUE(mixer_.sound_arrived(song_));
    EXPECT_FALSE(mixer_.sound_arriving(song_));  // whole now
    out = run(mixer_, 10 * 48000);
    EXPECT_FALSE(mixer_.is_playing(v));  // played to its end
    EXPECT_FALSE(mixer_.waiting());
}

// The rest of the file comes, all of it, while the voice still plays what
// had come: its decoder, opened on the part, ends there; the voice plays on
// through that point to the song's end, sample for sample.
TEST_F(ComingSoundTest, AFileThatComesWholeWhileItsVoicePlaysIsHeardToItsEnd) {
    come(0.3);
    ASSERT_TRUE(mixer_.sound_arriving(song_));
    const AudioHandle v = mixer_.start(song_, 0, false);
    std::vector<float> out = run(mixer_, 4000);  // well short of what has come
    come(1.0);
    ASSERT_TRUE(mixer_.sound_arrived(song_));
    const std::vector<float> rest = run(mixer_, 10 * 48000 - 4000);
    out.insert(out.end(), rest.begin(), rest.end());
    expect_plays(out, source_, 0, 0);
    EXPECT_FALSE(mixer_.waiting());
    run(mixer_, 4000);
    EXPECT_FALSE(mixer_.is_playing(v));  // played to its end
}

TEST_F(ComingSoundTest, AJumpPastWhatHasComeWaitsThereAndPlaysFromThere) {
    come(0.3);
    ASSERT_TRUE(mixer_.sound_arriving(song_));
    const AudioHandle v = mixer_.start(song_, 0, false);
    run(mixer_, 4000);
    mixer_.set_position(v, 8.5);
    EXPECT_TRUE(silent_from(run(mixer_, 8000), 2 * kBlock));
    EXPECT_TRUE(mixer_.waiting());
    EXPECT_DOUBLE_EQ(mixer_.position(v), 8.5);
    mixer_.pause(v);
    EXPECT_FALSE(mixer_.waiting()) << "a paused voice waits for nothing";
    mixer_.resume(v);
    come(1.0);
    ASSERT_TRUE(mixer_.sound_arrived(song_));
    expect_plays(run(mixer_, 4000), source_, 8 * 48000 + 24000, 0);
    EXPECT_DOUBLE_EQ(mixer_.position(v), 8.5 + 4000 / 48000.0);
}

TEST(ThreadedMixerTest, NoGapWhileTheFrameLoopStalls) {
    TempDir dir;
    const std::string path = dir.file("tone.ogg");
    write_sound(path, kOgg, 44100, 2, 3 * 44100, offset_tone(440, 44100));
    Mixer mixer(true, plat::make_sndfile_decoder);
    const AudioHandle tone = mixer.load_sound("tone", path);
    const AudioHandle v = mixer.start(tone, 0, true);

    constexpr int kChunk = 480;  // 10 ms
    std::vector<float> out;
    std::thread device([&] {
        std::vector<float> chunk(2 * kChunk);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 150; ++i) {
            mixer.mix(chunk.data(), kChunk);
            out.insert(out.end(), chunk.begin(), chunk.end());
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    for (int frame = 0; frame < 4; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // a stalled frame
        EXPECT_TRUE(mixer.is_playing(v));
    }
    device.join();
    int quiet = 0;
    for (size_t i = 2 * kRamp; i < out.size(); ++i) quiet += std::fabs(out[i]) < 0.05f;
    EXPECT_EQ(quiet, 0);
    EXPECT_NEAR(mixer.position(v), 150 * kChunk / 48000.0, 0.01);
}

// Waits up to two seconds for the worker to have woken more than `rounds`
// times; the rounds seen.
uint64_t rounds_after(const Mixer& mixer, uint64_t rounds) {
    for (int i = 0; i < 2000 && mixer.worker_rounds() <= rounds; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mixer.worker_rounds();
}

// The worker sleeps until a voice needs decoding: not at all without
// voices, nor while a voice is paused or its ring full; once each time a
// voice starts or its ring runs down to half.
TEST(ThreadedMixerTest, TheWorkerWakesOnlyWhenAVoiceNeedsDecoding) {
    TempDir dir;
    const std::string path = dir.file("tone.wav");
    write_sound(path, kWavFloat, 48000, 2, 10 * 48000, offset_tone(440, 48000));
    Mixer mixer(true, plat::make_sndfile_decoder);
    const AudioHandle tone = mixer.load_sound("tone", path);
    const uint64_t idle = rounds_after(mixer, 0);
    EXPECT_EQ(idle, 1u) << "one round as it starts";
    std::vector<float> chunk(2 * 480);
    for (int i = 0; i < 100; ++i) mixer.mix(chunk.data(), 480);  // nothing to mix
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.worker_rounds(), idle) << "no voice, no wake-up";

    const AudioHandle v = mixer.start(tone, 0, false);
    const uint64_t started = rounds_after(mixer, idle);
    EXPECT_GT(started, idle) << "a new voice is decoded";
    mixer.pump();  // waits for the worker's round: the ring is full
    // Mixing a tenth of a second keeps the one-second ring over half full.
    for (int i = 0; i < 10; ++i) mixer.mix(chunk.data(), 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.worker_rounds(), started) << "a ring over half full needs nothing";
    // Past half the ring the worker refills it, each time it runs down.
    for (int i = 0; i < 60; ++i) mixer.mix(chunk.data(), 480);
    EXPECT_GT(rounds_after(mixer, started), started);
    mixer.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a wake-up still asked for
    const uint64_t refilled = mixer.worker_rounds();
    EXPECT_LT(refilled, started + 4) << "a refill or two, not one a mix";
    mixer.pause(v);
    for (int i = 0; i < 200; ++i) mixer.mix(chunk.data(), 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.worker_rounds(), refilled) << "a paused voice needs nothing";
    mixer.stop(v);
    EXPECT_GT(rounds_after(mixer, refilled), refilled) << "an ended voice's file is closed";
}

}  // namespace
