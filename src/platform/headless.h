// The headless driver: the frame loop with no window and no audio device, on
// a virtual clock. Each frame is exactly 1/60 s of audio, mixed by the real
// mixer (and recorded with --record); drawing goes to an offscreen picture,
// and only for the frames that a screenshot shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/recorder.h"
#include "platform/driver.h"
#include "platform/host.h"
#include "platform/offscreen.h"
#include "platform/recording_services.h"
#include "platform/script.h"

namespace plat {

// What the backend gives a headless run: its decoding, drawing and recording.
struct HeadlessBackend {
    DecoderFactory decoder;
    // An offscreen picture scale device pixels to a screen pixel, drawing
    // with the runtime's fonts; null where it cannot be made (no screenshots).
    std::function<std::unique_ptr<Offscreen>(const Runtime& rt, const std::string& assets_dir,
                                             double scale)>
        offscreen;
    // Creates a 48 kHz 16-bit stereo WAV file; null (with why) where it cannot.
    std::function<std::unique_ptr<Recorder>(const std::string& path, std::string& why)> recorder;
};

class HeadlessSession {
public:
    HeadlessSession(const Options& options, const App& app, const HeadlessBackend& backend);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Starts writing what is mixed to a WAV file; false (with why) if it
    // cannot. A write that fails ends the run.
    bool open_record(const std::string& path, std::string& why);
    // Completes the WAV file; false (with why) when it was not written whole.
    bool finish_record(std::string& why);
    // Runs a parsed script; returns the exit status (0, or 1 when a
    // screenshot cannot be written). `dump` prints to stdout.
    int run(const std::vector<Command>& script);
    // Runs a script as its reader hands it out, a command at a time.
    int run(ScriptReader& script);
    // Parses and runs a script text; aborts the test run on a bad script.
    int run_text(const std::string& text);
    // The state as one JSON object on one line.
    std::string dump_json() const;
    // The audio of the last frame run (Host::kSamplesPerFrame stereo samples).
    const float* last_audio() const { return host_->frame_audio(); }

    Runtime& runtime() { return host_->runtime(); }
    Mixer& mixer() { return host_->mixer(); }
    SimSdk& sdk() { return host_->sdk(); }
    const Host& host() const { return *host_; }
    Host& host() { return *host_; }

private:
    void frame(bool draw);
    bool step(const Command& c, bool draw, int& status);
    bool screenshot(const std::string& path, std::string& why);

    HeadlessBackend backend_;
    RecordingShare shares_;
    RecordingLinks links_;
    std::unique_ptr<DeviceStore> store_;  // the named file's; null: in memory
    std::unique_ptr<Host> host_;
    std::unique_ptr<Offscreen> offscreen_;
    std::unique_ptr<Recorder> wav_;
    StepInput input_;
    bool drawn_ = false;
    bool record_failed_ = false;
};

// Reads and parses the script, then runs it; the exit status.
int run_headless(const Options& options, const App& app, const HeadlessBackend& backend);

}  // namespace plat
