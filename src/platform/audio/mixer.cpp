// The mixer keeps, for every sound, its first fraction of a second decoded
// (the head), so that a voice sounds the moment it starts. A voice of a sound
// longer than its head streams the rest through a ring buffer of its own,
// which pump() fills from a decoder of its own. A voice thus reads its samples
// from the head while it is in the head, and from its ring past it; a looping
// voice's ring runs head_samples .. samples-1 and on again from head_samples.
// Heads and rings of sounds at the output rate hold what the decoder gave; a
// sample that is not a number (or is infinite) becomes silence as it is
// mixed (at other rates, as it is decoded). A voice sounding alone is
// copied straight into the output, and the sum is clamped only where it
// leaves [-1, 1].
//
// One lock guards all the shared state; it is held for bookkeeping, for
// copying into or out of the rings and for the mix itself, never while a file
// is opened, sought or decoded.
#include "mixer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "decoder.h"
#include "platform/files.h"
#include "platform/log.h"

namespace plat {
namespace {

constexpr int kRate = Mixer::kOutputRate;
constexpr double kRingSeconds = 1.0;          // streamed ahead, per voice
constexpr int kBlockSamples = 1024;           // output samples a voice renders at a time
constexpr int kLowWaterOutputSamples = 4096;  // a pump always covers this much of every voice
constexpr int64_t kChunkSamples = 8192;       // samples decoded per lock round
constexpr int kMaxRate = 8 * kRate;           // fastest source rate accepted
constexpr size_t kEndedRecords = 256;         // ended voices still answered for
constexpr size_t kMaxTails = 32;              // fades of left sounds at once

struct Sound {
    std::string name;
    std::string path;
    bool ok = false;
    bool pending = false;  // its file comes later
    bool partial = false;  // its file is still coming: decoders read what has come
    bool wanted = false;   // a voice has waited for it since the wanted were last taken
    int64_t samples = 0;   // the sound's length in samples of its own rate
    int rate = kRate;
    int64_t head_samples = 0;
    std::vector<float> head;  // stereo samples 0 .. head_samples-1

    // Under the lock.
    uint64_t grown = 0;            // bumped each time more of its file has come
    uint32_t last_voice = 0;       // the most recent voice started
    bool last_voice_live = false;  // it still plays or is paused
    double last_final = 0;         // where it ended or was stopped
    uint64_t last_end_serial = 0;  // when it did
    bool has_set_point = false;
    bool set_point_pending = false;  // set since the latest start
    int64_t set_point = 0;           // samples
    uint64_t set_point_serial = 0;

    double length() const { return static_cast<double>(samples) / rate; }
    bool streams() const { return samples > head_samples; }
};

struct Stream {
    // Under the lock. The ring holds count samples from read_index on; the
    // first of them is source sample front (the next to come when empty).
    std::vector<float> ring;
    int64_t capacity = 0;
    int64_t read_index = 0;
    int64_t count = 0;
    int64_t front = 0;
    uint64_t generation = 1;  // bumped when a jump empties the ring
    // Its decoder has reached the end of what has come of a file still
    // coming: the ring fills again once more has come.
    bool dry = false;

    // pump() only.
    std::unique_ptr<Decoder> decoder;
    bool opened = false;
    uint64_t opened_grown = 0;  // the sound's grown when the decoder was opened
    // The decoder was opened on a file still coming: it ends where that file
    // had come to, even once the file is whole.
    bool opened_partial = false;
    bool broken = false;  // decodes as silence
    int64_t next_sample = 0;
    uint64_t decoded_generation = 0;
};

struct Voice {
    uint32_t id = 0;
    Sound* sound = nullptr;
    int priority = 0;
    bool loop = false;
    bool paused = false;
    bool ended = false;  // stopped or ended by itself; reaped by pump()
    int64_t pos = 0;     // source sample of the next sample to mix
    int phase = 0;       // fraction of a source sample past pos, in 1/kRate
    int ramp = 0;        // output samples mixed since the last fade-in began
    float last[2] = {0, 0};
    std::unique_ptr<Stream> stream;  // for a sound longer than its head

