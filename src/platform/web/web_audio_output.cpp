#include "platform/web/web_audio_output.h"

#include "platform/web/web_js.h"

namespace plat {

// Tops the worklet's queue up to 200 ms ahead, or runs one frame silent
void WebAudioOutput::tick(double) {
    if (paused_) return;
    if (!unlocked_) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        return;
    }
    for (double queued = rj_audio_queued(); queued < kAheadSamples; queued += kChunkSamples) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        rj_audio_push(chunk_, kChunkSamples);
    }
}

// Holds the voices and the worklet; what is queued plays on afterwards
void WebAudioOutput::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    mixer_.set_suspended(paused);
    rj_audio_pause(paused ? 1 : 0);
}

}  // namespace plat
