// The mixer's cost against libsndfile's own: playing one Ogg Vorbis voice
// (decoding, ring buffer, resampling, mixing) versus decoding the same file
// alone (the same samples decoded), and the cost of a jump in it. Prints the
// play/decode ratio at the end.
// Then the two decoders side by side on a rendered song: libsndfile's and
// stb_vorbis's, decoding it whole and jumping in it.
//
//   mixer_bench [--benchmark_repetitions=9] [--benchmark_filter=...]
// With repetitions, the ratio is taken between the medians, and between the
// kth repetitions of the two for every k (their least and most are printed).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kFrame = 800;  // output frames of one frame of the app

// A 60 s stereo Ogg Vorbis file at rate, written once to the temp folder.
std::string ogg_fixture(int rate) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("rinjapel_mixer_bench_" + std::to_string(rate) + ".ogg");
    if (std::filesystem::exists(path)) return path.string();
    const std::string partial = path.string() + ".part";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", partial.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    std::vector<float> chunk(2 * static_cast<size_t>(rate));
    for (int s = 0; s < kSeconds; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = static_cast<double>(s * rate + i) / rate;
            chunk[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t) +
                                              0.1 * std::sin(2 * M_PI * 3 * t));
            chunk[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 660 * t));
        }
        sf_writef_float(f, chunk.data(), rate);
    }
    sf_close(f);
    std::filesystem::rename(partial, path);
    return path.string();
}

