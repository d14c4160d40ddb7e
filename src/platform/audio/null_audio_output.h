// The audio output without a device: the mixer runs on a virtual clock, so
// that voices keep their positions as if a device played them. It keeps
// one of two clocks:
//   Frames  each frame mixes exactly one frame's samples (800 at 60 frames a
//           second), decoding first: the host's headless runs, which repeat
//           exactly; frame_audio() holds what the last frame mixed.
//   Elapsed each tick mixes as many samples as the monotonic clock says have
//           passed since the clock started (at most kMaxCatchUp seconds at
//           once): a real output whose device is missing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/types.h"

namespace plat {

class NullAudioOutput final : public AudioOutput {
public:
    enum class Clock { Frames, Elapsed };
    static constexpr int kSamplesPerFrame = Mixer::kOutputRate / kNominalFrameRate;  // 800
    static constexpr double kMaxCatchUp = 0.5;  // longest stretch one tick mixes
    static constexpr int kBlockSamples = 1024;  // samples mixed at a time

    NullAudioOutput(Mixer& mixer, Clock clock);

    void tick(double now_seconds) override;
    void after_frame() override;
    // Holds every voice while the app is away; the clock starts afresh.
    void set_paused(bool paused) override;
    bool has_device() const override { return false; }

    // The elapsed clock starts afresh on the next tick (a device took over
    // in between, or went away).
    void restart() { started_ = false; }
    // The samples the last frame mixed (Frames): kSamplesPerFrame
    // interleaved stereo samples.
    const float* frame_audio() const { return samples_.data(); }

private:
    Mixer& mixer_;
    Clock clock_;
    bool started_ = false;
    double start_ = 0;   // the elapsed clock's time zero
    int64_t mixed_ = 0;  // samples mixed on it since
    std::vector<float> samples_;
};

}  // namespace plat
