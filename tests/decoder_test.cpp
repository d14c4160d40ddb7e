// The decoders behind the mixer's seam, each on the same Ogg Vorbis files
// written here with libsndfile: exact lengths, sample-accurate jumps, files
// cut short and files that are no sound at all. Both decode the same Vorbis
// stream, so both must give what libsndfile reads from it directly.
#include "platform/audio/decoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/sndfile/sndfile_decoder.h"
#include "sound_files.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::Decoder;
using plat::DecoderFactory;
using testing_support::write_sound;

constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr float kTolerance = 1e-4f;  // between two Vorbis decoders of one stream

// A tone on each channel, of its own pitch and level, never silent for long.
float tone(int64_t frame, int channel) {
    return static_cast<float>((0.2 + 0.1 * channel) * std::sin(frame * (0.01 + 0.007 * channel)));
}

// The tone with noise over it: it takes many Ogg pages, as music does.
float noisy_tone(int64_t frame, int channel) {
    const uint32_t hash = static_cast<uint32_t>(frame * 2654435761u + channel * 40503u);
    return tone(frame, channel) + static_cast<float>(hash >> 8) / 16777216.0f * 0.2f - 0.1f;
}

// What libsndfile reads from the file directly, as the seam's stereo.
std::vector<float> reference_stereo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (f == nullptr) return {};
    std::vector<float> in;
    std::vector<float> chunk(4096 * static_cast<size_t>(info.channels));
    sf_count_t got;
    while ((got = sf_readf_float(f, chunk.data(), 4096)) > 0)
        in.insert(in.end(), chunk.begin(), chunk.begin() + got * info.channels);
    sf_close(f);
    const size_t frames = in.size() / info.channels;
    std::vector<float> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const float* frame = &in[i * info.channels];
        if (info.channels == 1) {
            out[2 * i] = out[2 * i + 1] = frame[0];
        } else if (info.channels == 2) {
            out[2 * i] = frame[0];
            out[2 * i + 1] = frame[1];
        } else {  // three channels: 0 and 2 to the left, 1 to the right
            out[2 * i] = (frame[0] + frame[2]) / 2;
            out[2 * i + 1] = frame[1];
        }
    }
    return out;
}

// Reads the decoder to its end in reads of chunk frames.
std::vector<float> read_to_end(Decoder& d, int64_t chunk = 1000) {
    std::vector<float> out;
    std::vector<float> buffer(static_cast<size_t>(2 * chunk));
    int64_t got;
    while ((got = d.read(buffer.data(), chunk)) > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * got);
    return out;
}

// Checks that got equals want from frame from on, within tolerance.
void expect_samples(const std::vector<float>& got, const std::vector<float>& want, size_t from,
                    float tolerance) {
    ASSERT_LE(from * 2 + got.size(), want.size());
    int mismatches = 0;
    for (size_t i = 0; i < got.size() && mismatches < 5; ++i) {
        if (std::fabs(got[i] - want[2 * from + i]) > tolerance) {
            ADD_FAILURE() << "frame " << from + i / 2 << " channel " << i % 2 << ": got " << got[i]
                          << ", want " << want[2 * from + i];
            ++mismatches;
        }
    }
}

struct DecoderCase {
    const char* name;
    DecoderFactory make;
};

void PrintTo(const DecoderCase& c, std::ostream* os) {
    *os << c.name;
}

class DecoderTest : public ::testing::TestWithParam<DecoderCase> {
protected:
    // An Ogg Vorbis file of the tone, written once per test.
    std::string ogg(const std::string& name, int rate, int channels, int64_t frames) {
        const std::string path = dir_.file(name + ".ogg");
        write_sound(path, kOgg, rate, channels, frames, tone);
        return path;
    }
    std::unique_ptr<Decoder> make() { return GetParam().make(); }

    testing_support::TempDir dir_{"decoder_test"};
};

struct FileCase {
    const char* name;
    int rate;
    int channels;
    int64_t frames;
};

