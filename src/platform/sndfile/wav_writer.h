// Writes 48 kHz 16-bit stereo WAV files from interleaved float samples
// through libsndfile, as the headless driver records what it mixes. The
// file appears whole once finished, or not at all (a full disk, a failed
// write): see WholeFile.
#pragma once

#include <string>

#include "platform/audio/recorder.h"
#include "platform/files.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace plat {

class WavWriter final : public Recorder {
public:
    // Creates the file; ok() tells whether that worked, why() why not.
    explicit WavWriter(const std::string& path);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return sound_ != nullptr; }
    const std::string& why() const { return why_; }
    // Appends count stereo samples of interleaved float (2 * count floats).
    bool write(const float* samples, int count) override;
    // Writes the header and puts the file in place. Without it (the
    // destructor alone) no file is left.
    bool finish(std::string& why) override;

private:
    WholeFile file_;
    sf_private_tag* sound_ = nullptr;
    std::string why_;  // the first failure
};

}  // namespace plat
