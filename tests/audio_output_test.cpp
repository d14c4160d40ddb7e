// The SDL audio output on SDL's dummy driver, or on none at all, and the WAV
// writer of the headless driver's recordings.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log_capture.h"
#include "platform/audio/mixer.h"
#include "platform/audio/null_audio_output.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sndfile/sndfile_decoder.h"
#include "platform/sndfile/wav_writer.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::AudioHandle;
using plat::Mixer;
using plat::SdlAudioOutput;

// A scratch folder for the test's sound files.
struct TempDir : testing_support::TempDir {
    TempDir() : testing_support::TempDir("audio_output_test") {}
};

// Writes seconds of a steady stereo value at 48 kHz: short enough to sit
// whole in the mixer's head, so no pump is needed.
std::string write_short_sound(const TempDir& dir, double seconds) {
    const std::string path = dir.file("short.wav");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    const std::vector<float> frames(static_cast<size_t>(2 * seconds * 48000), 0.25f);
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
    sf_close(f);
    return path;
}

TEST(WavWriterTest, Writes48kHz16BitStereoClipped) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    std::vector<float> frames;
    for (int i = 0; i < 1000; ++i) {
        frames.push_back(static_cast<float>(i) / 1000.0f);
        frames.push_back(-0.5f);
    }
    frames[2 * 999] = 1.5f;  // past full scale
    {
        plat::WavWriter writer(path);
        ASSERT_TRUE(writer.ok());
        EXPECT_TRUE(writer.write(frames.data(), 600));
        EXPECT_TRUE(writer.write(frames.data() + 2 * 600, 400));
        std::string why;
        ASSERT_TRUE(writer.finish(why)) << why;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(info.frames, 1000);
    std::vector<float> back(2000);
    sf_readf_float(f, back.data(), 1000);
    sf_close(f);
    for (int i = 0; i < 999; ++i) {
        EXPECT_NEAR(back[2 * i], frames[2 * i], 1.0 / 32768) << i;
        EXPECT_NEAR(back[2 * i + 1], -0.5, 1.0 / 32768) << i;
    }
    EXPECT_GT(back[2 * 999], 0.99f) << "clipped, not wrapped round";
}

TEST(WavWriterTest, UnwritablePathSaysWhy) {
    plat::WavWriter writer("/nonexistent-folder/out.wav");
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.why(), "No such file or directory");
    const float frame[2] = {0, 0};
    EXPECT_FALSE(writer.write(frame, 1));  // does nothing
}

// A recording never finished (the run stopped short) leaves no file, not
// even part of one; the file it would have replaced stays.
TEST(WavWriterTest, UnfinishedLeavesTheFolderAsItWas) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    const float frame[2] = {0, 0};
    {
        plat::WavWriter writer(path);
        ASSERT_TRUE(writer.ok());
        EXPECT_TRUE(writer.write(frame, 1));
    }
    EXPECT_TRUE(fs::is_empty(fs::path(path).parent_path()));
    { std::ofstream(path) << "kept"; }
    {
        plat::WavWriter writer(path);
        EXPECT_TRUE(writer.write(frame, 1));
    }
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "kept");
}

// A mixer with a short sound, shorter than its head so that nothing needs
// the decoder, and SDL's dummy driver (a test may name another) until the end.
class SdlAudioOutputTest : public ::testing::Test {
protected:
    SdlAudioOutputTest() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    ~SdlAudioOutputTest() override { unsetenv("SDL_AUDIODRIVER"); }

    static constexpr double kLength = 0.12;  // seconds of the sound
    TempDir dir_;
    Mixer mixer_{false, plat::make_sndfile_decoder};
    const AudioHandle sound_ = mixer_.load_sound("short", write_short_sound(dir_, kLength));
};

// With no device the frame loop's ticks move the voices on in real time;
// a paused output moves nothing, and a long stall is not caught up whole.
TEST_F(SdlAudioOutputTest, WithoutADeviceTheVirtualClockPlays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testlog::start();
    SdlAudioOutput output(mixer_);
    const std::string err = testlog::finish();
    EXPECT_FALSE(output.has_device());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const AudioHandle v = mixer_.start(sound_, 0, true);
    output.tick(10.0);
    output.tick(10.1);
    EXPECT_NEAR(mixer_.position(v), 0.1, 1e-9);
    output.set_paused(true);
    output.tick(10.2);
    output.tick(11.0);
    EXPECT_NEAR(mixer_.position(v), 0.1, 1e-9);
    output.set_paused(false);
    output.tick(11.5);
    output.tick(11.55);
    EXPECT_NEAR(mixer_.position(v), std::fmod(0.15, kLength), 1e-9);
    output.tick(11.55 + 0.9);  // a stall: at most kMaxCatchUp is mixed
    EXPECT_NEAR(mixer_.position(v), std::fmod(0.15 + plat::NullAudioOutput::kMaxCatchUp, kLength),
                1e-9);
}

