// Writes 48 kHz 16-bit stereo WAV files from interleaved float frames, as the
// headless driver records what it mixes.
#pragma once

#include <string>

struct sf_private_tag;  // libsndfile's SNDFILE

namespace plat {

class WavWriter {
public:
    // Creates the file; ok() tells whether that worked.
    explicit WavWriter(const std::string& path);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return file_ != nullptr; }
    // Appends frames of interleaved stereo float (2 * frames floats).
    void write(const float* frames, int count);
    // Finishes the file; also done by the destructor.
    void close();

private:
    sf_private_tag* file_ = nullptr;
};

}  // namespace plat
