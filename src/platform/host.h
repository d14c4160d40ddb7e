// The host: everything a driver runs, advanced one frame at a time.
//
// It owns the mixer, the simulated ad SDK and the element runtime, and is
// handed the services that reach outside (sharing, links) and, where there
// is one, the audio output. A driver only gathers a frame's input, calls
// step(), presents what was drawn and paces the frames: a blocking loop, a
// script, or a platform that calls back once a frame all drive it alike.
// A frame's drawing goes through a draw list (draw_list.h): what did not
// change since the frame drawn last is not drawn again, and step() says
// whether the canvas was drawn on, so that a driver presents only then.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/null_audio_output.h"
#include "platform/canvas.h"
#include "platform/device_store.h"
#include "platform/draw_list.h"
#include "platform/driver.h"
#include "platform/grown_up_check.h"
#include "platform/keyboard.h"
#include "platform/parents_corner.h"
#include "platform/pointer_queue.h"
#include "platform/runtime.h"
#include "platform/sdk.h"
#include "platform/sim_sdk.h"
#include "platform/version.h"

namespace plat {

// What a driver hands the host.
struct HostSetup {
    DecoderFactory decoder;       // how the mixer reads sound files
    bool threaded_mixer = false;  // a worker thread decodes (a real device pulls audio)
    // The simulated SDK answers by itself after delays, and caps its
    // full-screen ads as networks do (SimSdk::kNetworkCap).
    bool sdk_auto = false;
    bool record_sdk_calls = true;  // keep every SDK call (for the dump)
    // What the device keeps between runs (not owned); null: kept in memory
    // for this run only.
    DeviceStore* store = nullptr;
    bool reduced_motion = false;  // the system asks for reduced motion
    // Set: the sound files are fetched when first wanted
    // (Mixer::take_wanted), not read as the app registers them; this gives
    // their lengths meanwhile (Mixer::set_sounds_arrive_later).
    Mixer::Announced sounds_arrive_later;
    ShareFacility* share = nullptr;
    LinkOpener* links = nullptr;
    // Whether sharing and links ask the grown-up check first (off for a
    // kiosk or a test).
    bool grown_up_check = grown_up_check_by_default();
    // The seed of the check's numbers; 0 takes one from the system (a
    // headless run gives its own, so that its runs repeat).
    uint32_t check_seed = 0;
    // The songs kept on the device, where the platform fetches them.
    SongsOnDevice songs;
};

// One frame's input as a driver gathers it.
struct StepInput {
    FrameInput frame;  // pointer, press and release, back key, display
    // A driver that gets the system's pointer events one by one queues them
    // here and the step takes the frame's share; null: the frame's pointer
    // is as given.
    PointerQueue* pointer = nullptr;
    // Notifications that arrived since the last frame, delivered in it.
    std::vector<Notification> notifications;
    double now_seconds = 0;  // a monotonic clock, for the audio output
    // Called once the frame's logic has run, before its drawing is put on
    // the canvas: a driver that fetches files asks for those the frame
    // wanted here, so that a long first draw of a screen does not hold them.
    std::function<void()> logic_done;
};

class Host {
public:
    static constexpr int kSamplesPerFrame = NullAudioOutput::kSamplesPerFrame;  // 800