// A lost device falls back on the virtual clock, and a device is taken up
// again at the next retry.
TEST_F(SdlAudioOutputTest, LostDeviceFallsBackAndComesBack) {
    SdlAudioOutput output(mixer_);
    ASSERT_TRUE(output.has_device());
    output.on_device_removed(output.device_id() + 1);  // another device
    EXPECT_TRUE(output.has_device());

    testlog::start();
    output.on_device_removed(output.device_id());
    const std::string err = testlog::finish();
    EXPECT_FALSE(output.has_device());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const AudioHandle v = mixer_.start(sound_, 0, true);
    output.tick(5.0);
    output.tick(5.2);
    EXPECT_NEAR(mixer_.position(v), std::fmod(0.2, kLength), 1e-9);
    output.tick(5.0 + 0.9 * SdlAudioOutput::kRetrySeconds);
    EXPECT_FALSE(output.has_device());
    testlog::start();
    output.tick(5.0 + SdlAudioOutput::kRetrySeconds);
    testlog::finish();
    EXPECT_TRUE(output.has_device());
}

// While the app is away its device is closed (SDL's device thread would
// wake to play silence), and opened again when it comes back; the voice
// holds its place meanwhile.
TEST_F(SdlAudioOutputTest, APauseClosesTheDeviceAndAResumeOpensIt) {
    SdlAudioOutput output(mixer_);
    ASSERT_TRUE(output.has_device());
    const AudioHandle v = mixer_.start(sound_, 0, true);
    output.set_paused(true);
    EXPECT_FALSE(output.has_device());
    const double held = mixer_.position(v);
    output.tick(3.0);
    output.tick(3.5);
    EXPECT_EQ(mixer_.position(v), held) << "no virtual clock while away";
    output.set_paused(false);
    EXPECT_TRUE(output.has_device());
    EXPECT_TRUE(mixer_.is_playing(v));
}

// After a stretch of silence the device rests (SDL's device thread stops)
// and opens again as soon as a voice sounds, within the frame that started
// it; no voice moves while it rests, so each goes on from its exact sample.
TEST_F(SdlAudioOutputTest, TheDeviceRestsInASilenceAndWakesForASound) {
    SdlAudioOutput output(mixer_);
    ASSERT_TRUE(output.has_device());
    const double rest = SdlAudioOutput::kRestSeconds;
    output.tick(1.0);
    output.tick(1.0 + 0.9 * rest);
    EXPECT_FALSE(output.resting()) << "a short silence keeps the device";
    output.tick(1.0 + rest);
    EXPECT_TRUE(output.resting());
    EXPECT_EQ(output.device_id(), 0u);
    EXPECT_TRUE(output.has_device());

    // A voice started while it rests waits at its first sample for it.
    const AudioHandle v = mixer_.start(sound_, 0, true);
    EXPECT_EQ(mixer_.position(v), 0.0);
    output.after_frame();
    EXPECT_FALSE(output.resting());
    EXPECT_NE(output.device_id(), 0u);
    SDL_Delay(100);
    EXPECT_GT(mixer_.position(v), 0.0);

    // A playing voice keeps the device however long it plays.
    output.tick(10.0);
    output.tick(10.0 + 2 * rest);
    EXPECT_FALSE(output.resting());

    // A paused voice lets it rest, and holds its sample meanwhile.
    mixer_.pause(v);
    SDL_Delay(100);  // the fade-out is played
    const double held = mixer_.position(v);
    output.tick(20.0);
    output.tick(20.0 + rest);
    EXPECT_TRUE(output.resting());
    SDL_Delay(50);
    EXPECT_EQ(mixer_.position(v), held);
    mixer_.resume(v);
    output.tick(20.0 + rest + 0.1);
    EXPECT_FALSE(output.resting());
    SDL_Delay(100);
    EXPECT_NE(mixer_.position(v), held);

    // Away, the rested device stays closed; back, it wakes for the voice.
    mixer_.pause(v);
    SDL_Delay(100);
    output.tick(30.0);
    output.tick(30.0 + rest);
    ASSERT_TRUE(output.resting());
    output.set_paused(true);
    mixer_.resume(v);
    output.tick(31.0);
    output.after_frame();
    EXPECT_EQ(output.device_id(), 0u) << "no device while away";
    output.set_paused(false);
    output.tick(32.0);
    EXPECT_NE(output.device_id(), 0u);
}

}  // namespace
