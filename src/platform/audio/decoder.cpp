#include "decoder.h"

#include <sndfile.h>

#include <algorithm>

#include "platform/files.h"

namespace plat {

// Closes the file if one is open
Decoder::~Decoder() {
    close();
}

// Opens path for reading and records its frames, rate and channels
bool Decoder::open(const std::string& path) {
    close();
    // A directory, a device or a pipe would block or fail in the library.
    if (!check_file(path, kMaxSoundBytes, error_)) return false;
    SF_INFO sf_info{};
    file_ = sf_open(path.c_str(), SFM_READ, &sf_info);
    if (file_ == nullptr) {
        error_ = sf_strerror(nullptr);
        if (error_.empty()) error_ = "not a sound file that can be read";
        return false;
    }
    if (sf_info.channels < 1 || sf_info.samplerate < 1) {
        error_ = "no channels or no sample rate";
        close();
        return false;
    }
    length_found_ = false;
    if (sf_info.frames == SF_COUNT_MAX) {
        // The headers do not give the length (an Ogg stream cut short lacks
        // its last page): it is where a seek to the end lands.
        sf_info.frames = sf_seek(file_, 0, SEEK_END);
        if (sf_info.frames < 0 || sf_seek(file_, 0, SEEK_SET) != 0) {
            error_ = "its length cannot be found";
            close();
            return false;
        }
        length_found_ = true;
    }
    info_ = SoundInfo{sf_info.frames, sf_info.samplerate, sf_info.channels};
    path_ = path;
    seek_by_reading_ = (sf_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    position_ = 0;
    error_.clear();
    return true;
}

// Closes the file
void Decoder::close() {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
}

// Moves the read point to a frame of the file
bool Decoder::seek(int64_t frame) {
    if (file_ == nullptr || frame < 0 || frame > info_.frames) return false;
    const std::string failed = "it cannot be read from frame " + std::to_string(frame);
    if (!seek_by_reading_) {
        if (sf_seek(file_, frame, SEEK_SET) != frame) return error_ = failed, false;
        position_ = frame;
        return true;
    }
    if (frame < position_ && !open(std::string(path_))) return false;
    std::vector<float> skipped(2 * 4096);
    while (position_ < frame) {
        if (read(skipped.data(), std::min<int64_t>(4096, frame - position_)) <= 0)
            return error_ = failed, false;
    }
    return true;
}

// Reads frames and converts them to stereo in place; a sample that is not
// a number (or is infinite) is silence.
int64_t Decoder::read(float* out, int64_t frames) {
    const int64_t got = read_stereo(out, frames);
    // v - v is NaN for NaN and infinity alone; in runs the compiler vectorises.
    auto number_or_zero = [](float v) { return v - v == 0.0f ? v : 0.0f; };
    constexpr int kRun = 16;
    const int64_t count = 2 * got;
    int64_t i = 0;
    for (; i + kRun <= count; i += kRun)
        for (int k = 0; k < kRun; ++k) out[i + k] = number_or_zero(out[i + k]);
    for (; i < count; ++i) out[i] = number_or_zero(out[i]);
    position_ += got;
    return got;
}

// Reads frames as stereo: as they are, doubled, or folded
int64_t Decoder::read_stereo(float* out, int64_t frames) {
    if (file_ == nullptr || frames <= 0) return 0;
    const int channels = info_.channels;
    if (channels == 2) return std::max<sf_count_t>(0, sf_readf_float(file_, out, frames));
    if (channels == 1) {
        // Read into the upper half, then spread forward: each write lands at
        // or below the sample it was read from, so nothing unread is lost.
        float* mono = out + frames;
        const int64_t got = std::max<sf_count_t>(0, sf_readf_float(file_, mono, frames));
        for (int64_t i = 0; i < got; ++i) {
            const float s = mono[i];
            out[2 * i] = s;
            out[2 * i + 1] = s;
        }
        return got;
    }
    wide_.resize(static_cast<size_t>(frames * channels));
    const int64_t got = std::max<sf_count_t>(0, sf_readf_float(file_, wide_.data(), frames));
    const int left_count = (channels + 1) / 2;
    const int right_count = channels / 2;
    for (int64_t i = 0; i < got; ++i) {
        const float* in = wide_.data() + i * channels;
        float left = 0, right = 0;
        for (int c = 0; c < channels; c += 2) left += in[c];
        for (int c = 1; c < channels; c += 2) right += in[c];
        out[2 * i] = left / static_cast<float>(left_count);
        out[2 * i + 1] = right / static_cast<float>(right_count);
    }
    return got;
}

}  // namespace plat