    double position() const {
        return (static_cast<double>(pos) + static_cast<double>(phase) / kRate) / sound->rate;
    }
};

struct EndedVoice {
    uint32_t id = 0;
    const Sound* sound = nullptr;
    double position = 0;
};

struct Tail {
    float value[2] = {0, 0};
    int left = 0;
    int from = 0;  // the sample of the block being mixed it begins at
};

// Samples a source rate needs for a stretch of output samples
int64_t source_samples_for(int64_t output_samples, int rate) {
    return (output_samples * rate + kRate - 1) / kRate;
}

// A sample that is not a number, or is infinite, is silence (v - v is NaN
// for those alone)
inline float number_or_zero(float v) {
    return v - v == 0.0f ? v : 0.0f;
}

// Adds count floats of src into dst, what is not a number as silence, in
// runs the compiler vectorises
void add_numbers(float* __restrict dst, const float* __restrict src, int64_t count) {
    constexpr int kRun = 16;
    int64_t i = 0;
    for (; i + kRun <= count; i += kRun)
        for (int k = 0; k < kRun; ++k) dst[i + k] += number_or_zero(src[i + k]);
    for (; i < count; ++i) dst[i] += number_or_zero(src[i]);
}

// Makes every one of count floats that is not a number silence, in runs the
// compiler vectorises
void silence_non_numbers(float* v, int64_t count) {
    constexpr int kRun = 16;
    int64_t i = 0;
    for (; i + kRun <= count; i += kRun)
        for (int k = 0; k < kRun; ++k) v[i + k] = number_or_zero(v[i + k]);
    for (; i < count; ++i) v[i] = number_or_zero(v[i]);
}

// Reads up to samples stereo samples of a sound at rate from a decoder. At
// the output rate they are kept as they are, to be silenced where they are
// not numbers as they are mixed; at another rate, where interpolation mixes
// neighbours, they are silenced now.
int64_t read_samples(Decoder& decoder, int rate, float* out, int64_t samples) {
    const int64_t got = decoder.read(out, samples);
    if (rate != kRate) silence_non_numbers(out, 2 * got);
    return got;
}

// Whether every one of count floats is a number within [-1, 1]. A float's
// magnitude orders as its bits do, sign aside, and NaN and infinity lie above
// every number: one integer test, four lanes at a time, in two chains.
bool within_unit_portable(const float* v, int64_t count) {
    using Lanes = int32_t __attribute__((vector_size(16)));
    constexpr int32_t kOneBits = 0x3f800000;
    Lanes outside = {}, outside_too = {};
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Lanes a, b;
        std::memcpy(&a, v + i, sizeof a);
        std::memcpy(&b, v + i + 4, sizeof b);
        outside |= (a & 0x7fffffff) > kOneBits;
        outside_too |= (b & 0x7fffffff) > kOneBits;
    }
    outside |= outside_too;
    int32_t any = outside[0] | outside[1] | outside[2] | outside[3];
    for (; i < count; ++i) {
        int32_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        any |= (bits & 0x7fffffff) > kOneBits;
    }
    return any == 0;
}

#if defined(__x86_64__)
// The same test where the processor has AVX2: the greatest magnitude's bits,
// eight lanes at a time in four chains, set against those of 1
__attribute__((target("avx2"))) bool within_unit_avx2(const float* v, int64_t count) {
    using Lanes = uint32_t __attribute__((vector_size(32)));
    Lanes most = {}, most_b = {}, most_c = {}, most_d = {};
    int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        Lanes a, b, c, d;
        std::memcpy(&a, v + i, sizeof a);
        std::memcpy(&b, v + i + 8, sizeof b);
        std::memcpy(&c, v + i + 16, sizeof c);
        std::memcpy(&d, v + i + 24, sizeof d);
        a &= 0x7fffffff;
        b &= 0x7fffffff;
        c &= 0x7fffffff;
        d &= 0x7fffffff;
        most = a > most ? a : most;
        most_b = b > most_b ? b : most_b;
        most_c = c > most_c ? c : most_c;
        most_d = d > most_d ? d : most_d;
    }
    most = most_b > most ? most_b : most;
    most_c = most_d > most_c ? most_d : most_c;
    most = most_c > most ? most_c : most;
    uint32_t greatest = 0;
    for (int k = 0; k < 8; ++k) greatest = std::max<uint32_t>(greatest, most[k]);
    return greatest <= 0x3f800000 && within_unit_portable(v + i, count - i);
}
#endif

// Whether every one of count floats is a number within [-1, 1], by the
// processor's widest test
bool within_unit(const float* v, int64_t count) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return within_unit_avx2(v, count);
#endif
    return within_unit_portable(v, count);
}

// Opens a decoder on path, a regular file within the size of a sound; false
// with the reason in why
bool open_checked(Decoder& decoder, const std::string& path, std::string& why) {
    // A folder, a device or a pipe would block or fail in the decoder.
    if (!check_file(path, kMaxSoundBytes, why)) return false;
    if (decoder.open(path)) return true;
    why = decoder.error().empty() ? "not a sound file that can be read" : decoder.error();
    return false;
}

// Clamps count floats to [-1, 1] where any lies outside; what is not a
// number, or is infinite, becomes silence
void clamp_all(float* out, int64_t count) {
    if (within_unit(out, count)) return;
    for (int64_t i = 0; i < count; ++i) out[i] = std::clamp(number_or_zero(out[i]), -1.0f, 1.0f);
}

// Adds samples of a contiguous run of source samples at rate into dst, by
// linear interpolation, what is not a number as silence; returns the samples
// rendered, the source samples passed and the last sample rendered. With
// kStore it writes them there instead, at the output rate as they are (for
// clamp_all to mend). Samples at another rate are numbers already.
template <bool kStore>
int resample(const float* __restrict src, int64_t avail, int rate, int& phase,
             float* __restrict dst, int samples, int64_t& consumed, float* last) {
    if (rate == kRate) {
        const int n = static_cast<int>(std::min<int64_t>(avail, samples));
        if (kStore)
            std::memcpy(dst, src, sizeof(float) * 2 * static_cast<size_t>(n));
        else
            add_numbers(dst, src, 2 * n);
        if (n > 0) {
            last[0] = number_or_zero(src[2 * n - 2]);
            last[1] = number_or_zero(src[2 * n - 1]);
        }
        consumed = n;
        return n;
    }
    // Output sample j stands (phase + j * rate) / kRate source samples past
    // src[0]. How many samples the run allows, and where the last one leaves
    // the voice, are worked out exactly; within the run the place steps on in
    // 32.32 fixed point, rounded down so that it never reads past the run.
    const int64_t reach = (rate + kRate - 1) / kRate;  // most samples one step passes
    const int64_t room = (avail - reach) * kRate - phase;
    const int n =
        room <= 0 ? 0 : static_cast<int>(std::min<int64_t>(samples, (room + rate - 1) / rate));
    const uint64_t step = (static_cast<uint64_t>(rate) << 32) / kRate;
    uint64_t place = (static_cast<uint64_t>(phase) << 32) / kRate;
    constexpr float kFraction = 1.0f / (1 << 23);  // the weight keeps 23 bits
    float left = last[0], right = last[1];
    for (int j = 0; j < n; ++j, place += step) {
        // Samples move as 8-byte pairs, which the compiler keeps in one register.
        float a[2], b[2], sum[2] = {0, 0};
        std::memcpy(a, src + 2 * (place >> 32), sizeof a);
        std::memcpy(b, src + 2 * (place >> 32) + 2, sizeof b);
        if (!kStore) std::memcpy(sum, dst + 2 * j, sizeof sum);
        const float w =
            static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(place) >> 9)) * kFraction;
        left = a[0] + (b[0] - a[0]) * w;
        right = a[1] + (b[1] - a[1]) * w;
        sum[0] += left;
        sum[1] += right;
        std::memcpy(dst + 2 * j, sum, sizeof sum);
    }
    const int64_t at = phase + static_cast<int64_t>(n) * rate;
    last[0] = left;
    last[1] = right;
    consumed = at / kRate;
    phase = static_cast<int>(at % kRate);
    return n;
}

}  // namespace

