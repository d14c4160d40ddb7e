// Fuzzes opening a song file: arbitrary bytes are written to a file that the
// mixer loads as a sound, once through libsndfile and once through
// stb_vorbis; a voice of it is started and mixed for 64 blocks
// (0.17 s: past the part decoded at load, into the streamed part) with a
// jump, a pause and a resume on the way, and stopped. Whatever the bytes,
// nothing may crash or hang, the length and the position must be numbers in
// range, and every mixed sample must lie within full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/audio/mixer.h"
#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace {

constexpr int kSamplesPerMix = 128;
constexpr int kMixes = 64;

// Mixes one block and checks every sample.
void mix_checked(plat::Mixer& mixer, std::vector<float>& out) {
    mixer.pump();
    mixer.mix(out.data(), kSamplesPerMix);
    for (float s : out)
        if (!(s >= -1.0f && s <= 1.0f)) std::abort();
}

// Plays the file through a mixer whose decoders make_decoder makes.
void play(const std::string& path, uint8_t pick, plat::DecoderFactory make_decoder) {
    plat::Mixer mixer(false, std::move(make_decoder));
    plat::AudioHandle sound = mixer.load_sound("fuzzed", path);
    const double length = mixer.length(sound);
    if (!(length >= 0) || !std::isfinite(length)) std::abort();
    plat::AudioHandle voice = mixer.start(sound, 0, pick & 1);
    std::vector<float> out(2 * kSamplesPerMix);
    for (int i = 0; i < kMixes; ++i) {
        if (i == kMixes / 3) mixer.set_position(voice, length * (pick / 255.0));
        if (i == kMixes / 2) mixer.pause(voice);
        if (i == kMixes / 2 + 10) mixer.resume(voice);
        mix_checked(mixer, out);
        const double at = mixer.position(voice);
        if (!(at >= 0 && at <= length + 1e-6)) std::abort();
    }
    mixer.stop(voice);
    mixer.set_position(sound, length / 2);
    mixer.stop_all();
    mix_checked(mixer, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_support::input_path("sound");
    if (!fuzz_support::write_file(path, data, size)) return 0;
    // The first byte picks the voice's loop flag and where it jumps.
    const uint8_t pick = size > 0 ? data[0] : 0;
    play(path, pick, plat::make_sndfile_decoder);
    play(path, pick, plat::make_stb_vorbis_decoder);
    return 0;
}
