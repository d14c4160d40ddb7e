// The audio device coming and going under a playing song: with none at
// start, or with the one in use lost, the song goes on on the virtual clock,
// and when a device comes back the song resumes on it where it stands. SDL's
// disk driver stands in for a device (it writes what it plays to a file, at
// the pace of a real one); an unknown driver name stands in for none.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "platform/audio/mixer.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sndfile/sndfile_decoder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::AudioHandle;
using plat::Mixer;
using plat::SdlAudioOutput;

constexpr double kSongSeconds = 4;

// The song's level at a point: a slow ramp, so that a sample tells where in
// the song it was taken.
double level_at(double seconds) {
    return 0.1 + 0.2 * seconds / kSongSeconds;
}

// A scratch folder for the test's sound files.
struct TempDir : testing_support::TempDir {
    TempDir() : testing_support::TempDir("audio_device_test") {}
};

// Writes the ramp song: 48 kHz stereo float.
std::string write_ramp_song(const TempDir& dir) {
    const std::string path = dir.file("ramp.wav");
    SF_INFO info{};
    info.samplerate = Mixer::kOutputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    const int frames = int(kSongSeconds * Mixer::kOutputRate);
    std::vector<float> samples(size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] =
            float(level_at(double(i) / Mixer::kOutputRate));
    sf_writef_float(f, samples.data(), frames);
    sf_close(f);
    return path;
}

// Chooses what SDL offers when the output next opens a device.
void use_driver(const std::string& driver, const std::string& file = "") {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!file.empty()) setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// Waits, for at most 10 s, until the voice has played past a point.
bool wait_until_past(const Mixer& mixer, AudioHandle voice, double seconds) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.position(voice) < seconds) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The first sample that is not silence in what the disk driver wrote (the
// device's format: float stereo at 48 kHz), or -1 if all is silent.
double first_sound_in(const std::string& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
        float s;
        std::memcpy(&s, bytes.data() + i, sizeof s);
        if (s != 0) return s;
    }
    return -1;
}

// Moves the virtual clock from `from` to `to` in frame-loop steps of 50 ms,
// decoding before each as the mixer's worker does in the time between two
// frames.
void tick_through(Mixer& mixer, SdlAudioOutput& output, double from, double to) {
    const int steps = int(std::lround((to - from) / 0.05));
    for (int i = 0; i <= steps; ++i) {
        mixer.pump();
        output.tick(from + 0.05 * i);
    }
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    TempDir dir_;
};

// No device at start: the song plays on the virtual clock; when a device
// appears, the next retry takes it and the song sounds on it from where the
// clock had brought it.
TEST_F(AudioDeviceTest, NoneAtStartThenOneComes) {
    use_driver("no-such-driver");
    Mixer mixer(true, plat::make_sndfile_decoder);
    const AudioHandle song = mixer.load_sound("song", write_ramp_song(dir_));
    testlog::start();
    auto output = std::make_unique<SdlAudioOutput>(mixer);
    testlog::finish();
    ASSERT_FALSE(output->has_device());

    const AudioHandle voice = mixer.start(song, 0, true);
    tick_through(mixer, *output, 0, 1.5);
    EXPECT_NEAR(mixer.position(voice), 1.5, 1e-6) << "the virtual clock plays in real time";
    EXPECT_FALSE(output->has_device());

    const std::string raw = dir_.file("device.raw");
    use_driver("disk", raw);
    testlog::start();
    tick_through(mixer, *output, 1.55, SdlAudioOutput::kRetrySeconds);
    testlog::finish();
    ASSERT_TRUE(output->has_device());
    const double resumed_at = mixer.position(voice);
    EXPECT_NEAR(resumed_at, SdlAudioOutput::kRetrySeconds, 0.06);

    ASSERT_TRUE(wait_until_past(mixer, voice, resumed_at + 0.2)) << "the device does not play";
    output.reset();  // closes the device and its file
    EXPECT_NEAR(first_sound_in(raw), level_at(resumed_at), 0.005)
        << "the song goes on from where it stood, not from its start";
}

// The device in use is lost while the song plays: the song goes on on the
// virtual clock, and resumes on the device that the next retry opens.
TEST_F(AudioDeviceTest, LostWhilePlayingThenBack) {
    const std::string first = dir_.file("first.raw"), second = dir_.file("second.raw");
    use_driver("disk", first);
    Mixer mixer(true, plat::make_sndfile_decoder);
    const AudioHandle song = mixer.load_sound("song", write_ramp_song(dir_));
    SdlAudioOutput output(mixer);
    ASSERT_TRUE(output.has_device());
    const AudioHandle voice = mixer.start(song, 0, true);
    ASSERT_TRUE(wait_until_past(mixer, voice, 0.3)) << "the device does not play";

    testlog::start();
    output.on_device_removed(output.device_id());
    std::string err = testlog::finish();
    EXPECT_FALSE(output.has_device());
    EXPECT_NE(err.find("lost"), std::string::npos) << err;
    const double lost_at = mixer.position(voice);

    use_driver("disk", second);
    tick_through(mixer, output, 100, 101);
    EXPECT_NEAR(mixer.position(voice), lost_at + 1, 1e-6) << "the virtual clock plays on";
    EXPECT_TRUE(mixer.is_playing(voice));
    testlog::start();
    tick_through(mixer, output, 101.05, 100 + SdlAudioOutput::kRetrySeconds);
    testlog::finish();
    ASSERT_TRUE(output.has_device());
    const double resumed_at = mixer.position(voice);
    EXPECT_NEAR(resumed_at, lost_at + SdlAudioOutput::kRetrySeconds, 0.06);

    ASSERT_TRUE(wait_until_past(mixer, voice, resumed_at + 0.2)) << "the new device does not play";
    testlog::start();
    output.on_device_removed(output.device_id());  // closes the second file
    testlog::finish();
    EXPECT_NEAR(first_sound_in(second), level_at(resumed_at), 0.005)
        << "the song goes on from where it stood";
}

}  // namespace
