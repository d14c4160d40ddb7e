#include "platform/audio/null_audio_output.h"

#include <algorithm>
#include <cmath>

namespace plat {

// The buffer holds a frame's samples, or one block of the elapsed clock's
NullAudioOutput::NullAudioOutput(Mixer& mixer, Clock clock)
    : mixer_(mixer),
      clock_(clock),
      samples_(size_t(Mixer::kChannels) *
               (clock == Clock::Frames ? kSamplesPerFrame : kBlockSamples)) {}

// The elapsed clock: mixes what has passed since the last tick
void NullAudioOutput::tick(double now_seconds) {
    if (clock_ != Clock::Elapsed) return;
    if (!started_) {
        started_ = true;
        start_ = now_seconds;
        mixed_ = 0;
        return;
    }
    int64_t due = std::llround((now_seconds - start_) * Mixer::kOutputRate) - mixed_;
    const auto cap = static_cast<int64_t>(kMaxCatchUp * Mixer::kOutputRate);
    if (due > cap) {
        mixed_ += due - cap;  // a longer stall is let go
        due = cap;
    }
    while (due > 0) {
        const int n = static_cast<int>(std::min<int64_t>(due, kBlockSamples));
        mixer_.mix(samples_.data(), n);
        mixed_ += n;
        due -= n;
    }
}

// The frame clock: decodes, then mixes the frame's samples
void NullAudioOutput::after_frame() {
    if (clock_ != Clock::Frames) return;
    mixer_.pump();
    mixer_.mix(samples_.data(), kSamplesPerFrame);
}

// The voices hold while away
void NullAudioOutput::set_paused(bool paused) {
    mixer_.set_suspended(paused);
    started_ = false;
}

}  // namespace plat
