// Reads a sound file through libsndfile as interleaved stereo float frames,
// whatever its channel count: mono is doubled onto both channels, more than
// two channels are folded down (even channels left, odd channels right).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;  // libsndfile's SNDFILE

namespace plat {

struct SoundInfo {
    int64_t frames = 0;
    int rate = 0;
    int channels = 0;
};

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file; false (with the reason in error()) if it is missing,
    // unreadable or not a sound libsndfile knows.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    const SoundInfo& info() const { return info_; }
    const std::string& error() const { return error_; }
    // Whether the file did not give its length and it was found by seeking
    // to its end: the file may be cut short.
    bool length_found() const { return length_found_; }

    // Moves the read point to frame; false if the file refuses. MP3 files
    // are not sought through libsndfile, whose MPEG seek (1.2.0) decodes
    // wrong samples: they are read forward to the frame, reopened first if
    // it lies behind.
    bool seek(int64_t frame);
    // Reads up to frames stereo frames into out (2 * frames floats); returns
    // how many were read, fewer at the end of the file or on an error.
    int64_t read(float* out, int64_t frames);

private:
    int64_t read_stereo(float* out, int64_t frames);

    sf_private_tag* file_ = nullptr;
    std::string path_;
    SoundInfo info_;
    bool seek_by_reading_ = false;
    bool length_found_ = false;
    int64_t position_ = 0;  // the frame read next
    std::string error_;
    std::vector<float> wide_;  // interleaved frames of a file with more than two channels
};

}  // namespace plat