// Every file: the exact length its writer gave it, its rate and channels,
// and the samples libsndfile reads, as stereo.
TEST_P(DecoderTest, ReadsTheExactLengthAndTheSamples) {
    for (const FileCase& c :
         {FileCase{"stereo_44k", 44100, 2, 22051}, FileCase{"mono_48k", 48000, 1, 30001},
          FileCase{"three_channels", 48000, 3, 20000}, FileCase{"one_block", 48000, 2, 100}}) {
        SCOPED_TRACE(c.name);
        const std::string path = ogg(c.name, c.rate, c.channels, c.frames);
        const std::unique_ptr<Decoder> d = make();
        ASSERT_TRUE(d->open(path)) << d->error();
        EXPECT_TRUE(d->is_open());
        EXPECT_EQ(d->info().samples, c.frames);
        EXPECT_EQ(d->info().rate, c.rate);
        EXPECT_EQ(d->info().channels, c.channels);
        EXPECT_FALSE(d->length_estimated());
        const std::vector<float> got = read_to_end(*d, 777);
        EXPECT_EQ(got.size(), static_cast<size_t>(2 * c.frames));
        expect_samples(got, reference_stereo(path), 0, kTolerance);
        if (c.channels == 1) {
            for (size_t i = 0; i < got.size(); i += 2) ASSERT_EQ(got[i], got[i + 1]) << i / 2;
        }
        float out[2];
        EXPECT_EQ(d->read(out, 1), 0) << "nothing past the end";
        d->close();
        EXPECT_FALSE(d->is_open());
    }
}

// A jump, forward or back, then a read gives what reading from the start
// gives from that frame on, sample for sample.
TEST_P(DecoderTest, JumpsAreSampleAccurate) {
    for (const FileCase& c :
         {FileCase{"stereo", 48000, 2, 60000}, FileCase{"mono", 44100, 1, 50001}}) {
        SCOPED_TRACE(c.name);
        const std::string path = ogg(c.name, c.rate, c.channels, c.frames);
        const std::unique_ptr<Decoder> d = make();
        ASSERT_TRUE(d->open(path)) << d->error();
        const std::vector<float> whole = read_to_end(*d);
        ASSERT_EQ(whole.size(), static_cast<size_t>(2 * c.frames));
        for (const int64_t to :
             {int64_t{30000}, int64_t{1}, int64_t{1023}, int64_t{1024}, int64_t{4097}, c.frames - 1,
              int64_t{0}, int64_t{29999}, int64_t{700}}) {
            SCOPED_TRACE(to);
            ASSERT_TRUE(d->seek(to));
            std::vector<float> got(2 * static_cast<size_t>(std::min<int64_t>(3000, c.frames - to)));
            ASSERT_EQ(d->read(got.data(), static_cast<int64_t>(got.size() / 2)),
                      static_cast<int64_t>(got.size() / 2));
            expect_samples(got, whole, static_cast<size_t>(to), 0.0f);
        }
        EXPECT_TRUE(d->seek(c.frames)) << "the very end is a place to be";
        float out[2];
        EXPECT_EQ(d->read(out, 1), 0);
        EXPECT_FALSE(d->seek(c.frames + 1));
        EXPECT_FALSE(d->seek(-1));
        ASSERT_TRUE(d->seek(5));  // and back from the end
        EXPECT_EQ(d->read(out, 1), 1);
        EXPECT_EQ(out[0], whole[10]);
    }
}

// An Ogg file cut in half has no last page: its length is what its pages
// hold, found honestly, and that much decodes as the whole file began.
TEST_P(DecoderTest, CutShortFilePlaysWhatItHolds) {
    const std::string whole = dir_.file("whole.ogg");
    write_sound(whole, kOgg, 48000, 2, 3 * 48000, noisy_tone);
    const std::string cut = dir_.file("cut.ogg");
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    const std::unique_ptr<Decoder> d = make();
    ASSERT_TRUE(d->open(cut)) << d->error();
    EXPECT_TRUE(d->length_estimated());
    EXPECT_GT(d->info().samples, 48000);
    EXPECT_LT(d->info().samples, 2 * 48000);
    const std::vector<float> got = read_to_end(*d);
    EXPECT_EQ(got.size(), static_cast<size_t>(2 * d->info().samples));
    expect_samples(got, reference_stereo(whole), 0, kTolerance);
    ASSERT_TRUE(d->seek(d->info().samples / 2));
    float out[2];
    EXPECT_EQ(d->read(out, 1), 1);
}

// The file's bytes, and writing them back.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, not reflected).
uint32_t ogg_crc(const std::string& page) {
    uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ (crc & 0x80000000u ? 0x04c11db7u : 0);
    }
    return crc;
}

// Sets every whole page's checksum right again after its bytes changed, so
// that only what was changed is wrong.
void fix_page_checksums(std::string& ogg) {
    for (size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        size_t end = at + 27 + segments;
        if (end > ogg.size()) return;
        for (size_t i = 0; i < segments; ++i) end += static_cast<unsigned char>(ogg[at + 27 + i]);
        if (end > ogg.size()) return;
        std::string page = ogg.substr(at, end - at);
        page.replace(22, 4, 4, '\0');
        const uint32_t crc = ogg_crc(page);
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<char>(crc >> (8 * i));
        at = end;
    }
}

