#include "platform/sndfile/sndfile_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace plat {
namespace {

// A sound file read through libsndfile. MP3 files are not sought through
// libsndfile, whose MPEG seek (1.2.0) decodes wrong samples: they are read
// forward to the sample, reopened first if it lies behind. In an Ogg file
// libsndfile's seek forward from a point it has read to (1.2.0) laps the
// first block wrongly (up to 10 ms of wrong samples); a seek from the start
// is right, so every Ogg seek first goes back to the start.
class SndfileDecoder final : public Decoder {
public:
    ~SndfileDecoder() override { close(); }
    bool open(const std::string& path) override;
    void close() override;
    bool is_open() const override { return file_ != nullptr; }
    bool seek(int64_t sample) override;
    int64_t read(float* out, int64_t samples) override;

private:
    int64_t read_stereo(float* out, int64_t samples);

    SNDFILE* file_ = nullptr;
    std::string path_;
    bool seek_by_reading_ = false;
    bool seek_from_start_ = false;
    int64_t position_ = 0;     // the sample read next
    std::vector<float> wide_;  // interleaved samples of a file with more than two channels
};

// Opens path for reading and records its samples, rate and channels
bool SndfileDecoder::open(const std::string& path) {
    close();
    SF_INFO sf_info{};
    file_ = sf_open(path.c_str(), SFM_READ, &sf_info);
    if (file_ == nullptr) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    if (sf_info.channels < 1 || sf_info.samplerate < 1) {
        error_ = "no channels or no sample rate";
        close();
        return false;
    }
    length_estimated_ = false;
    if (sf_info.frames == SF_COUNT_MAX) {
        // The headers do not give the length (an Ogg stream cut short lacks
        // its last page): it is where a seek to the end lands.
        sf_info.frames = sf_seek(file_, 0, SEEK_END);
        if (sf_info.frames < 0 || sf_seek(file_, 0, SEEK_SET) != 0) {
            error_ = "its length cannot be found";
            close();
            return false;
        }
        length_estimated_ = true;
    }
    info_ = SoundInfo{sf_info.frames, sf_info.samplerate, sf_info.channels};
    path_ = path;
    seek_by_reading_ = (sf_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    seek_from_start_ = (sf_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
    position_ = 0;
    error_.clear();
    return true;
}

// Closes the file
void SndfileDecoder::close() {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
}

// Moves the read point to a sample of the file
bool SndfileDecoder::seek(int64_t sample) {
    if (file_ == nullptr || sample < 0 || sample > info_.samples) return false;
    if (!seek_by_reading_) {
        if (seek_from_start_ && sample > 0 && sf_seek(file_, 0, SEEK_SET) != 0) return false;
        if (sf_seek(file_, sample, SEEK_SET) != sample) return false;
        position_ = sample;
        return true;
    }
    if (sample < position_ && !open(std::string(path_))) return false;
    std::vector<float> skipped(2 * 4096);
    while (position_ < sample) {
        if (read(skipped.data(), std::min<int64_t>(4096, sample - position_)) <= 0) return false;
    }
    return true;
}

// Reads samples and counts them
int64_t SndfileDecoder::read(float* out, int64_t samples) {
    const int64_t got = read_stereo(out, samples);
    position_ += got;
    return got;
}

// Reads samples as stereo: as they are, doubled, or folded
int64_t SndfileDecoder::read_stereo(float* out, int64_t samples) {
    if (file_ == nullptr || samples <= 0) return 0;
    const int channels = info_.channels;
    if (channels == 2) return std::max<sf_count_t>(0, sf_readf_float(file_, out, samples));
    // Mono is read into the upper half of out and spread forward.
    float* in = out + samples;
    if (channels > 2) {
        wide_.resize(static_cast<size_t>(samples * channels));
        in = wide_.data();
    }
    const int64_t got = std::max<sf_count_t>(0, sf_readf_float(file_, in, samples));
    to_stereo(in, channels, got, channels, 1, out);
    return got;
}

}  // namespace

// Makes a libsndfile decoder
std::unique_ptr<Decoder> make_sndfile_decoder() {
    return std::make_unique<SndfileDecoder>();
}

}  // namespace plat
