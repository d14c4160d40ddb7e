// The audio output on SDL's default device: the device's callback mixes
// straight from the mixer; without a device it plays on a virtual clock and
// tries again for one every few seconds. After a stretch of silence the
// device rests (it is closed, so that SDL's device thread stops playing
// silence) and opens again as soon as a voice sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/null_audio_output.h"

namespace plat {

class SdlAudioOutput final : public AudioOutput {
public:
    static constexpr double kRetrySeconds = 2.0;  // between attempts to open a device
    static constexpr int kDeviceSamples = 1024;   // samples per device callback
    static constexpr double kRestSeconds = 1.5;   // of silence before the device rests

    // Opens the default output device (48 kHz stereo float, SDL converting
    // for a device that differs); without one, plays on the virtual clock.
    explicit SdlAudioOutput(Mixer& mixer);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void tick(double now_seconds) override;
    void after_frame() override;
    void set_paused(bool paused) override;
    bool has_device() const override { return state_ == State::Open || state_ == State::Resting; }
    // Whether the device is closed for a silence, to open when a voice sounds.
    bool resting() const { return state_ == State::Resting; }
    // The SDL id of the device in use, 0 for none (or while it rests).
    uint32_t device_id() const { return device_; }
    // The window driver forwards SDL_AUDIODEVICEREMOVED here.
    void on_device_removed(uint32_t device_id);
    // Each wake of a resting device prints, on a later tick, how long it
    // took from the frame that wanted a sound to the device's first callback.
    void set_timing(bool timing) { timing_ = timing; }

private:
    bool open_device();
    void close_device();
    void wake_device();
    static void device_callback(void* userdata, uint8_t* stream, int len);

    // Where the output stands with its device.
    enum class State {
        Open,     // the device plays
        Resting,  // closed for a silence; opened again when a voice sounds
        Away,     // closed while the app is away; opened again on its return
        None,     // none to be had: the virtual clock plays, a retry now and then
    };

    Mixer& mixer_;
    bool subsystem_ = false;  // SDL's audio subsystem is initialised by us
    uint32_t device_ = 0;     // while Open
    State state_ = State::None;
    bool paused_ = false;                // the app is away
    std::optional<double> quiet_since_;  // while Open: when the silence began
    std::optional<double> retry_due_;    // while None: when to try for a device again
    NullAudioOutput clock_;              // while None
    bool timing_ = false;
    std::atomic<uint64_t> woken_at_{0};      // when the device was woken; 0: no wake timed
    std::atomic<uint64_t> first_called_{0};  // when its first callback came after
};

}  // namespace plat
