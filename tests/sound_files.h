// Small sound files written with libsndfile for the audio tests.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

using Signal = std::function<float(int64_t frame, int channel)>;

// Writes a sound file of frames frames at rate, sample by sample from signal.
inline void write_sound(const std::string& path, int format, int rate, int channels, int64_t frames,
                        const Signal& signal) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> chunk;
    for (int64_t at = 0; at < frames; at += 4096) {
        const int64_t n = std::min<int64_t>(4096, frames - at);
        chunk.resize(static_cast<size_t>(n * channels));
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) chunk[i * channels + c] = signal(at + i, c);
        sf_writef_float(f, chunk.data(), n);
    }
    sf_close(f);
}

}  // namespace testing_support
