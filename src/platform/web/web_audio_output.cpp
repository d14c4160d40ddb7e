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

// Tops the page's queue up to 250 ms ahead, or runs one frame silent
void WebAudioOutput::tick(double) {
    if (paused_) return;
    const bool plays = unlocked_ && a_voice_plays(mixer_);
    if (plays) set_idle(Idle::No);
    // Idle once the whole queue (at most 250 ms and a batch) was mixed with
    // no voice playing.
    if (unlocked_ && !plays && idle_ == Idle::No && quiet_samples_ >= kAheadSamples + kBatchSamples)
        set_idle(Idle::VoicesThere);
    if (unlocked_ && idle_ != Idle::No)
        set_idle(mixer_.voices().empty() ? Idle::NoVoice : Idle::VoicesThere);
    sounded_ = mixer_.sounding();
    if (!unlocked_ || idle_ != Idle::No || awaits_file()) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        return;
    }
    fill();
    if (plays) quiet_samples_ = 0;
}

// Whether the only voices that play wait for the head of their file, with
// nothing but silence queued (dropped now): nothing more is queued until the
// file comes (the frames mix on the virtual clock meanwhile), so that no
// silence waits ahead of its first samples. Sound still queued plays out
// first, followed by silence as usual.
bool WebAudioOutput::awaits_file() {
    if (mixer_.sounding() || !mixer_.waiting() || silent_tail_ < rj_audio_queued()) return false;
    drop_queued_silence();
    return true;
}

// A voice the frame started is queued now, before the frame is drawn, rather
// than by the next frame's tick
void WebAudioOutput::after_frame() {
    if (!sounded_) start_heard();
}

// Something can be heard now (a voice just started, or its file's head just
// came): silence queued ahead of it goes, and it is queued at once
void WebAudioOutput::start_heard() {
    if (!unlocked_ || paused_ || !mixer_.sounding()) return;
    set_idle(Idle::No);
    drop_queued_silence();
    fill();
    quiet_samples_ = 0;
}

// Tops the page's queue up to 250 ms ahead, a batch at a time
void WebAudioOutput::fill() {
    for (double queued = rj_audio_queued(); queued < kAheadSamples; queued += kBatchSamples)
        push_batch();
}

// Mixes a batch, its channels laid one after the other, and queues it
void WebAudioOutput::push_batch() {
    bool silent = true;
    for (int c = 0; c < kBatchChunks; ++c) {
        mixer_.pump();
        mixer_.mix(chunk_, kChunkSamples);
        float* left = batch_ + c * kChunkSamples;
        float* right = left + kBatchSamples;
        for (int i = 0; i < kChunkSamples; ++i) {
            left[i] = chunk_[2 * i];
            right[i] = chunk_[2 * i + 1];
            silent = silent && left[i] == 0 && right[i] == 0;
        }
    }
    rj_audio_push(batch_, kBatchSamples);
    quiet_samples_ += kBatchSamples;
    silent_tail_ = silent ? silent_tail_ + kBatchSamples : 0;
    heard_ = heard_ || !silent;
}

double WebAudioOutput::ms_until_due() const {
    return (rj_audio_queued() - kDueSamples) * 1000.0 / Mixer::kOutputRate;
}

// Tells the page when its audio goes idle or plays again
void WebAudioOutput::set_idle(Idle idle) {
    if (idle == idle_) return;
    idle_ = idle;
    rj_audio_idle(int(idle), heard_ ? 1 : 0);
    if (idle == Idle::NoVoice) heard_ = false;
    if (idle != Idle::No) silent_tail_ = 0;  // the page dropped the queue
}

// The queue, silence from end to end, is dropped
void WebAudioOutput::drop_queued_silence() {
    const double queued = rj_audio_queued();
    if (!filling() || queued <= 0 || silent_tail_ < queued) return;
    rj_audio_drop();
    silent_tail_ = 0;
}

// Silence queued while the file was awaited goes, and what can now be heard
// is queued at once
void WebAudioOutput::sound_came() {
    if (mixer_.sounding())
        start_heard();
    else
        drop_queued_silence();
}

// Holds the voices and the page's sound; what is queued plays on afterwards
void WebAudioOutput::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    mixer_.set_suspended(paused);
    rj_audio_pause(paused ? 1 : 0);
}

}  // namespace plat