struct Mixer::Impl {
    mutable std::mutex m;
    std::condition_variable wake_cv;
    bool wake = false;  // the worker has work
    bool quit = false;
    uint64_t worker_rounds = 0;
    std::mutex pump_m;  // one pump at a time
    std::thread worker;

    std::vector<std::unique_ptr<Sound>> sounds;  // a sound's id is its index + 1
    std::unordered_map<std::string, uint32_t> by_name;
    std::vector<std::unique_ptr<Voice>> voices;  // oldest first, ended ones until reaped
    std::array<EndedVoice, kEndedRecords> ended{};
    size_t ended_next = 0;
    std::array<Tail, kMaxTails> tails{};
    int fading_tails = 0;  // tails with samples left
    uint32_t next_voice = 1;
    uint64_t serial = 0;
    bool suspended = false;
    // The gain on the whole mix, after the sum and before the clamp (a
    // volume ceiling, a fade); a change goes there over one block.
    float gain = 1, gain_target = 1;
    bool threaded = false;
    Mixer::Announced announced;         // set: sounds arrive later
    std::vector<Mixer::Wanted> wanted;  // sounds on their way, not yet taken
    DecoderFactory make_decoder;        // set at construction, only called after

    std::vector<float> block = std::vector<float>(2 * kBlockSamples);
    std::vector<Voice*> streaming;  // pump()'s list of voices to fill
    // Source samples of a block that crosses a seam: the end of the head or
    // of the ring's memory, or a loop's wrap.
    std::vector<float> gathered = reserved(2 * (kBlockSamples * (kMaxRate / kRate) + 8));

    // An empty vector that can grow to n floats without allocating
    static std::vector<float> reserved(size_t n) {
        std::vector<float> v;
        v.reserve(n);
        return v;
    }

    // The sound a handle names, or null
    Sound* sound_of(AudioHandle h) const {
        if (!h.is_sound() || h.id == 0 || h.id > sounds.size()) return nullptr;
        return sounds[h.id - 1].get();
    }

    // The live voice a handle names, or null
    Voice* voice_of(AudioHandle h) const {
        if (!h.is_voice()) return nullptr;
        for (const auto& v : voices)
            if (v->id == h.id && !v->ended) return v.get();
        return nullptr;
    }

    // The record of an ended voice, or null
    const EndedVoice* ended_of(AudioHandle h) const {
        if (!h.is_voice() || h.id == 0) return nullptr;
        for (const EndedVoice& e : ended)
            if (e.id == h.id) return &e;
        return nullptr;
    }

    // Calls f on every live voice a handle names
    template <typename F>
    void for_each(AudioHandle h, F f) {
        if (Voice* v = voice_of(h)) {
            f(*v);
            return;
        }
        const Sound* s = sound_of(h);
        if (s == nullptr) return;
        for (const auto& v : voices)
            if (v->sound == s && !v->ended) f(*v);
    }

    // Whether any live voice a handle names passes pred
    template <typename P>
    bool any(AudioHandle h, P pred) const {
        if (const Voice* v = voice_of(h)) return pred(*v);
        const Sound* s = sound_of(h);
        if (s == nullptr) return false;
        for (const auto& v : voices)
            if (v->sound == s && !v->ended && pred(*v)) return true;
        return false;
    }

    // Fades out what a voice was sounding, from its last output sample (from
    // the sample at of the block being mixed)
    void leave(Voice& v, int at = 0) {
        if (!v.paused && !suspended && (v.last[0] != 0 || v.last[1] != 0)) {
            for (Tail& t : tails) {
                if (t.left > 0) continue;
                t.value[0] = v.last[0];
                t.value[1] = v.last[1];
                t.left = kRampSamples;
                t.from = at;
                ++fading_tails;
                break;
            }
        }
        v.last[0] = v.last[1] = 0;
        v.ramp = 0;
    }

    // Ends a voice for good, remembering where; a stopped one fades out
    void end(Voice& v, double final_position, bool fade = true) {
        if (fade) leave(v);
        v.ended = true;
        wake = true;  // the worker closes its file
        ended[ended_next] = EndedVoice{v.id, v.sound, final_position};
        ended_next = (ended_next + 1) % kEndedRecords;
        if (v.sound->last_voice == v.id) {
            v.sound->last_voice_live = false;
            v.sound->last_final = final_position;
            v.sound->last_end_serial = ++serial;
        }
    }

    // Moves a voice to a source sample, emptying its ring unless it already
    // holds what comes next
    void jump(Voice& v, int64_t sample) {
        const Sound& s = *v.sound;
        leave(v);
        v.pos = std::clamp<int64_t>(sample, 0, s.samples);
        v.phase = 0;
        if (!v.stream) return;
        Stream& st = *v.stream;
        int64_t next = std::max(v.pos, s.head_samples);
        if (v.pos == s.samples && v.loop) next = s.head_samples;
        if (st.front == next) return;
        st.count = 0;
        st.front = next;
        ++st.generation;
        wake = true;
    }

    // Puts a voice at a source sample of its sound and gives it a ring
    // where the sound is longer than its head
    void place_at(Voice& v, int64_t at) {
        const Sound& s = *v.sound;
        v.pos = std::clamp<int64_t>(at, 0, s.samples);
        v.phase = 0;
        if (!s.streams()) return;
        v.stream = std::make_unique<Stream>();
        // Without a worker, pump() runs before every mix: twice what one
        // pump covers is enough, and stays in the cache.
        const int64_t low_water = source_samples_for(kLowWaterOutputSamples, s.rate) + 4;
        v.stream->capacity =
            threaded ? std::max<int64_t>(std::llround(kRingSeconds * s.rate), 2 * low_water)
                     : 2 * low_water;
        v.stream->front = std::max(v.pos, s.head_samples);
        if (v.pos == s.samples && v.loop) v.stream->front = s.head_samples;
    }

