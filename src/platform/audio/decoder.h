// The seam between the mixer and the code that reads sound files. A decoder
// reads one file as interleaved stereo float frames, whatever its channel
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
    int64_t frames = 0;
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
    // Whether the file did not give its length and it was found from what
    // the file holds: the file may be cut short.
    bool length_found() const { return length_found_; }

    // Moves the read point to frame (0 .. info().frames); false if the file
    // refuses or the frame lies outside.
    virtual bool seek(int64_t frame) = 0;
    // Reads up to frames stereo frames into out (2 * frames floats); returns
    // how many were read, fewer at the end of the file or on an error.
    virtual int64_t read(float* out, int64_t frames) = 0;

protected:
    SoundInfo info_;
    bool length_found_ = false;
    std::string error_;
};

// Makes a decoder that is not yet open.
using DecoderFactory = std::function<std::unique_ptr<Decoder>()>;

// The platform's own decoder for sound files (on the desktop, libsndfile's).
std::unique_ptr<Decoder> make_file_decoder();

// Writes frames of a sound of channels channels as stereo into out (2 *
// frames floats): sample c of frame i is in[i * frame_step + c *
// channel_step]. Mono is doubled, more channels are folded. With one channel
// in may lie in the upper half of out (in == out + frames).
void to_stereo(const float* in, int channels, int64_t frames, int64_t frame_step,
               int64_t channel_step, float* out);

}  // namespace plat