// A copy of good whose Vorbis header packet (type 3: comments, 5: set-up)
// has bytes written over it from offset on (past its 7-byte start).
void damage_header(const std::string& path, const std::string& good, char type, size_t offset,
                   const std::string& bytes) {
    std::string ogg = read_bytes(good);
    const size_t header = ogg.find(std::string(1, type) + "vorbis");
    ASSERT_NE(header, std::string::npos);
    ogg.replace(header + 7 + offset, bytes.size(), bytes);
    fix_page_checksums(ogg);
    write_bytes(path, ogg);
}

// A 32-bit little-endian number as bytes.
std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Bits packed as Vorbis packs them: each value's low bit first.
class BitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1)
                bytes_.back() = static_cast<char>(bytes_.back() | 1 << count_ % 8);
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int count_ = 0;
};

// The comment header states a vendor string of 2 GiB.
void write_huge_vendor_length(const std::string& path, const std::string& good) {
    damage_header(path, good, 3, 0, le32(0x7ffffff0));
}

// The comment header states 2^29 + 1 comments (8 bytes short of 4 GiB of
// pointers, which a 32-bit size would take for 8 bytes).
void write_huge_comment_count(const std::string& path, const std::string& good) {
    const std::string ogg = read_bytes(good);
    const size_t vendor = ogg.find("\3vorbis") + 7;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<unsigned char>(ogg[vendor + i])) << 8 * i;
    damage_header(path, good, 3, 4 + length, le32(0x20000001));
}

// The set-up header's first codebook is sparse, of 5000 entries, and its
// first codeword is 32 bits long, which no codebook may have: stb_vorbis
// gives up after taking memory for the codeword lengths.
void write_damaged_sparse_codebook(const std::string& path, const std::string& good) {
    BitWriter bits;
    bits.put(0, 8);          // one codebook
    bits.put(0x564342, 24);  // its sync pattern
    bits.put(1, 16);         // dimensions
    bits.put(5000, 24);      // entries
    bits.put(0, 1);          // not ordered
    bits.put(1, 1);          // sparse
    bits.put(1, 1);          // the first entry is present
    bits.put(31, 5);         // and 31 + 1 bits long
    damage_header(path, good, 5, 0, bits.bytes());
}

struct BadCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& good_ogg)> make;
};

// Files that are no sound: opening fails with a reason, and the decoder
// stays closed.
TEST_P(DecoderTest, FilesThatAreNoSoundFailWithAReason) {
    const std::string good = ogg("good", 48000, 2, 48000);
    const std::vector<BadCase> cases = {
        {"missing", [](const std::string&, const std::string&) {}},
        {"empty", [](const std::string& p, const std::string&) { std::ofstream{p}; }},
        {"text",
         [](const std::string& p, const std::string&) {
             std::ofstream(p) << "this is not a sound file at all\n";
         }},
        {"random_bytes",
         [](const std::string& p, const std::string&) {
             std::mt19937 random(11);
             std::ofstream out(p, std::ios::binary);
             for (int i = 0; i < 20000; ++i) out.put(static_cast<char>(random()));
         }},
        {"cut_in_its_headers",
         [](const std::string& p, const std::string& g) {
             fs::copy_file(g, p);
             fs::resize_file(p, 200);
         }},
        {"ogg_capture_then_garbage",
         [](const std::string& p, const std::string&) {
             std::ofstream out(p, std::ios::binary);
             out << "OggS";
             for (int i = 0; i < 5000; ++i) out.put(static_cast<char>(i * 37));
         }},
        {"damaged_sparse_codebook", write_damaged_sparse_codebook},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(std::string("bad_") + c.name);
        c.make(path, good);
        const std::unique_ptr<Decoder> d = make();
        EXPECT_FALSE(d->open(path));
        EXPECT_FALSE(d->is_open());
        EXPECT_FALSE(d->error().empty());
        float out[2];
        EXPECT_EQ(d->read(out, 1), 0);
        EXPECT_FALSE(d->seek(0));
        // And the decoder opens a good file afterwards.
        ASSERT_TRUE(d->open(good)) << d->error();
        EXPECT_EQ(d->info().samples, 48000);
        EXPECT_TRUE(d->error().empty());
    }
}

struct HostileCase {
    const char* name;
    void (*write)(const std::string& path, const std::string& good);
    const char* reason;
};