    // Drops samples from the front of a voice's ring as they are mixed out
    void pop(Voice& v, int64_t n) {
        Stream& st = *v.stream;
        st.read_index = (st.read_index + n) % st.capacity;
        st.count -= n;
        st.front += n;
        if (st.front == v.sound->samples && v.loop) st.front = v.sound->head_samples;
    }

    // Moves a voice on by n source samples, wrapping a looping one
    void advance(Voice& v, int64_t n) {
        const Sound& s = *v.sound;
        while (n > 0) {
            if (v.pos >= s.samples) {
                if (!v.loop) return;
                v.pos = 0;
            }
            int64_t d;
            if (v.pos < s.head_samples) {
                d = std::min(s.head_samples - v.pos, n);
            } else {
                d = std::min(s.samples - v.pos, n);
                pop(v, d);
            }
            v.pos += d;
            n -= d;
        }
        if (v.pos >= s.samples && v.loop) v.pos = 0;
    }

    // Copies up to want of a voice's coming source samples into gathered,
    // across the end of the head, the ring's wrap and a loop's wrap; samples
    // past the end of a sound that does not loop are silence
    int64_t gather(const Voice& v, int64_t want) {
        const Sound& s = *v.sound;
        gathered.resize(static_cast<size_t>(2 * want));
        float* out = gathered.data();
        int64_t got = 0, f = v.pos, used = 0;
        while (got < want) {
            if (f >= s.samples) {
                if (!v.loop) {
                    std::fill(out + 2 * got, out + 2 * want, 0.0f);
                    return want;
                }
                f = 0;
            }
            int64_t d;
            if (f < s.head_samples) {
                d = std::min(s.head_samples - f, want - got);
                std::memcpy(out + 2 * got, s.head.data() + 2 * f, sizeof(float) * 2 * d);
            } else {
                const Stream& st = *v.stream;
                const int64_t at = (st.read_index + used) % st.capacity;
                d = std::min({st.count - used, s.samples - f, want - got, st.capacity - at});
                if (d <= 0) break;
                std::memcpy(out + 2 * got, st.ring.data() + 2 * at, sizeof(float) * 2 * d);
                used += d;
            }
            f += d;
            got += d;
        }
        return got;
    }

    // Adds up to samples of a voice into dst (or, with store, writes them
    // there), fewer if its ring runs dry; its last output sample is kept in
    // v.last
    int render(Voice& v, float* dst, int samples, bool store) {
        const Sound& s = *v.sound;
        int j = 0;
        while (j < samples) {
            if (v.pos >= s.samples) {
                if (!v.loop) {
                    end(v, s.length(), false);
                    break;
                }
                v.pos = 0;
            }
            // At the output rate any run is taken as it lies; interpolation
            // needs the samples the stretch reaches, gathered across seams.
            const int64_t need =
                s.rate == kRate
                    ? 1
                    : (static_cast<int64_t>(v.phase) + static_cast<int64_t>(samples - j) * s.rate) /
                              kRate +
                          3;
            const float* src = nullptr;
            int64_t avail = 0;
            if (v.pos < s.head_samples) {
                src = s.head.data() + 2 * v.pos;
                avail = s.head_samples - v.pos;
            } else if (v.stream->count > 0) {
                const Stream& st = *v.stream;
                src = st.ring.data() + 2 * st.read_index;
                avail = std::min({st.count, st.capacity - st.read_index, s.samples - v.pos});
            }
            if (avail < need) {
                avail = gather(v, need);
                src = gathered.data();
            }
            int64_t consumed = 0;
            const int done = store ? resample<true>(src, avail, s.rate, v.phase, dst + 2 * j,
                                                    samples - j, consumed, v.last)
                                   : resample<false>(src, avail, s.rate, v.phase, dst + 2 * j,
                                                     samples - j, consumed, v.last);
            advance(v, consumed);
            j += done;
            if (done == 0) {
                // A file still coming has run out under the voice: it waits
                // there, faded out, and fades in again once more has come.
                if (v.stream && v.stream->dry) leave(v, j);
                break;
            }
        }
        if (!v.loop && v.pos >= s.samples && !v.ended) {
            v.pos = s.samples;
            v.phase = 0;
            end(v, s.length(), false);
        }
        return j;
    }

    // Whether a voice adds to the mix
    static bool audible(const Voice& v) { return !v.ended && !v.paused && !v.sound->pending; }

    // Writes the sum of the voices and the fades of left sounds into out,
    // clamped to [-1, 1]. A voice sounding alone is written straight into
    // out, without the adding.
    void mix_block(float* out, int samples) {
        int sounding = 0;
        for (const auto& v : voices) sounding += audible(*v) ? 1 : 0;
        const bool alone = sounding == 1 && fading_tails == 0;
        if (!alone) std::fill(out, out + 2 * samples, 0.0f);
        for (const auto& vp : voices) {
            Voice& v = *vp;
            if (!audible(v)) continue;
            // Fading in, a voice that does not sound alone is rendered apart,
            // scaled, then added.
            const bool fading = v.ramp < kRampSamples;
            float* dst = fading && !alone ? block.data() : out;
            if (dst != out) std::fill(dst, dst + 2 * samples, 0.0f);
            const int n = render(v, dst, samples, alone);
            if (alone) std::fill(out + 2 * n, out + 2 * samples, 0.0f);
            if (fading) {
                for (int i = 0; i < n && v.ramp < kRampSamples; ++i, ++v.ramp) {
                    const float g = static_cast<float>(v.ramp + 1) / kRampSamples;
                    dst[2 * i] *= g;
                    dst[2 * i + 1] *= g;
                }
                if (dst != out) add_numbers(out, dst, 2 * n);
                if (n > 0) {
                    v.last[0] = number_or_zero(dst[2 * n - 2]);
                    v.last[1] = number_or_zero(dst[2 * n - 1]);
                }
            }
            if (v.ended) v.last[0] = v.last[1] = 0;
        }
        for (Tail& t : tails) {
            if (fading_tails == 0) break;
            if (t.left == 0) continue;
            for (int i = t.from; i < samples && t.left > 0; ++i, --t.left) {
                const float g = static_cast<float>(t.left) / (kRampSamples + 1);
                out[2 * i] += t.value[0] * g;
                out[2 * i + 1] += t.value[1] * g;
            }
            t.from = 0;
            if (t.left == 0) --fading_tails;
        }
        apply_gain(out, samples);
        clamp_all(out, 2 * static_cast<int64_t>(samples));
    }

