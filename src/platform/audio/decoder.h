// The seam between the mixer and the code that reads sound files. A decoder
// reads one file as interleaved stereo float samples, whatever its channel
// count: mono is doubled onto both channels, more than two channels are
// folded down (even channels left, odd channels right). The mixer makes its
// decoders through a DecoderFactory, so it needs no particular library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

struct SoundInfo {
    int64_t samples = 0;
    int rate = 0;
    int channels = 0;
};

class Decoder {
public:
    Decoder() = default;
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file; false (with the reason in error()) if it is missing,
    // unreadable or not a sound this decoder knows.
    virtual bool open(const std::string& path) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    const SoundInfo& info() const { return info_; }
    const std::string& error() const { return error_; }
    // Whether the file did not give its length and it was estimated from
    // what the file holds: the file may be cut short.
    bool length_estimated() const { return length_estimated_; }

    // Moves the read point to sample (0 .. info().samples); false if the file
    // refuses or the sample lies outside.
    virtual bool seek(int64_t sample) = 0;
    // Reads up to samples stereo samples into out (2 * samples floats); returns
    // how many were read, fewer at the end of the file or on an error.
    virtual int64_t read(float* out, int64_t samples) = 0;

protected:
    SoundInfo info_;
    bool length_estimated_ = false;
    std::string error_;
};

// Makes a decoder that is not yet open.
using DecoderFactory = std::function<std::unique_ptr<Decoder>()>;

// Writes samples of a sound of channels channels as stereo into out (2 *
// samples floats): channel c of sample i is in[i * sample_step + c *
// channel_step]. Mono is doubled, more channels are folded. With one channel
// in may lie in the upper half of out (in == out + samples).
void to_stereo(const float* in, int channels, int64_t samples, int64_t sample_step,
               int64_t channel_step, float* out);

}  // namespace plat
