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

#include "platform/audio/sndfile_decoder.h"
#include "platform/audio/stb_vorbis_decoder.h"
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
        EXPECT_EQ(d->info().frames, c.frames);
        EXPECT_EQ(d->info().rate, c.rate);
        EXPECT_EQ(d->info().channels, c.channels);
        EXPECT_FALSE(d->length_found());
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
    EXPECT_TRUE(d->length_found());
    EXPECT_GT(d->info().frames, 48000);
    EXPECT_LT(d->info().frames, 2 * 48000);
    const std::vector<float> got = read_to_end(*d);
    EXPECT_EQ(got.size(), static_cast<size_t>(2 * d->info().frames));
    expect_samples(got, reference_stereo(whole), 0, kTolerance);
    ASSERT_TRUE(d->seek(d->info().frames / 2));
    float out[2];
    EXPECT_EQ(d->read(out, 1), 1);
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
        EXPECT_EQ(d->info().frames, 48000);
        EXPECT_TRUE(d->error().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecoderTest,
                         ::testing::Values(DecoderCase{"Sndfile", plat::make_sndfile_decoder},
                                           DecoderCase{"StbVorbis", plat::make_stb_vorbis_decoder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