    // Scales a block by the output gain, moving from the last gain to the
    // one asked for across the block so that a change does not click
    void apply_gain(float* out, int samples) {
        if (gain == 1 && gain_target == 1) return;
        const float step = (gain_target - gain) / static_cast<float>(std::max(samples, 1));
        for (int i = 0; i < samples; ++i) {
            const float g = gain + step * static_cast<float>(i + 1);
            out[2 * i] *= g;
            out[2 * i + 1] *= g;
        }
        gain = gain_target;
    }

    // Decodes a voice's samples into its ring until it holds target samples
    void fill(Voice& v, int64_t target) {
        const Sound& s = *v.sound;
        Stream& st = *v.stream;
        target = std::min(target, st.capacity);
        for (;;) {
            std::unique_lock lock(m);
            if (v.ended) return;
            if (st.ring.empty()) {
                lock.unlock();
                std::vector<float> ring(static_cast<size_t>(2 * st.capacity));
                lock.lock();
                if (v.ended) return;
                st.ring.swap(ring);
            }
            const int64_t want = target - st.count;
            if (want <= 0) return;
            const uint64_t generation = st.generation;
            const bool sought = st.decoded_generation != generation;
            const bool partial = s.partial;
            const uint64_t grown = s.grown;
            // Dry, and nothing more has come: nothing to do until it does.
            if (st.dry && !sought && grown == st.opened_grown) return;
            const int64_t write = (st.read_index + st.count) % st.capacity;
            const int64_t k = std::min({want, st.capacity - write, kChunkSamples});
            float* dst = st.ring.data() + 2 * write;
            if (sought) {
                st.next_sample = st.front;  // a jump has emptied the ring
                st.decoded_generation = generation;
            }
            const bool reopen = st.opened && grown != st.opened_grown && (st.dry || sought);
            lock.unlock();

            bool dry = false;
            if (!st.opened || reopen) {
                // A file still coming is opened again on what has come since.
                st.opened = true;
                st.opened_grown = grown;
                st.opened_partial = partial;
                if (!st.decoder) st.decoder = make_decoder();
                std::string why;
                if (open_checked(*st.decoder, s.path, why) && !st.decoder->seek(st.next_sample))
                    why = "it cannot be read from frame " + std::to_string(st.next_sample);
                if (!why.empty() && partial) {
                    dry = true;  // not come so far yet
                } else if (!why.empty()) {
                    log_format(LogCategory::Audio, "cannot stream \"%s\": %s",
                               printable(s.path, kWholePath).c_str(), why.c_str());
                    st.broken = true;
                }
            } else if (sought && !st.broken && !st.decoder->seek(st.next_sample)) {
                if (partial)
                    dry = true;
                else
                    st.broken = true;
            }
            const int64_t produced = dry ? 0 : decode(v, dst, k, partial, dry);

            lock.lock();
            if (v.ended || st.generation != generation) continue;
            st.count += produced;
            st.dry = dry;
            // At the end of what the decoder was opened on, with more come
            // since: opened again on it, at once.
            if (dry && s.grown != st.opened_grown) continue;
            // Done at the end of what has come, at the end of a sound that
            // does not loop, or with the ring as full as asked.
            if (dry || produced < k || st.count >= target) return;
        }
    }

    // Decodes the next k samples of a voice's stream into dst, wrapping a
    // looping one back to the end of the head; silence where the file fails.
    // A file still coming (partial) is read only as far as it has come, and
    // dry tells when that is reached.
    int64_t decode(const Voice& v, float* dst, int64_t k, bool partial, bool& dry) {
        const Sound& s = *v.sound;
        Stream& st = *v.stream;
        int64_t got = 0;
        while (got < k) {
            if (st.next_sample >= s.samples) {
                if (!v.loop) break;
                st.next_sample = s.head_samples;
                if (!st.broken && !st.decoder->seek(st.next_sample)) st.broken = true;
            }
            const int64_t d = std::min(k - got, s.samples - st.next_sample);
            const int64_t r = st.broken ? 0 : read_samples(*st.decoder, s.rate, dst + 2 * got, d);
            if (r < d && (partial || st.opened_partial) && !st.broken) {
                st.next_sample += r;
                dry = true;
                return got + r;
            }
            std::fill(dst + 2 * (got + r), dst + 2 * (got + d), 0.0f);
            st.next_sample += d;
            got += d;
        }
        return got;
    }

    // Closes the ended voices and tops up the rings of the others
    void pump() {
        std::lock_guard pump_lock(pump_m);
        std::vector<std::unique_ptr<Voice>> reaped;
        streaming.clear();
        {
            std::lock_guard lock(m);
            for (auto& v : voices)
                if (v->ended) reaped.push_back(std::move(v));
            std::erase(voices, nullptr);
            for (const auto& v : voices)
                if (v->stream) streaming.push_back(v.get());
        }
        reaped.clear();
        for (Voice* v : streaming)
            fill(*v, source_samples_for(kLowWaterOutputSamples, v->sound->rate) + 4);
        if (!threaded) return;
        for (Voice* v : streaming) fill(*v, v->stream->capacity);
    }

