#include "master.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>

namespace songtool {
namespace {

constexpr double kLookAheadSeconds = 0.0015;  // the limiter sees peaks coming this far ahead
constexpr double kReleaseSeconds = 0.08;      // and lets go of them this slowly
constexpr double kFadeInSeconds = 0.005;
constexpr double kLoudnessTolerance = 0.2;  // LU, before encoding
constexpr int kMasteringRounds = 8;

// Decibels to a linear gain.
double from_db(double db) {
    return std::pow(10.0, db / 20);
}

// Holds every frame's peak under ceiling (linear): each frame gets the
// smallest gain any peak within the look-ahead on either side needs, that
// gain is smoothed over the same span (so it has fully come down when the
// peak arrives) and rises again slowly.
void limit(StereoBuffer& buffer, double ceiling) {
    const std::size_t frames = buffer.frames();
    std::vector<float> need(frames);
    bool any = false;
    for (std::size_t i = 0; i < frames; ++i) {
        const float peak =
            std::max(std::fabs(buffer.samples[2 * i]), std::fabs(buffer.samples[2 * i + 1]));
        need[i] = peak > ceiling ? static_cast<float>(ceiling / peak) : 1.0f;
        any = any || peak > ceiling;
    }
    if (!any) return;
    const auto radius = static_cast<std::size_t>(kLookAheadSeconds * buffer.rate);
    // The smallest need within radius of each frame, by a running minimum.
    std::vector<float> lowest(frames);
    std::deque<std::size_t> window;
    for (std::size_t j = 0; j < frames + radius; ++j) {
        if (j < frames) {
            while (!window.empty() && need[window.back()] >= need[j]) window.pop_back();
            window.push_back(j);
        }
        if (j < radius) continue;
        const std::size_t i = j - radius;
        while (window.front() + radius < i) window.pop_front();
        lowest[i] = need[window.front()];
    }
    // Averaged over the same radius, then released slowly.
    std::vector<double> sums(frames + 1, 0.0);
    for (std::size_t i = 0; i < frames; ++i) sums[i + 1] = sums[i] + lowest[i];
    const double release = 1 - std::exp(-1.0 / (kReleaseSeconds * buffer.rate));
    double gain = 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t from = i >= radius ? i - radius : 0;
        const std::size_t to = std::min(frames, i + radius + 1);
        const double smooth = (sums[to] - sums[from]) / static_cast<double>(to - from);
        gain = smooth < gain ? smooth : gain + (smooth - gain) * release;
        buffer.samples[2 * i] *= static_cast<float>(gain);
        buffer.samples[2 * i + 1] *= static_cast<float>(gain);
    }
}

// Raises the first frames smoothly from silence and lowers the frames from
// fade_from to silence on the last frame, both along half a cosine.
void fade(StereoBuffer& buffer, std::size_t fade_from) {
    const std::size_t frames = buffer.frames();
    const double pi = 3.14159265358979323846;
    auto ramp = [&](std::size_t first, std::size_t n, bool down) {
        for (std::size_t k = 0; k < n; ++k) {
            const double x = static_cast<double>(k + 1) / n;
            const double gain = down ? 0.5 + 0.5 * std::cos(pi * x) : 0.5 - 0.5 * std::cos(pi * x);
            buffer.samples[2 * (first + k)] *= static_cast<float>(gain);
            buffer.samples[2 * (first + k) + 1] *= static_cast<float>(gain);
        }
    };
    const auto in = std::min(frames, static_cast<std::size_t>(kFadeInSeconds * buffer.rate));
    const std::size_t out = frames - std::min(fade_from, frames);
    ramp(0, in, false);
    ramp(frames - out, out, true);
}

}  // namespace

// Measures buffer's integrated loudness and, unless only loudness is
// asked for, its true peak.
Loudness measure(const StereoBuffer& buffer, bool peaks) {
    const int mode = peaks ? EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I;
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, static_cast<unsigned long>(buffer.rate), mode),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state) throw std::runtime_error("libebur128 could not start");
    if (ebur128_add_frames_float(state.get(), buffer.samples.data(), buffer.frames()) !=
        EBUR128_SUCCESS) {
        throw std::runtime_error("libebur128 could not measure the song");
    }
    Loudness l;
    ebur128_loudness_global(state.get(), &l.integrated);
    double peak = 0;
    for (unsigned int c = 0; peaks && c < 2; ++c) {
        double p = 0;
        ebur128_true_peak(state.get(), c, &p);
        peak = std::max(peak, p);
    }
    l.true_peak = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return l;
}

// Filters both channels with one biquad each (the bilinear transform of
// the analogue Butterworth high-pass).
void high_pass(StereoBuffer& buffer, double hz) {
    const double pi = 3.14159265358979323846;
    const double k = std::tan(pi * hz / buffer.rate);
    const double q = std::sqrt(0.5);
    const double norm = 1 / (1 + k / q + k * k);
    const double b0 = norm, b1 = -2 * norm, b2 = norm;
    const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    for (int c = 0; c < 2; ++c) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < buffer.frames(); ++i) {
            float& s = buffer.samples[2 * i + c];
            const double x = s;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            s = static_cast<float>(y);
        }
    }
}

// Seconds of quiet at the end: after the last sample at or over kQuietDbfs.
double quiet_end(const StereoBuffer& buffer) {
    const double quiet = from_db(kQuietDbfs);
    std::size_t i = buffer.samples.size();
    while (i > 0 && std::fabs(buffer.samples[i - 1]) < quiet) --i;
    return static_cast<double>(buffer.frames() - i / 2) / buffer.rate;
}

// The finished song: scaled, limited and faded.
StereoBuffer master(const StereoBuffer& raw, double gain_db, double ceiling_db,
                    std::size_t fade_from) {
    StereoBuffer out = raw;
    const auto gain = static_cast<float>(from_db(gain_db));
    for (float& s : out.samples) s *= gain;
    limit(out, from_db(ceiling_db));
    fade(out, fade_from);
    return out;
}

// Masters raw to the target loudness under the true-peak ceiling less headroom.
StereoBuffer master_to_target(const StereoBuffer& raw, double headroom_db, std::size_t fade_from,
                              Loudness& measured) {
    const double peak_limit = kPeakCeilingDbtp - headroom_db;
    const Loudness start = measure(master(raw, 0, 0, fade_from), false);
    if (!std::isfinite(start.integrated)) throw std::runtime_error("the song is silent");
    double gain = kTargetLufs - start.integrated;
    double ceiling = peak_limit - 0.3;  // sample peaks; true peaks between samples lie higher
    for (int round = 0; round < kMasteringRounds; ++round) {
        StereoBuffer out = master(raw, gain, ceiling, fade_from);
        measured = measure(out);
        const bool loud_enough = std::fabs(measured.integrated - kTargetLufs) <= kLoudnessTolerance;
        if (loud_enough && measured.true_peak <= peak_limit) return out;
        gain += kTargetLufs - measured.integrated;
        if (measured.true_peak > peak_limit) ceiling -= measured.true_peak - peak_limit + 0.05;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "cannot bring the song to %.1f LUFS under %.1f dBTP (it reads %.2f LUFS, %.2f "
                  "dBTP)",
                  kTargetLufs, peak_limit, measured.integrated, measured.true_peak);
    throw std::runtime_error(buf);
}

}  // namespace songtool
