// The real threaded path with a stalled frame loop: SDL's disk audio driver
// plays a tone through SdlAudioOutput and the threaded mixer, in real time,
// while the main thread stops for 250 ms; then the raw file it wrote is
// searched for gaps. Exits 1 if it finds one.
//
//   audio_stall_check [RAW_FILE]
//
// The file is SDL_DISKAUDIOFILE where that is set, else RAW_FILE, else
// /tmp/rinjapel_stall.raw; it is removed before the device opens, so only
// what the device writes in this run is read. SDL_AUDIODRIVER is disk unless
// set; SDL_DISKAUDIODELAY (ms between buffers) defaults to a buffer's length.
#include <SDL.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPlaySeconds = 3.0;
constexpr double kStallAt = 1.0;
constexpr auto kStall = std::chrono::milliseconds(250);
constexpr float kQuiet = 0.05f;  // the tone never comes below 0.1

// Writes a 2 s Ogg Vorbis tone at 44.1 kHz that stays between 0.1 and 0.5
std::string write_tone() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "rinjapel_stall_tone.ogg").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return {};
    std::vector<float> frames(2 * 2 * 44100);
    for (size_t i = 0; i < frames.size() / 2; ++i)
        frames[2 * i] = frames[2 * i + 1] =
            static_cast<float>(0.3 + 0.2 * std::sin(2 * M_PI * 440 * i / 44100.0));
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
    sf_close(f);
    return path;
}

// Seconds since start
double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Plays, stalls, then checks the file
int main(int argc, char** argv) {
    const char* given = std::getenv("SDL_DISKAUDIOFILE");
    const std::string raw = given ? given : argc > 1 ? argv[1] : "/tmp/rinjapel_stall.raw";
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::error_code gone;
    std::filesystem::remove(raw, gone);  // a file of an earlier run must not pass
    const std::string tone = write_tone();
    if (tone.empty()) return 2;

    double position = 0, stall_ms = 0, played_for = 0;
    {
        plat::Mixer mixer(true, plat::make_sndfile_decoder);
        plat::SdlAudioOutput output(mixer);
        if (!output.has_device()) return 2;
        const plat::AudioHandle voice = mixer.start(mixer.load_sound("tone", tone), 0, true);
        const Clock::time_point start = Clock::now();
        bool stalled = false;
        while (since(start) < kPlaySeconds) {
            output.tick(since(start));
            if (!stalled && since(start) >= kStallAt) {
                const Clock::time_point before = Clock::now();
                std::this_thread::sleep_for(kStall);  // the frame loop stops
                stall_ms = 1000 * since(before);
                stalled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        position = mixer.position(voice);
        played_for = since(start);
    }

    std::ifstream in(raw, std::ios::binary);
    if (!in) {
        std::printf("the device wrote no %s\n", raw.c_str());
        return 2;
    }
    std::vector<float> samples;
    float s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    size_t first = 0;
    while (first < samples.size() && std::fabs(samples[first]) < kQuiet) ++first;
    size_t longest = 0, run = 0, quiet = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) < kQuiet) {
            ++quiet;
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    const double seconds = static_cast<double>(samples.size()) / 2 / plat::Mixer::kOutputRate;
    std::printf(
        "played %.3f s of wall time with a %.1f ms stall of the frame loop; the device wrote "
        "%.3f s; voice position %.3f s (looping 2 s tone)\n",
        played_for, stall_ms, seconds, position);
    std::printf(
        "first sound at frame %zu; quiet samples after it: %zu; longest quiet run: %zu "
        "samples\n",
        first / 2, quiet, longest);
    if (quiet > 0 || samples.empty()) {
        std::printf("GAP\n");
        return 1;
    }
    std::printf("no gap\n");
    return 0;
}
