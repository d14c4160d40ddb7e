// Sound in a browser: the mixer's output goes, in batches of four frames'
// samples (67 ms), into a queue that the page schedules on its audio
// context's clock, back to back; a batch is one call, its two channels one
// after the other, so that the page copies blocks rather than samples. The
// queue is kept at least 250 ms ahead, topped up before it falls under
// 175 ms (every 50 to 100 ms), so a stall of the page's main thread of up to
// 150 ms leaves no gap, even with a callback late. Until the page's first
// tap unlocks sound, the frames mix on the virtual clock (one frame's
// samples a frame) and nothing is heard. Once no voice has played for as
// long as the queue holds, what is queued is silence: it is dropped and the
// frames mix on the virtual clock again, until a voice plays; the page's
// audio keeps running while a voice is there, paused (a press on play
// sounds at once), and rests while there is none. No silence is queued for
// a voice whose file has not begun to come: its first batches go as soon as
// the file's head is there, and those of a voice whose file is there go
// from the frame that started it, before that frame is drawn. Silence
// queued for a voice that ran dry waiting for the rest of its file is
// dropped when more comes.
#pragma once

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/types.h"

namespace plat {

class WebAudioOutput : public AudioOutput {
public:
    static constexpr int kAheadSamples = Mixer::kOutputRate / 4;  // 250 ms
    static constexpr int kChunkSamples = Mixer::kOutputRate / kNominalFrameRate;
    static constexpr int kBatchChunks = 4;
    static constexpr int kBatchSamples = kChunkSamples * kBatchChunks;
    // What the queue must still hold when it is topped up: a 150 ms stall
    // of the page's main thread, and the callback's own lateness.
    static constexpr int kDueSamples = Mixer::kOutputRate * 175 / 1000;

    explicit WebAudioOutput(Mixer& mixer) : mixer_(mixer) {}
    void tick(double now_seconds) override;
    void after_frame() override;
    void set_paused(bool paused) override;
    bool has_device() const override { return unlocked_; }
    // The page's sound is unlocked: from now on the queue is filled.
    void unlock() { unlocked_ = true; }
    // Whether the queue is being filled (sound unlocked, not idle): the
    // frames must come often enough to keep it ahead.
    bool filling() const { return unlocked_ && !paused_ && idle_ == Idle::No; }
    // How long until the queue is due to be topped up, in milliseconds:
    // what it holds beyond kDueSamples.
    double ms_until_due() const;
    // More of a sound's file came: where all that is queued is silence, it
    // is dropped, and a voice that can now be heard is queued at once.
    void sound_came();

private:
    // Whether the page's audio plays, or rests with a voice there (kept
    // running), or with none (stopped).
    enum class Idle { No, VoicesThere, NoVoice };
    void set_idle(Idle idle);
    bool awaits_file();
    void start_heard();
    void fill();
    void push_batch();
    void drop_queued_silence();

    Mixer& mixer_;
    bool unlocked_ = false;
    bool paused_ = false;
    Idle idle_ = Idle::No;
    int quiet_samples_ = 0;  // mixed since a voice last played
    int silent_tail_ = 0;    // the latest samples queued that were all silence
    bool sounded_ = false;   // something could be heard at this frame's tick
    bool heard_ = false;     // a batch that was not silence was queued since the audio last rested
    float chunk_[kChunkSamples * Mixer::kChannels] = {};
    float batch_[kBatchSamples * Mixer::kChannels] = {};  // left, then right
};

}  // namespace plat
