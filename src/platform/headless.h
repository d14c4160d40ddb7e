// The headless driver: the frame loop with no window and no audio device, on
// a virtual clock. Each frame is exactly 1/60 s of audio, mixed by the real
// mixer (and written to a WAV file with --record); drawing goes to an
// offscreen surface, and only for the frames that a screenshot shows.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/wav_writer.h"
#include "platform/desktop_services.h"
#include "platform/driver.h"
#include "platform/script.h"
#include "platform/sdl_canvas.h"
#include "platform/sim_sdk.h"

namespace plat {

class HeadlessSession {
public:
    static constexpr int kFramesPerTick = Mixer::kOutputRate / kNominalFrameRate;  // 800

    HeadlessSession(const Options& options, const App& app);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Starts writing what is mixed to a WAV file; false if it cannot.
    bool open_record(const std::string& path);
    // Runs a parsed script; returns the exit status (0, or 1 when a
    // screenshot cannot be written). `dump` prints to stdout.
    int run(const std::vector<Command>& script);
    // Runs a script as its reader hands it out, a command at a time.
    int run(ScriptReader& script);
    // Parses and runs a script text; aborts the test run on a bad script.
    int run_text(const std::string& text);
    // The state as one JSON object on one line.
    std::string dump_json() const;
    // The audio of the last frame run (800 stereo frames).
    const float* last_audio() const { return audio_; }

    Runtime& runtime() { return *rt_; }
    Mixer& mixer() { return mixer_; }
    SimSdk& sdk() { return sdk_; }

private:
    void frame(bool draw);
    bool step(const Command& c, bool draw, int& status);
    bool screenshot(const std::string& path);

    Mixer mixer_;
    SimSdk sdk_;
    RecordingShare shares_;
    RecordingLinks links_;
    std::unique_ptr<Runtime> rt_;
    double scale_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<WavWriter> wav_;
    FrameInput input_;
    float audio_[kFramesPerTick * Mixer::kChannels] = {};
    bool drawn_ = false;
};

}  // namespace plat
