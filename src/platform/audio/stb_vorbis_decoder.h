// A decoder of Ogg Vorbis files on stb_vorbis alone, for builds that have no
// libsndfile (the web). Any file is safe to open: stb_vorbis's memory is held
// per decoder within limits (stb_vorbis_memory.h) and all of it is freed when
// the decoder closes or an open fails, and a file whose frames would take
// more stack to decode than kStackLimit is refused before any is decoded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decoder.h"
#include "stb_vorbis_memory.h"

struct stb_vorbis;

namespace plat {

class StbVorbisDecoder final : public Decoder {
public:
    static constexpr size_t kStackLimit = size_t{256} << 10;

    explicit StbVorbisDecoder(size_t block_limit = StbMemory::kBlockLimit,
                              size_t total_limit = StbMemory::kTotalLimit)
        : memory_(block_limit, total_limit) {}
    ~StbVorbisDecoder() override { close(); }
    bool open(const std::string& path) override;
    void close() override;
    bool is_open() const override { return vorbis_ != nullptr; }
    bool seek(int64_t sample) override;
    int64_t read(float* out, int64_t samples) override;
    // The memory stb_vorbis holds for this decoder.
    const StbMemory& memory() const { return memory_; }

private:
    std::string open_error(int code) const;

    StbMemory memory_;
    stb_vorbis* vorbis_ = nullptr;
    int64_t position_ = 0;       // the sample read next
    std::vector<float> planes_;  // kChunkSamples of each channel, one after another
    std::vector<float*> plane_starts_;
};

std::unique_ptr<Decoder> make_stb_vorbis_decoder();

}  // namespace plat