// libsndfile alone doing what a play of the file asks of it: the file opened,
// and all of it after the head the mixer holds from the sound's registration
// decoded to stereo float in app-frame-sized reads. Both benchmarks thus
// open the file once, jump past the head once and decode the same samples.
void BM_SndfileDecode(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::string path = ogg_fixture(rate);
    const auto chunk_frames = static_cast<sf_count_t>(kFrame * rate / plat::Mixer::kOutputRate);
    const auto head = static_cast<sf_count_t>(std::llround(plat::Mixer::kHeadSeconds * rate));
    std::vector<float> chunk(2 * static_cast<size_t>(chunk_frames));
    int64_t frames = 0;
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (sf_seek(f, head, SEEK_SET) != head) {
            state.SkipWithError("cannot jump past the head");
            sf_close(f);
            return;
        }
        sf_count_t got;
        while ((got = sf_readf_float(f, chunk.data(), chunk_frames)) > 0) frames += got;
        benchmark::DoNotOptimize(chunk.data());
        sf_close(f);
    }
    state.counters["source_frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The mixer: one voice of the file played to its end, pump then mix per
// frame, into the same stereo float. The sound is registered once, as the app
// does at its start (its head decoded then); each voice opens the file for
// itself and decodes what follows the head.
void BM_MixerPlay(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    plat::Mixer mixer(false, plat::make_sndfile_decoder);
    const plat::AudioHandle song = mixer.load_sound("song", ogg_fixture(rate));
    std::vector<float> out(2 * kFrame);
    int64_t frames = 0;
    for (auto _ : state) {
        const plat::AudioHandle voice = mixer.start(song, 0, false);
        while (mixer.is_playing(voice)) {
            mixer.pump();
            mixer.mix(out.data(), kFrame);
            frames += kFrame;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output_frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// A jump to a random point of the file, until its first frame is mixed out:
// set_position, pump (seek and decode), mix. Reports the median.
void BM_Jump(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    plat::Mixer mixer(false, plat::make_sndfile_decoder);
    const plat::AudioHandle voice =
        mixer.start(mixer.load_sound("song", ogg_fixture(rate)), 0, true);
    std::vector<float> out(2 * kFrame);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(1.0, kSeconds - 1.0);
    std::vector<double> times;
    for (auto _ : state) {
        const double to = where(random);
        const auto begin = std::chrono::steady_clock::now();
        mixer.set_position(voice, to);
        mixer.pump();
        mixer.mix(out.data(), kFrame);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["max_ms"] = times.empty() ? 0 : times.back();
}

// The decoder a benchmark's first argument names: 0 libsndfile, 1 stb_vorbis.
std::unique_ptr<plat::Decoder> song_decoder(benchmark::State& state) {
    std::unique_ptr<plat::Decoder> d =
        state.range(0) == 0 ? plat::make_sndfile_decoder() : plat::make_stb_vorbis_decoder();
    state.SetLabel(state.range(0) == 0 ? "libsndfile" : "stb_vorbis");
    if (!d->open(RINJAPEL_SONG))
        state.SkipWithError(("cannot open " RINJAPEL_SONG ": " + d->error()).c_str());
    return d;
}

// A rendered song decoded whole through the seam, in app-frame-sized reads.
void BM_DecodeSong(benchmark::State& state) {
    std::vector<float> chunk(2 * kFrame);
    int64_t frames = 0;
    for (auto _ : state) {
        const std::unique_ptr<plat::Decoder> d = song_decoder(state);
        int64_t got;
        while ((got = d->read(chunk.data(), kFrame)) > 0) frames += got;
        benchmark::DoNotOptimize(chunk.data());
    }
    state.counters["source_frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// A jump to a random frame of the song and the read of one app frame there.
void BM_SeekSong(benchmark::State& state) {
    const std::unique_ptr<plat::Decoder> d = song_decoder(state);
    if (!d->is_open()) return;
    std::vector<float> chunk(2 * kFrame);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> where(0, d->info().samples - kFrame);
    for (auto _ : state) {
        d->seek(where(random));
        benchmark::DoNotOptimize(d->read(chunk.data(), kFrame));
    }
}

// The most memory stb_vorbis holds for one song, over every rendered song
// beside RINJAPEL_SONG, each opened and decoded whole (set against the
// limits StbMemory keeps to).
void BM_StbMemoryOfTheSongs(benchmark::State& state) {
    const std::filesystem::path songs = std::filesystem::path(RINJAPEL_SONG).parent_path();
    std::vector<float> chunk(2 * kFrame);
    size_t most = 0;
    int count = 0;
    for (auto _ : state) {
        for (const auto& entry : std::filesystem::directory_iterator(songs)) {
            if (entry.path().extension() != ".ogg") continue;
            plat::StbVorbisDecoder d;
            if (!d.open(entry.path().string())) {
                state.SkipWithError(("cannot open " + entry.path().string()).c_str());
                return;
            }
            while (d.read(chunk.data(), kFrame) > 0) {
            }
            most = std::max(most, d.memory().peak());
            ++count;
        }
    }
    state.counters["songs"] = count / static_cast<double>(state.iterations());
    state.counters["most_KiB"] = static_cast<double>(most) / 1024;
    state.counters["block_limit_KiB"] = plat::StbMemory::kBlockLimit / 1024.0;
    state.counters["total_limit_KiB"] = plat::StbMemory::kTotalLimit / 1024.0;
}

}  // namespace

BENCHMARK(BM_StbMemoryOfTheSongs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekSong)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SndfileDecode)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerPlay)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jump)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

namespace {

// Prints as usual, and keeps every run's time per iteration by name, in the
// order the repetitions ran.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const double per_iteration = run.real_accumulated_time / run.iterations;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = per_iteration;
            else if (run.run_type == Run::RT_Iteration)
                seconds[run.run_name.str()].push_back(per_iteration);
        }
    }
    // The median of the repetitions where there were some, else the run.
    double time(const std::string& name) const {
        const auto median = medians.find(name);
        if (median != medians.end()) return median->second;
        const auto run = seconds.find(name);
        return run != seconds.end() && !run->second.empty() ? run->second.front() : 0;
    }
    // The ratios of the kth repetition of one to the kth of the other.
    std::vector<double> paired_ratios(const std::string& top, const std::string& bottom) const {
        std::vector<double> ratios;
        const auto a = seconds.find(top), b = seconds.find(bottom);
        if (a == seconds.end() || b == seconds.end()) return ratios;
        for (size_t k = 0; k < std::min(a->second.size(), b->second.size()); ++k)
            ratios.push_back(a->second[k] / b->second[k]);
        return ratios;
    }
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, double> medians;
};

}  // namespace

// Runs the benchmarks, then prints the play/decode ratio per rate: between
// the medians, and the least and most of the repetitions paired in order.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* rate : {"44100", "48000"}) {
        const std::string play = std::string("BM_MixerPlay/") + rate;
        const std::string decode = std::string("BM_SndfileDecode/") + rate;
        if (reporter.time(play) == 0 || reporter.time(decode) == 0) continue;
        std::printf("play/decode ratio at %s Hz: %.3f", rate,
                    reporter.time(play) / reporter.time(decode));
        const std::vector<double> paired = reporter.paired_ratios(play, decode);
        if (paired.size() > 1)
            std::printf(", paired repetitions %.3f to %.3f over %zu",
                        *std::min_element(paired.begin(), paired.end()),
                        *std::max_element(paired.begin(), paired.end()), paired.size());
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