    // Whether the worker has work: a voice to close, or a voice mixing on
    // whose ring has run down to half and can still grow. Under the lock.
    bool wants_pump() const {
        for (const auto& v : voices) {
            if (v->ended) return true;
            if (!v->stream || v->paused || v->stream->dry) continue;
            const Stream& st = *v->stream;
            const bool can_grow = v->loop || st.front + st.count < v->sound->samples;
            if (can_grow && 2 * st.count <= st.capacity) return true;
        }
        return false;
    }

    // The worker thread's loop: a pump each time it is woken, and no
    // wake-ups while no voice needs decoding
    void run(Mixer& mixer) {
        std::unique_lock lock(m);
        while (!quit) {
            wake = false;
            ++worker_rounds;
            lock.unlock();
            mixer.pump();
            lock.lock();
            wake_cv.wait(lock, [this] { return wake || quit; });
        }
    }

    bool arrive(AudioHandle sound, bool whole);

    // Whether a voice waits for more of its file: pending, or still coming
    // and run out of what has come
    static bool waits(const Voice& v) {
        if (v.ended || v.paused) return false;
        if (v.sound->pending) return true;
        if (!v.stream || !v.stream->dry || v.pos < v.sound->head_samples) return false;
        return v.stream->count < source_samples_for(kBlockSamples, v.sound->rate);
    }

    // Wakes the worker if a request wants decoding
    void notify() {
        if (threaded) wake_cv.notify_one();
    }
};

// Creates the mixer and, if threaded, its decoding worker
Mixer::Mixer(bool threaded, DecoderFactory make_decoder) : impl_(std::make_unique<Impl>()) {
    impl_->threaded = threaded;
    impl_->make_decoder = std::move(make_decoder);
    if (threaded) impl_->worker = std::thread([this] { impl_->run(*this); });
}

// Stops the worker; the voices' files close with them
Mixer::~Mixer() {
    if (impl_->worker.joinable()) {
        {
            std::lock_guard lock(impl_->m);
            impl_->quit = true;
        }
        impl_->wake_cv.notify_one();
        impl_->worker.join();
    }
}

namespace {

// Reads a sound file's info and head into sound; false (named on stderr)
// where it cannot be played. With announced, the file is still coming: it
// has the length announced, and false (quietly) while what has come does
// not yet hold its head.
bool read_sound(Sound& sound, Decoder& decoder, const Sound* announced = nullptr) {
    const std::string& path = sound.path;
    std::string why;
    if (announced != nullptr) {
        if (announced->samples <= 0 || !open_checked(decoder, path, why)) return false;
        const SoundInfo& info = decoder.info();
        if (info.rate < 1 || info.rate > kMaxRate) return false;
        sound.samples = std::llround(announced->length() * info.rate);
        sound.rate = info.rate;
        sound.head_samples =
            std::min<int64_t>(sound.samples, std::llround(Mixer::kHeadSeconds * info.rate));
        if (info.samples < sound.head_samples) return false;
        sound.head.resize(static_cast<size_t>(2 * sound.head_samples));
        int64_t got = 0;
        while (got < sound.head_samples) {
            const int64_t r = read_samples(decoder, sound.rate, sound.head.data() + 2 * got,
                                           sound.head_samples - got);
            if (r <= 0) return false;
            got += r;
        }
        sound.ok = true;
        return true;
    }
    if (!open_checked(decoder, path, why)) {
        log_format(LogCategory::Audio, "cannot load \"%s\": %s",
                   printable(path, kWholePath).c_str(), why.c_str());
        return false;
    }
    const SoundInfo& info = decoder.info();
    if (info.samples <= 0) {
        log_format(LogCategory::Audio, "\"%s\" holds no sound",
                   printable(path, kWholePath).c_str());
        return false;
    }
    if (info.rate > kMaxRate) {
        log_format(LogCategory::Audio, "\"%s\" has a sample rate of %d, too high",
                   printable(path, kWholePath).c_str(), info.rate);
        return false;
    }
    if (decoder.length_estimated())
        plat::log_format(
            plat::LogCategory::Audio,
            "\"%s\" does not give its length (cut short?); it plays the %.1f s it holds",
            printable(path, kWholePath).c_str(), static_cast<double>(info.samples) / info.rate);
    sound.samples = info.samples;
    sound.rate = info.rate;
    sound.head_samples =
        std::min<int64_t>(info.samples, std::llround(Mixer::kHeadSeconds * info.rate));
    sound.head.resize(static_cast<size_t>(2 * sound.head_samples));
    int64_t got = 0;
    while (got < sound.head_samples) {
        const int64_t r = read_samples(decoder, sound.rate, sound.head.data() + 2 * got,
                                       sound.head_samples - got);
        if (r <= 0) break;
        got += r;
    }
    sound.ok = true;
    return true;
}

}  // namespace

// Registers a sound under name: its file is read now, or when it arrives
AudioHandle Mixer::load_sound(const std::string& name, const std::string& path) {
    auto sound = std::make_unique<Sound>();
    sound->name = name;
    sound->path = path;
    if (impl_->announced) {
        sound->pending = true;
        const SoundInfo info = impl_->announced(path);
        if (info.samples > 0 && info.rate > 0 && info.rate <= kMaxRate) {
            sound->samples = info.samples;
            sound->rate = info.rate;
        }
    } else {
        const std::unique_ptr<Decoder> decoder = impl_->make_decoder();
        read_sound(*sound, *decoder);
    }
    std::lock_guard lock(impl_->m);
    impl_->sounds.push_back(std::move(sound));
    const auto id = static_cast<uint32_t>(impl_->sounds.size());
    impl_->by_name[name] = id;
    return AudioHandle{AudioHandle::Type::Sound, id};
}

// From now on sounds are registered without reading their files
void Mixer::set_sounds_arrive_later(Announced announced) {
    std::lock_guard lock(impl_->m);
    impl_->announced = std::move(announced);
}