// Headers that state sizes no song has, or that give up half-read: stb_vorbis
// refuses them with a reason and holds little memory meanwhile, and nothing
// once the open has failed (the sanitizer pass names any block left).
// (libsndfile reads past a damaged comment header and opens the first two.)
TEST(StbVorbisMemory, HostileHeadersFailWithAReasonInBoundedMemory) {
    testing_support::TempDir dir("stb_memory_test");
    const std::string good = dir.file("good.ogg");
    write_sound(good, kOgg, 48000, 2, 48000, tone);
    for (const HostileCase& c : {
             HostileCase{"huge_vendor_length", write_huge_vendor_length,
                         "its headers ask for 2048 MiB at once, more than the 16 MiB a block"},
             HostileCase{"huge_comment_count", write_huge_comment_count,
                         "its headers ask for 4097 MiB at once"},
             HostileCase{"damaged_sparse_codebook", write_damaged_sparse_codebook,
                         "its Vorbis set-up header is damaged"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".ogg");
        c.write(path, good);
        plat::StbVorbisDecoder d;
        EXPECT_FALSE(d.open(path));
        EXPECT_NE(d.error().find(c.reason), std::string::npos) << d.error();
        EXPECT_LT(d.memory().peak(), size_t{1} << 20);
        EXPECT_EQ(d.memory().in_use(), 0u);
        ASSERT_TRUE(d.open(good)) << d.error();
        EXPECT_EQ(read_to_end(d).size(), 2u * 48000);
    }
}

// A decoder whose limits lie below what a file needs refuses it, naming the
// limit it would pass; closing frees all it held.
TEST(StbVorbisMemory, LimitsBelowAFilesNeedRefuseIt) {
    testing_support::TempDir dir("stb_memory_test");
    const std::string path = dir.file("song.ogg");
    write_sound(path, kOgg, 44100, 2, 44100, noisy_tone);
    plat::StbVorbisDecoder usual;
    ASSERT_TRUE(usual.open(path)) << usual.error();
    EXPECT_EQ(read_to_end(usual).size(), 2u * 44100);
    const size_t need = usual.memory().peak();
    EXPECT_GT(usual.memory().in_use(), 0u);
    usual.close();
    EXPECT_EQ(usual.memory().in_use(), 0u);

    plat::StbVorbisDecoder small_total(plat::StbMemory::kBlockLimit, need / 2);
    EXPECT_FALSE(small_total.open(path));
    EXPECT_EQ(small_total.error(), "its headers ask for more than the " +
                                       std::to_string((need / 2 + 1023) / 1024) +
                                       " KiB of memory a sound may take");
    EXPECT_EQ(small_total.memory().in_use(), 0u);
    plat::StbVorbisDecoder small_block(1024, plat::StbMemory::kTotalLimit);
    EXPECT_FALSE(small_block.open(path));
    EXPECT_NE(small_block.error().find("at once, more than the 1 KiB a block may take"),
              std::string::npos)
        << small_block.error();
}

// Blocks are counted with their bookkeeping, a resize keeps the contents or,
// refused, the old block, and release_all frees what is left.
TEST(StbVorbisMemory, CountsResizesAndFreesBlocks) {
    plat::StbMemory memory(1000, 1900);
    auto* a = static_cast<char*>(memory.allocate(100));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[99], 0) << "zeroed";
    a[0] = 'x';
    const size_t one = memory.in_use();
    EXPECT_GT(one, 100u);
    EXPECT_EQ(memory.allocate(1001), nullptr);
    EXPECT_EQ(memory.largest_refused(), 1001u);
    a = static_cast<char*>(memory.reallocate(a, 900));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 'x');
    EXPECT_EQ(memory.in_use(), one + 800);
    void* b = memory.allocate(900);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(memory.allocate(900), nullptr) << "the total would pass 1900";
    EXPECT_EQ(memory.reallocate(b, 1000), nullptr);
    plat::StbMemory::release(b);
    EXPECT_EQ(memory.in_use(), one + 800);
    {
        plat::StbMemoryScope scope(memory);
        EXPECT_NE(plat::stb_memory_malloc(10), nullptr);
    }
    EXPECT_EQ(plat::stb_memory_malloc(10), nullptr) << "no memory outside a scope";
    memory.release_all();
    EXPECT_EQ(memory.in_use(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecoderTest,
                         ::testing::Values(DecoderCase{"Sndfile", plat::make_sndfile_decoder},
                                           DecoderCase{"StbVorbis", plat::make_stb_vorbis_decoder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
