// Sound in a browser: the mixer's output goes, a frame at a time, into a
// queue that the page's AudioWorklet plays from. The queue is kept about
// 200 ms ahead, so a stall of the page's main thread of up to 150 ms leaves
// no gap. Until the page's first tap unlocks sound, the frames mix on the
// virtual clock (one frame's samples a frame) and nothing is heard. Once no
// voice has played for as long as the queue holds, what is queued is silence:
// the page lets its audio go idle (the worklet stops running) and the frames
// mix on the virtual clock again, until a voice plays.
#pragma once

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/types.h"

namespace plat {

class WebAudioOutput : public AudioOutput {
public:
    static constexpr int kAheadSamples = Mixer::kOutputRate / 5;  // 200 ms
    static constexpr int kChunkSamples = Mixer::kOutputRate / kNominalFrameRate;

    explicit WebAudioOutput(Mixer& mixer) : mixer_(mixer) {}
    void tick(double now_seconds) override;
    void set_paused(bool paused) override;
    bool has_device() const override { return unlocked_; }
    // The page's sound is unlocked: from now on the queue is filled.
    void unlock() { unlocked_ = true; }

private:
    Mixer& mixer_;
    bool unlocked_ = false;
    bool paused_ = false;
    bool idle_ = false;      // the page's audio is idle: nothing is queued
    int quiet_samples_ = 0;  // mixed since a voice last played
    float chunk_[kChunkSamples * Mixer::kChannels] = {};
};

}  // namespace plat