// The paths wanted since the last call
std::vector<Mixer::Wanted> Mixer::take_wanted() {
    std::lock_guard lock(impl_->m);
    std::vector<Wanted> out;
    out.swap(impl_->wanted);
    for (const Wanted& w : out)
        if (Sound* s = impl_->sound_of(w.sound)) s->wanted = false;
    return out;
}

// More of a file still coming: its head is read once it holds it, and
// voices that ran out of what had come go on
bool Mixer::sound_arriving(AudioHandle sound) {
    return impl_->arrive(sound, false);
}

// Reads the arrived file, then lets the sound's waiting voices begin
bool Mixer::sound_arrived(AudioHandle sound) {
    return impl_->arrive(sound, true);
}

// The file of a pending sound, or one still coming, has come (whole) or grown
bool Mixer::Impl::arrive(AudioHandle sound, bool whole) {
    Sound* s = nullptr;
    Sound announced;
    {
        std::lock_guard lock(m);
        s = sound_of(sound);
        if (s == nullptr || (!s->pending && !s->partial)) return false;
        if (s->partial) {
            // Its head is there: the voices read on, and from now on read it whole.
            s->partial = !whole;
            ++s->grown;
            wake = true;
        }
        announced.samples = s->samples;
        announced.rate = s->rate;
    }
    if (!s->pending) {
        notify();
        return true;
    }
    // The file is read without the lock, into a sound of its own.
    Sound read;
    read.path = s->path;
    const std::unique_ptr<Decoder> decoder = make_decoder();
    const bool ok = read_sound(read, *decoder, whole ? nullptr : &announced);
    if (!ok && !whole) return false;  // its head has not come yet
    {
        std::lock_guard lock(m);
        // Waiting voices and the set point keep their places in seconds: the
        // file's rate may differ from the one announced.
        std::vector<std::pair<Voice*, double>> waiting;
        for (const auto& v : voices)
            if (v->sound == s && !v->ended) waiting.emplace_back(v.get(), v->position());
        const double set_point = static_cast<double>(s->set_point) / s->rate;
        s->ok = ok;
        s->samples = read.samples;
        s->rate = read.rate;
        s->set_point = std::clamp<int64_t>(std::llround(set_point * read.rate), 0, read.samples);
        s->head_samples = read.head_samples;
        s->head.swap(read.head);
        s->pending = false;
        s->partial = ok && !whole;
        ++s->grown;
        for (auto [v, seconds] : waiting) {
            if (ok)
                place_at(*v, std::llround(seconds * s->rate));
            else
                end(*v, 0);
        }
        wake = true;
    }
    notify();
    return ok;
}

// Evicts an unplayed sound: pending again, keeping its length
bool Mixer::evict(AudioHandle sound) {
    std::lock_guard lock(impl_->m);
    Sound* s = impl_->sound_of(sound);
    if (s == nullptr || s->pending) return false;
    // Not while any voice of it is still listed, even one ended but not yet
    // reaped: a worker may be decoding for it.
    for (const auto& v : impl_->voices)
        if (v->sound == s) return false;
    s->pending = true;
    s->partial = false;
    s->wanted = false;
    s->ok = false;
    s->head_samples = 0;
    std::vector<float>().swap(s->head);
    return true;
}

// Looks a sound up by the name it was registered under
AudioHandle Mixer::find_sound(const std::string& name) const {
    std::lock_guard lock(impl_->m);
    const auto it = impl_->by_name.find(name);
    if (it == impl_->by_name.end()) return {};
    return AudioHandle{AudioHandle::Type::Sound, it->second};
}

// Starts a voice of a sound at its beginning, or at the point set on it
AudioHandle Mixer::start(AudioHandle sound, int priority, bool loop) {
    AudioHandle handle;
    {
        std::lock_guard lock(impl_->m);
        Sound* s = impl_->sound_of(sound);
        if (s == nullptr) return {};
        auto v = std::make_unique<Voice>();
        v->id = impl_->next_voice++;
        v->sound = s;
        v->priority = priority;
        v->loop = loop;
        const int64_t at = s->set_point_pending ? s->set_point : 0;
        s->set_point_pending = false;
        s->last_voice = v->id;
        s->last_voice_live = true;
        handle = AudioHandle{AudioHandle::Type::Voice, v->id};
        if ((s->pending || s->partial) && !s->wanted) {
            impl_->wanted.push_back(Wanted{sound, s->path});
            s->wanted = true;
        }
        if (s->pending) {
            // It waits there until the file arrives.
            v->pos = std::clamp<int64_t>(at, 0, s->samples);
        } else if (!s->ok) {
            impl_->end(*v, 0);
            return handle;
        } else {
            impl_->place_at(*v, at);
        }
        impl_->voices.push_back(std::move(v));
        impl_->wake = true;
    }
    impl_->notify();
    return handle;
}

// Ends a voice, or every voice of a sound
void Mixer::stop(AudioHandle h) {
    {
        std::lock_guard lock(impl_->m);
        impl_->for_each(h, [&](Voice& v) { impl_->end(v, v.position()); });
    }
    impl_->notify();
}

// Ends every voice
void Mixer::stop_all() {
    {
        std::lock_guard lock(impl_->m);
        for (const auto& v : impl_->voices)
            if (!v->ended) impl_->end(*v, v->position());
    }
    impl_->notify();
}

// Holds a voice, or every voice of a sound, where it stands
void Mixer::pause(AudioHandle h) {
    std::lock_guard lock(impl_->m);
    impl_->for_each(h, [&](Voice& v) {
        if (v.paused) return;
        impl_->leave(v);
        v.paused = true;
    });
}

// Lets a paused voice, or the paused voices of a sound, go on
void Mixer::resume(AudioHandle h) {
    std::lock_guard lock(impl_->m);
    impl_->for_each(h, [&](Voice& v) {
        if (!v.paused) return;
        v.paused = false;
        v.ramp = 0;
    });
}

