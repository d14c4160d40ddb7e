// Peak memory of playing one long sound through the mixer: run it on a
// 1-minute and on a 10-minute file and compare the peak RSS it prints.
//
//   mixer_memory write FILE.ogg SECONDS   writes a stereo 44.1 kHz Ogg Vorbis tone
//   mixer_memory play FILE [threaded]     plays it to its end, then prints the peak
//
// The file is written by a run of its own so that the encoder's memory does
// not count in the peak of the run that plays.
#include <sndfile.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace {

constexpr int kFrame = 800;

// Writes seconds of a two-tone stereo signal as Ogg Vorbis at 44.1 kHz
int write_tone(const char* path, int seconds) {
    constexpr int kRate = 44100;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> chunk(2 * kRate);
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < kRate; ++i) {
            const double t = s + static_cast<double>(i) / kRate;
            chunk[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
            chunk[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 550 * t));
        }
        sf_writef_float(f, chunk.data(), kRate);
    }
    sf_close(f);
    return 0;
}

// Plays the file to its end and prints what it took
int play(const char* path, bool threaded) {
    plat::Mixer mixer(threaded, plat::make_sndfile_decoder);
    const plat::AudioHandle sound = mixer.load_sound("song", path);
    const plat::AudioHandle voice = mixer.start(sound, 0, false);
    std::vector<float> out(2 * kFrame);
    size_t most_bytes = 0;
    while (mixer.is_playing(voice)) {
        const double before = mixer.position(voice);
        if (!threaded) mixer.pump();
        mixer.mix(out.data(), kFrame);
        most_bytes = std::max(most_bytes, mixer.buffer_bytes());
        // The worker decodes far faster than real time, but not at once.
        if (threaded && mixer.position(voice) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %.1f s played (%s), peak RSS %ld KiB, most buffered %zu KiB\n", path,
                mixer.position(voice), threaded ? "threaded" : "pump then mix", usage.ru_maxrss,
                most_bytes / 1024);
    return 0;
}

}  // namespace

// Writes or plays, as the arguments say
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return write_tone(argv[2], std::atoi(argv[3]));
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "play") == 0)
        return play(argv[2], argc == 4 && std::strcmp(argv[3], "threaded") == 0);
    std::fprintf(stderr, "usage: %s write FILE.ogg SECONDS | play FILE [threaded]\n", argv[0]);
    return 2;
}