    // Builds the app on a new runtime; start() shows its first screen.
    Host(const App& app, const std::string& assets_dir, const HostSetup& setup);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Plays through output from now on (not owned). Without one (null),
    // each step mixes one frame's samples on its frame clock (NullAudioOutput).
    void set_audio_output(AudioOutput* output) { output_ = output ? output : &frame_clock_; }
    // Shows the app's first screen.
    void start();
    // Runs one frame: the runtime, the SDK's delays and what it shows, the
    // share toast, and the frame's audio when no output plays it. canvas
    // null runs the frame without drawing. Returns whether the canvas was
    // drawn on (false: its pixels are the last frame's, still right).
    bool step(const StepInput& input, Canvas* canvas);
    // The next frame drawn is drawn whole (after a resize, an expose, a
    // return from the background: when the canvas's pixels were lost).
    void force_redraw() { draw_list_.force_redraw(); }
    // Whether a changed frame may be redrawn in part: only on a canvas that
    // keeps its pixels from one frame to the next.
    void set_partial_redraw(bool allowed) { draw_list_.set_partial(allowed); }
    const DrawList& draw_list() const { return draw_list_; }
    // A lock screen's media button: the app's own button for it is pressed
    // as a finger would, a press in a frame and its release in the next, one
    // button after another. Nothing where the screen has no such button.
    void media_action(MediaAction action, double seconds = 0);
    // What plays, as the lock screen shows it.
    std::optional<NowPlaying> now_playing() const;
    // After a drawn frame: continues the frame's backdrop into the letterbox
    // round the screen on canvas, when the letterbox was just cleared
    // (cleared) or the backdrop changed. False when the backdrop went away:
    // the letterbox is to be cleared to its plain colour again.
    bool continue_backdrop(Canvas& canvas, bool cleared);
    // A key for the next frame: it moves the focus ring, or becomes a press
    // at a target (keyboard.h).
    void key(Key k) { keys_.push_back(k); }
    // A screen reader's activation of a target: a press at its centre in the
    // next frame, as a tap there would be.
    void activate(uint64_t target_id);
    // What the screen shows a screen reader, in reading order: the SDK's
    // overlay's buttons while one is shown over the app, else the app's.
    std::vector<Target> targets() const;
    // The focused target's identity, 0 when nothing on the screen has it.
    uint64_t focus() const;
    // Holds or releases every voice and the output while the app is away.
    void set_background(bool background);
    // The frames from now in which, while no input comes, nothing the host
    // knows of will change: no armed timer runs out, no notification of the
    // SDK is delivered, no toast shows and no voice plays. 0 where something
    // may change in the next frame; at most limit.
    long quiet_frames(long limit) const;

    // The samples of the last step when no output plays them
    // (kSamplesPerFrame interleaved stereo samples).
    const float* frame_audio() const { return frame_clock_.frame_audio(); }
    Runtime& runtime() { return *rt_; }
    const Runtime& runtime() const { return *rt_; }
    Mixer& mixer() { return mixer_; }
    SimSdk& sdk() { return sdk_; }
    const SimSdk& sdk() const { return sdk_; }
    GrownUpCheck& check() { return check_; }
    ParentsCorner& corner() { return corner_; }
    const ParentsCorner& corner() const { return corner_; }
    const GrownUpCheck& check() const { return check_; }
    DeviceStore& store() { return *store_; }

private:
    void draw_toast(Canvas& canvas, const std::string& text);
    void take_keys();
    void press_at(Point at);
    void draw_focus_ring(Canvas& canvas);

    std::string first_screen_;
    MediaControls media_;
    // Media buttons' presses waiting, the first under way: its frames left
    // (2: the press, 1: the release).
    std::deque<PressPoint> media_presses_;
    int media_frames_ = 0;
    DeviceStore memory_store_;  // the store where the driver gives none
    DeviceStore* store_;
    Mixer mixer_;
    SimSdk sdk_;
    GrownUpCheck check_;
    ParentsCorner corner_;
    // The driver's share facility and link opener, behind the check.
    std::unique_ptr<CheckedShare> checked_share_;
    std::unique_ptr<CheckedLinks> checked_links_;
    ShareFacility* share_;
    std::unique_ptr<Runtime> rt_;
    NullAudioOutput frame_clock_{mixer_, NullAudioOutput::Clock::Frames};
    AudioOutput* output_ = &frame_clock_;
    bool background_ = false;  // away: the mixer holds every voice
    DrawList draw_list_;
    ArtCall edged_;  // the backdrop the letterbox continues (art null: none)
    Keyboard keyboard_;
    std::vector<Key> keys_;    // keys that came since the last frame
    PointerQueue keyed_;       // the presses that keys and activations ask for
    bool ring_shown_ = false;  // Tab moved the focus; a pointer press clears both
};

}  // namespace plat