// Whether the voice, or any voice of the sound, is paused
bool Mixer::is_paused(AudioHandle h) const {
    std::lock_guard lock(impl_->m);
    return impl_->any(h, [](const Voice& v) { return v.paused; });
}

// Whether the voice, or any voice of the sound, plays or is paused
bool Mixer::is_playing(AudioHandle h) const {
    std::lock_guard lock(impl_->m);
    return impl_->any(h, [](const Voice&) { return true; });
}

// The length of a sound, or of a voice's sound, in seconds
double Mixer::length(AudioHandle h) const {
    std::lock_guard lock(impl_->m);
    if (const Sound* s = impl_->sound_of(h)) return s->length();
    if (const Voice* v = impl_->voice_of(h)) return v->sound->length();
    if (const EndedVoice* e = impl_->ended_of(h)) return e->sound->length();
    return 0;
}

// Where a voice stands or stopped; for a sound, see the header
double Mixer::position(AudioHandle h) const {
    std::lock_guard lock(impl_->m);
    if (const Voice* v = impl_->voice_of(h)) return v->position();
    if (const EndedVoice* e = impl_->ended_of(h)) return e->position;
    const Sound* s = impl_->sound_of(h);
    if (s == nullptr) return 0;
    const double set_point = static_cast<double>(s->set_point) / s->rate;
    if (s->last_voice == 0) return s->has_set_point ? set_point : 0;
    if (s->last_voice_live) {
        const Voice* v = impl_->voice_of(AudioHandle{AudioHandle::Type::Voice, s->last_voice});
        return v != nullptr ? v->position() : 0;
    }
    if (s->has_set_point && s->set_point_serial > s->last_end_serial) return set_point;
    return s->last_final;
}

// Jumps a voice, or every voice of a sound and its next start, to seconds
void Mixer::set_position(AudioHandle h, double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    {
        std::lock_guard lock(impl_->m);
        if (Sound* s = impl_->sound_of(h)) {
            s->set_point = std::clamp<int64_t>(std::llround(seconds * s->rate), 0, s->samples);
            s->has_set_point = true;
            s->set_point_pending = true;
            s->set_point_serial = ++impl_->serial;
        }
        impl_->for_each(h,
                        [&](Voice& v) { impl_->jump(v, std::llround(seconds * v.sound->rate)); });
    }
    impl_->notify();
}

// Holds every voice still, or lets them go on with a fade-in
void Mixer::set_suspended(bool suspended) {
    std::lock_guard lock(impl_->m);
    if (impl_->suspended == suspended) return;
    impl_->suspended = suspended;
    for (const auto& v : impl_->voices) {
        v->ramp = 0;
        v->last[0] = v->last[1] = 0;
    }
}

// The gain on the whole mix from now on
void Mixer::set_output_gain(double gain) {
    std::lock_guard lock(impl_->m);
    impl_->gain_target = static_cast<float>(std::clamp(gain, 0.0, 1.0));
}

double Mixer::output_gain() const {
    std::lock_guard lock(impl_->m);
    return impl_->gain_target;
}

// Pauses every live voice, as a pause of each would
void Mixer::pause_all() {
    std::vector<AudioHandle> live;
    {
        std::lock_guard lock(impl_->m);
        for (const auto& v : impl_->voices)
            if (!v->ended && !v->paused)
                live.push_back(AudioHandle{AudioHandle::Type::Voice, v->id});
    }
    for (AudioHandle h : live) pause(h);
}

// Whether any voice or fade would be mixed out just now
bool Mixer::sounding() const {
    std::lock_guard lock(impl_->m);
    if (impl_->suspended) return false;
    for (const auto& v : impl_->voices)
        if (!v->ended && !v->paused && !v->sound->pending) return true;
    for (const Tail& t : impl_->tails)
        if (t.left > 0) return true;
    return false;
}

// Fills the voices' ring buffers; see the header
void Mixer::pump() {
    impl_->pump();
}

// Mixes samples of all the unpaused voices into out, clamped to [-1, 1], and
// wakes the worker when a ring has run down
void Mixer::mix(float* out, int samples) {
    bool wake_worker = false;
    {
        std::lock_guard lock(impl_->m);
        if (impl_->suspended) {
            std::fill(out, out + 2 * std::max(samples, 0), 0.0f);
            return;
        }
        for (int done = 0; done < samples; done += kBlockSamples)
            impl_->mix_block(out + 2 * done, std::min(kBlockSamples, samples - done));
        if (impl_->threaded && (impl_->wake || impl_->wants_pump())) {
            impl_->wake = true;
            wake_worker = true;
        }
    }
    if (wake_worker) impl_->wake_cv.notify_one();
}

// Whether a voice plays on a sound whose file has not come as far as it
bool Mixer::waiting() const {
    std::lock_guard lock(impl_->m);
    for (const auto& v : impl_->voices)
        if (Impl::waits(*v)) return true;
    return false;
}

// How many times the worker has woken to pump
uint64_t Mixer::worker_rounds() const {
    std::lock_guard lock(impl_->m);
    return impl_->worker_rounds;
}

// The live voices, oldest first
std::vector<VoiceInfo> Mixer::voices() const {
    std::lock_guard lock(impl_->m);
    std::vector<VoiceInfo> list;
    for (const auto& v : impl_->voices) {
        if (v->ended) continue;
        list.push_back(VoiceInfo{v->sound->name, v->position(), v->sound->length(), v->paused,
                                 v->loop, v->priority});
    }
    return list;
}

// Bytes held by the heads and the allocated rings
size_t Mixer::buffer_bytes() const {
    std::lock_guard lock(impl_->m);
    size_t bytes = 0;
    for (const auto& s : impl_->sounds) bytes += s->head.size() * sizeof(float);
    for (const auto& v : impl_->voices)
        if (v->stream) bytes += v->stream->ring.size() * sizeof(float);
    return bytes;
}

}  // namespace plat
