#include "platform/web/web_audio_output.h"

#include "platform/web/web_js.h"

namespace plat {

namespace {

// Whether a voice plays (one waiting for its file counts as playing).
bool a_voice_plays(const Mixer& mixer) {
    for (const VoiceInfo& v : mixer.voices())
        if (!v.paused) return true;
    return false;
}

}  // namespace

// Tops the worklet's queue up to 200 ms ahead, or runs one frame silent
void WebAudioOutput::tick(double) {
    if (paused_) return;
    const bool plays = unlocked_ && a_voice_plays(mixer_);
    if (plays && idle_) rj_audio_idle(0);
    if (plays) idle_ = false;
    // Idle once the whole queue (at most 200 ms and a chunk) was mixed with
    // no voice playing.
    if (unlocked_ && !plays && !idle_ && quiet_samples_ >= kAheadSamples + kChunkSamples) {
        idle_ = true;
        rj_audio_idle(1);
    }
    if (!unlocked_ || idle_) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        return;
    }
    for (double queued = rj_audio_queued(); queued < kAheadSamples; queued += kChunkSamples) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        rj_audio_push(chunk_, kChunkSamples);
        quiet_samples_ += kChunkSamples;
    }
    if (plays) quiet_samples_ = 0;
}

// Holds the voices and the worklet; what is queued plays on afterwards
void WebAudioOutput::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    mixer_.set_suspended(paused);
    rj_audio_pause(paused ? 1 : 0);
}

}  // namespace plat
