#include "stb_vorbis_decoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "stb_vorbis_impl.h"

namespace plat {
namespace {

constexpr int64_t kChunkSamples = 1024;  // samples taken from stb_vorbis at a time

struct ErrorText {
    int code;
    const char* text;
};

// What each of stb_vorbis's errors means for a file being opened.
constexpr std::array kErrorTexts = {
    ErrorText{VORBIS_outofmem, "not enough memory to decode it"},
    ErrorText{VORBIS_feature_not_supported, "it uses a Vorbis feature stb_vorbis lacks (floor 0)"},
    ErrorText{VORBIS_too_many_channels, "it has too many channels"},
    ErrorText{VORBIS_unexpected_eof, "it ends before its Vorbis headers do"},
    ErrorText{VORBIS_invalid_setup, "its Vorbis set-up header is damaged"},
    ErrorText{VORBIS_invalid_stream, "its Vorbis stream is damaged"},
    ErrorText{VORBIS_missing_capture_pattern, "it is not an Ogg file"},
    ErrorText{VORBIS_invalid_stream_structure_version, "it is not an Ogg file"},
    ErrorText{VORBIS_continued_packet_flag_invalid, "its first Ogg page is damaged"},
    ErrorText{VORBIS_incorrect_stream_serial_number, "its Ogg pages are of different streams"},
    ErrorText{VORBIS_invalid_first_page, "it is not an Ogg Vorbis file"},
    ErrorText{VORBIS_bad_packet_type, "it is not an Ogg Vorbis file"},
    ErrorText{VORBIS_ogg_skeleton_not_supported, "it is an Ogg Skeleton file"},
};

// The reason for an stb_vorbis error code
std::string error_text(int code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return "it cannot be decoded (stb_vorbis error " + std::to_string(code) + ")";
}

// Bytes as whole MiB, or KiB below one MiB, rounded up
std::string size_text(size_t bytes) {
    if (bytes < (size_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KiB";
    return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20) + " MiB";
}

// Whether the Ogg file's last whole page ends its stream: a file cut short
// lacks that page. Looks at the pages in the file's last 64 KiB + 27 bytes
// (a page is at most 65307 bytes).
bool ends_with_last_page(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    const long from = std::max(0L, size - 65536 - 27);
    std::vector<unsigned char> tail(static_cast<size_t>(size - from));
    if (std::fseek(file, from, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), file) != tail.size())
        return false;
    for (size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        if (std::memcmp(&tail[at], "OggS", 4) != 0) continue;
        const size_t segments = tail[at + 26];
        if (at + 27 + segments > tail.size()) continue;
        size_t end = at + 27 + segments;
        for (size_t s = 0; s < segments; ++s) end += tail[at + 27 + s];
        if (end > tail.size()) continue;  // a page cut short
        return (tail[at + 5] & 0x04) != 0;
    }
    return false;
}

}  // namespace

// Why an open failed with stb_vorbis's error code: a refused allocation
// names its size and the limit it passed.
std::string StbVorbisDecoder::open_error(int code) const {
    const size_t refused = memory_.largest_refused();
    if (code == VORBIS_outofmem && refused > memory_.block_limit())
        return "its headers ask for " + size_text(refused) + " at once, more than the " +
               size_text(memory_.block_limit()) + " a block may take";
    if (code == VORBIS_outofmem && refused > 0)
        return "its headers ask for more than the " + size_text(memory_.total_limit()) +
               " of memory a sound may take";
    if (code == kStbTooMuchStack)
        return "its set-up header asks for more than " + std::to_string(kStackLimit >> 10) +
               " KiB of stack to decode a frame";
    return error_text(code);
}

// Opens path and finds its exact length from its last page
bool StbVorbisDecoder::open(const std::string& path) {
    close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error_ = std::string("it cannot be opened: ") + std::strerror(errno);
        return false;
    }
    const bool complete = ends_with_last_page(file);
    std::rewind(file);
    StbMemoryScope scope(memory_);
    memory_.forget_refusals();
    int code = 0;
    // stb_vorbis closes the file when it fails or is freed.
    vorbis_ = stb_vorbis_open_bounded(file, kStackLimit, &code);
    if (vorbis_ == nullptr) {
        memory_.release_all();  // all stb_vorbis took before it gave up
        error_ = open_error(code);
        return false;
    }
    const stb_vorbis_info vi = stb_vorbis_get_info(vorbis_);
    if (vi.channels < 1 || vi.sample_rate < 1) {
        error_ = "no channels or no sample rate";
        close();
        return false;
    }
    const unsigned int samples = stb_vorbis_stream_length_in_samples(vorbis_);
    if (samples == 0 && stb_vorbis_get_error(vorbis_) == VORBIS_cant_find_last_page) {
        error_ = "its length cannot be found";
        close();
        return false;
    }
    info_ = SoundInfo{samples, static_cast<int>(vi.sample_rate), vi.channels};
    length_estimated_ = !complete;
    position_ = 0;
    planes_.assign(static_cast<size_t>(kChunkSamples * vi.channels), 0.0f);
    plane_starts_.resize(static_cast<size_t>(vi.channels));
    for (int c = 0; c < vi.channels; ++c) plane_starts_[c] = planes_.data() + c * kChunkSamples;
    error_.clear();
    return true;
}

// Frees the decoder, which closes the file, and all its memory
void StbVorbisDecoder::close() {
    StbMemoryScope scope(memory_);
    if (vorbis_ != nullptr) stb_vorbis_close(vorbis_);
    vorbis_ = nullptr;
    memory_.release_all();
}

// Moves the read point to a sample, sample-accurately
bool StbVorbisDecoder::seek(int64_t sample) {
    if (vorbis_ == nullptr || sample < 0 || sample > info_.samples) return false;
    position_ = sample;
    if (sample == info_.samples) return true;  // nothing is read there
    StbMemoryScope scope(memory_);
    return stb_vorbis_seek(vorbis_, static_cast<unsigned int>(sample)) != 0;
}

// Reads samples as stereo: stereo straight from stb_vorbis, others through
// channel planes doubled or folded. A file cut short decodes a little past
// its last whole page, wrongly: reads stop at the length.
int64_t StbVorbisDecoder::read(float* out, int64_t samples) {
    samples = std::min(samples, info_.samples - position_);
    if (vorbis_ == nullptr || samples <= 0) return 0;
    StbMemoryScope scope(memory_);
    const int channels = info_.channels;
    int64_t got = 0;
    while (got < samples) {
        const int want = static_cast<int>(std::min(kChunkSamples, samples - got));
        int r = 0;
        if (channels == 2) {
            r = stb_vorbis_get_samples_float_interleaved(vorbis_, 2, out + 2 * got, 2 * want);
        } else {
            r = stb_vorbis_get_samples_float(vorbis_, channels, plane_starts_.data(), want);
            if (r > 0) to_stereo(planes_.data(), channels, r, 1, kChunkSamples, out + 2 * got);
        }
        if (r <= 0) break;
        got += r;
        if (r < want) break;
    }
    position_ += got;
    return got;
}

// Makes an stb_vorbis decoder with the usual limits
std::unique_ptr<Decoder> make_stb_vorbis_decoder() {
    return std::make_unique<StbVorbisDecoder>();
}

}  // namespace plat
