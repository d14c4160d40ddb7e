// Writes 48 kHz 16-bit stereo WAV files from interleaved float samples
// through libsndfile, as the headless driver records what it mixes.
#pragma once

#include <string>

#include "platform/audio/recorder.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace plat {

class WavWriter final : public Recorder {
public:
    // Creates the file; ok() tells whether that worked.
    explicit WavWriter(const std::string& path);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return file_ != nullptr; }
    // Appends count stereo samples of interleaved float (2 * count floats).
    void write(const float* samples, int count) override;
    // Finishes the file; also done by the destructor.
    void close();

private:
    sf_private_tag* file_ = nullptr;
};

}  // namespace plat
