#include "platform/sdl/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace plat {

namespace {

// ALSA's error handler type, and one that prints nothing.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// While it lives, ALSA's own error printing is silenced: on a machine with no
// sound card, probing the device makes ALSA print a dozen lines of its own
// before the one line this output prints. SDL loads ALSA at run time, so the
// handler is set in the same library, loaded the same way; without ALSA this
// does nothing.
class QuietAlsa {
public:
    QuietAlsa() {
        lib_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (lib_) set_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
        if (set_) set_(drop_alsa_error);
    }
    ~QuietAlsa() {
        if (set_) set_(nullptr);  // ALSA's default printing again
        if (lib_) dlclose(lib_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using SetHandler = int (*)(AlsaErrorHandler);
    void* lib_ = nullptr;
    SetHandler set_ = nullptr;
};

}  // namespace

// Opens the device, or starts out on the virtual clock
SdlAudioOutput::SdlAudioOutput(Mixer& mixer) : mixer_(mixer) {
    scratch_.resize(2 * kDeviceSamples);
    if (!open_device())
        log_format(LogCategory::Audio, "no output device (%s); playing on a virtual clock",
                   SDL_GetError());
}

// Closes the device and the audio subsystem
SdlAudioOutput::~SdlAudioOutput() {
    close_device();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The device thread's callback: the mixer writes the whole buffer
void SdlAudioOutput::device_callback(void* userdata, uint8_t* stream, int len) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    if (self->woken_at_.load(std::memory_order_relaxed) != 0 &&
        self->first_called_.load(std::memory_order_relaxed) == 0)
        self->first_called_.store(SDL_GetPerformanceCounter(), std::memory_order_release);
    const int samples = len / static_cast<int>(sizeof(float) * Mixer::kChannels);
    self->mixer_.mix(reinterpret_cast<float*>(stream), samples);
}

// Tries to open the default output device; true if it plays
bool SdlAudioOutput::open_device() {
    QuietAlsa quiet;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = kDeviceSamples;
    want.callback = device_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts for a device that differs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    clock_running_ = false;
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

// Closes the device, waiting for its callback to finish
void SdlAudioOutput::close_device() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

// Opens a resting device again once a voice sounds; the voices start on
// its first callback, where they would have started on a running device.
void SdlAudioOutput::wake_device() {
    if (!resting_ || paused_ || !mixer_.sounding()) return;
    resting_ = false;
    quiet_set_ = false;
    if (timing_) {
        first_called_.store(0);
        woken_at_ = SDL_GetPerformanceCounter();
    }
    if (!open_device()) {
        woken_at_ = 0;
        log_format(LogCategory::Audio, "output device gone (%s); playing on a virtual clock",
                   SDL_GetError());
        retry_due_set_ = false;
    }
}

// A voice the frame started reaches a resting device at once
void SdlAudioOutput::after_frame() {
    wake_device();
}

// Rests the device after a silence and wakes it for a sound; runs the
// virtual clock while there is no device, and retries for one
void SdlAudioOutput::tick(double now_seconds) {
    if (paused_) return;
    if (const uint64_t woken = woken_at_.load(); woken != 0) {
        if (const uint64_t called = first_called_.load(std::memory_order_acquire)) {
            log_format(LogCategory::Audio, "woken device's first callback %.1f ms after the wake",
                       double(called - woken) * 1000 / double(SDL_GetPerformanceFrequency()));
            woken_at_ = 0;
        }
    }
    wake_device();
    if (device_ != 0) {
        if (mixer_.sounding()) {
            quiet_set_ = false;
        } else if (!quiet_set_) {
            quiet_set_ = true;
            quiet_since_ = now_seconds;
        } else if (now_seconds - quiet_since_ >= kRestSeconds) {
            close_device();  // the last fade has been played out
            resting_ = true;
        }
        return;
    }
    if (resting_) return;
    if (!retry_due_set_) {
        retry_due_ = now_seconds + kRetrySeconds;
        retry_due_set_ = true;
    } else if (now_seconds >= retry_due_) {
        retry_due_ = now_seconds + kRetrySeconds;
        if (open_device()) {
            retry_due_set_ = false;
            log_line(LogCategory::Audio, "output device opened; playing on it");
            return;
        }
    }
    if (!clock_running_) {
        clock_running_ = true;
        clock_start_ = now_seconds;
        clock_samples_ = 0;
        return;
    }
    int64_t due = std::llround((now_seconds - clock_start_) * Mixer::kOutputRate) - clock_samples_;
    const auto cap = static_cast<int64_t>(kMaxCatchUp * Mixer::kOutputRate);
    if (due > cap) {
        clock_samples_ += due - cap;  // a longer stall is let go
        due = cap;
    }
    while (due > 0) {
        const int n = static_cast<int>(std::min<int64_t>(due, kDeviceSamples));
        mixer_.mix(scratch_.data(), n);
        clock_samples_ += n;
        due -= n;
    }
}

// Stops or restarts the device, or the virtual clock, and the mixer's
// voices. A paused device is closed: SDL's device thread would otherwise go
// on waking to play silence while the app is away.
void SdlAudioOutput::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    mixer_.set_suspended(paused);
    if (paused && device_ != 0) {
        close_device();
        reopen_ = true;
    } else if (!paused && reopen_) {
        reopen_ = false;
        if (!open_device()) retry_due_set_ = false;  // the virtual clock, retrying
    }
    quiet_set_ = false;      // the silence is counted afresh
    clock_running_ = false;  // the clock starts afresh on the next tick
}

// Falls back to the virtual clock when the device in use goes away
void SdlAudioOutput::on_device_removed(uint32_t device_id) {
    if (device_ == 0 || device_id != device_) return;
    close_device();
    log_line(LogCategory::Audio, "output device lost; playing on a virtual clock");
    clock_running_ = false;
    retry_due_set_ = false;
}

}  // namespace plat
