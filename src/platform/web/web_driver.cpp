#include "platform/web/web_driver.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/dump.h"
#include "platform/frame_pacer.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pointer_queue.h"
#include "platform/screen_fit.h"
#include "platform/web/web_audio_output.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_js.h"
#include "platform/web/web_services.h"

namespace plat {

namespace {

// The assets as the page lays them out in the file system.
constexpr const char* kAssetsDir = "/assets";
// The colour round the screen where the page's shape differs from it: the
// title screen's sky at its top, as the page and its manifest have it.
constexpr Color kLetterbox{92, 194, 242, 255};
// How long the page's callbacks may wait while nothing is drawn: while a
// voice plays, until the sound's queue is due to be topped up, within these
// bounds (the knob, the time and the lit word move a few times a second and
// show at most this late); and while nothing at all is due, in frames (the
// app's logic still runs every frame, the waited ones together).
constexpr double kPlayingWaitMs = 50;
constexpr double kLongestPlayingWaitMs = 100;
constexpr double kShortWaitMs = 1000.0 / 30;
constexpr long kLongestWaitFrames = 30;
// The frames that drew nothing, and were owed to nothing, before the page
// may wait long: a change made in a frame shows in the next few.
constexpr long kQuietBeforeWaiting = 4;
// Song files held in memory at once; beyond that the one that came longest
// ago and that no voice plays gives its file back, fetched again if wanted.
constexpr size_t kHeldSoundFiles = 4;

// The offscreen picture of a script run: surface 1, scale device pixels to
// a screen pixel, saved by the page under the screenshot's name.
class WebOffscreen : public Offscreen {
public:
    WebOffscreen(const Runtime& rt, double scale) : canvas_(1, kAssetsDir, rt.fonts()) {
        rj_surface_size(1, int(std::lround(kScreenWidth * scale)),
                        int(std::lround(kScreenHeight * scale)));
        canvas_.set_view(scale, 0, 0);
    }
    Canvas& canvas() override { return canvas_; }
    bool save_png(const std::string& path, std::string& why) override {
        if (rj_save_png(1, path.c_str()) != 0) return true;
        why = "the page cannot encode it";
        return false;
    }

private:
    WebCanvas canvas_;
};

// How the page's frames are drawn: those that changed, a little changed
// only round what changed (what the page asks for unless told); those that
// changed, whole; or every frame whole.
enum class Redraw { Changed, ChangedWhole, EveryFrameWhole };

// The platform's own state: the songs' lengths, announced by the page
// before their files come.
std::map<std::string, SoundInfo> g_announced;
// The page asks for reduced motion (prefers-reduced-motion).
bool g_reduced_motion = false;

// The app running in the page.
class WebDriver {
public:
    // redraw: how frames are drawn, for measuring what comparing them saves.
    WebDriver(const App& app, bool sdk_auto, bool grown_up_check, Redraw redraw)
        : redraw_every_frame_(redraw == Redraw::EveryFrameWhole),
          sign_x_(app.waiting_sign_x),
          sign_y_(app.waiting_sign_y),
          sign_size_(app.waiting_sign_size) {
        HostSetup setup;
        setup.decoder = make_stb_vorbis_decoder;
        setup.sdk_auto = sdk_auto;
        setup.grown_up_check = grown_up_check;
        setup.record_sdk_calls = false;
        setup.reduced_motion = g_reduced_motion;
        setup.sounds_arrive_later = [](const std::string& path) {
            auto it = g_announced.find(path);
            return it == g_announced.end() ? SoundInfo{} : it->second;
        };
        setup.share = &share_;
        setup.links = &links_;
        setup.songs.kept = [this] {
            // Counted again by the page at most once a second while shown.
            const auto frame = static_cast<long long>(host_ ? host_->runtime().frames_run() : 0);
            if (host_ && frame >= songs_asked_frame_ + kNominalFrameRate) {
                songs_asked_frame_ = frame;
                rj_songs_refresh();
            }
            return songs_kept_;
        };
        setup.songs.download_all = [] { rj_songs_download_all(); };
        setup.songs.set_wifi_only = [](bool on) { rj_songs_wifi_only(on ? 1 : 0); };
        setup.songs.set_keep_playing = [this](bool on) {
            keep_playing_ = on;
            rj_keep_playing(on ? 1 : 0);
            sent_media_.reset();
        };
        setup.store = &store_;
        host_ = std::make_unique<Host>(app, kAssetsDir, setup);
        canvas_.emplace(0, kAssetsDir, host_->runtime().fonts());
        audio_ = std::make_unique<WebAudioOutput>(host_->mixer());
        host_->set_audio_output(audio_.get());
        input_.logic_done = [this] { fetch_wanted(); };
        // The page's canvas keeps its pixels: an unchanged frame is not
        // drawn, and with Changed one changed a little is redrawn only round
        // what changed.
        host_->set_partial_redraw(redraw == Redraw::Changed);
        host_->start();
    }

    // Runs the frames that the time since the last callback owes, the last
    // of them drawn; how long the page may wait for the next callback, in
    // milliseconds (0: the display's next frame), or -1 once the app ended.
    double animation_frame(double now_ms, int width, int height) {
        if (ended_) return -1;
        if (background_) return 0;
        layout(width, height);
        const bool drew = run_due(now_ms, true);
        return ended_ ? -1 : next_wait_ms(drew);
    }
    // An input is about to come: the frames owed until now run first
    // (undrawn), so that the input comes in the frame of its time.
    void catch_up(double now_ms) {
        if (!background_ && !ended_ && fit_.width() > 0) run_due(now_ms, false);
        input_waits_ = true;
        quiet_ = 0;
    }

    void pointer(int type, double x, double y) {
        const double sx = fit_.screen_x(x), sy = fit_.screen_y(y);
        PointerEvent::Type t = type == 0   ? PointerEvent::Down
                               : type == 1 ? PointerEvent::Move
                                           : PointerEvent::Up;
        pointer_.push(PointerEvent{t, sx, sy});
        if (t != PointerEvent::Move) held_down_ = t == PointerEvent::Down;
        input_waits_ = true;
        quiet_ = 0;
    }
    void back() {
        back_ = true;
        input_waits_ = true;
        quiet_ = 0;
    }
    void songs_kept(int kept, int total, bool fetching, double bytes) {
        songs_kept_ = SongsOnDevice::Kept{kept, total, fetching, bytes};
    }
    // A lock screen's media button.
    void media(int action, double seconds) {
        const MediaAction a = action == 0   ? MediaAction::PlayPause
                              : action == 1 ? MediaAction::Previous
                              : action == 2 ? MediaAction::Next
                                            : MediaAction::Seek;
        host_->media_action(a, seconds);
        input_waits_ = true;
        quiet_ = 0;
    }
    // What plays, told the page when it changes (the position every second),
    // while the sound is to go on with the screen locked.
    void tell_media() {
        if (!keep_playing_) return;
        NowPlaying now = host_->now_playing().value_or(NowPlaying{});
        now.position = std::floor(now.position);
        if (sent_media_ && *sent_media_ == now) return;
        sent_media_ = now;
        rj_media(now.title.c_str(), now.artwork.c_str(), now.playing ? 1 : 0, now.position,
                 now.length);
    }

    // The frames and every voice hold still while the page is hidden.
    void set_visible(bool visible) {
        if (visible == !background_) return;
        background_ = !visible;
        if (visible) redraw_ = true;
        host_->set_background(background_);
        pacer_.restart();  // the time away is not owed
        if (visible && awake_) rj_keep_awake();
    }
    void audio_unlocked() { audio_->unlock(); }
    // Art files came that art was composed without: all composed again, the
    // next frame drawn whole.
    void art_arrived() {
        if (canvas_) canvas_->drop_art();
        redraw_ = true;
    }
    // More of a sound's file has come, or all of it (whole): it plays from
    // the moment its head is there.
    void sound_came(int id, bool whole) {
        const AudioHandle sound{AudioHandle::Type::Sound, uint32_t(id)};
        quiet_ = 0;
        Mixer& mixer = host_->mixer();
        if (!(whole ? mixer.sound_arrived(sound) : mixer.sound_arriving(sound))) return;
        audio_->sound_came();
        if (std::find(held_.begin(), held_.end(), sound) != held_.end()) return;
        held_.push_back(sound);
        for (auto it = held_.begin(); held_.size() > kHeldSoundFiles && it != held_.end();) {
            if (host_->mixer().evict(*it)) {
                rj_drop_file(paths_[it->id].c_str());
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    const DrawList::Stats& draw_stats() const { return host_->draw_list().stats(); }
    // What the screen shows a screen reader, and where the screen stands in
    // the canvas: {"view": [scale, x, y], "targets": [...]}, in canvas pixels.
    const char* targets() {
        JsonWriter j;
        j.begin_object();
        j.key("view");
        j.begin_array();
        j.value(fit_.view().scale);
        j.value(fit_.view().off_x);
        j.value(fit_.view().off_y);
        j.end_array();
        j.key("targets");
        write_targets(j, host_->targets());
        j.end_object();
        targets_ = j.str();
        return targets_.c_str();
    }
    // A screen reader's activation, and the keyboard's keys the page leaves
    // to the app: presses in the next frames.
    void activate(uint64_t id) {
        host_->activate(id);
        input_waits_ = true;
        quiet_ = 0;
    }
    void key(Key k) {
        host_->key(k);
        input_waits_ = true;
        quiet_ = 0;
    }
    void set_reduced_motion(bool reduced) { host_->runtime().set_reduced_motion(reduced); }
    const char* dump() {
        const std::vector<Target> shown = host_->targets();
        dump_ = dump_json(host_->runtime(),
                          DumpRecords{nullptr, nullptr, nullptr, &host_->sdk(), host_->focus(),
                                      &host_->check(), &host_->corner(), &shown});
        return dump_.c_str();
    }

private:
    // Runs the frames owed at now, the last drawn where draw; whether it drew.
    bool run_due(double now_ms, bool draw) {
        const double now = now_ms / 1000;
        const int due = pacer_.due(now, catch_up_);
        bool drew = false;
        for (int i = 0; i < due && !ended_; ++i) drew = frame(now, draw && i + 1 == due);
        if (due > 0) input_waits_ = false;
        quiet_ = drew ? 0 : quiet_ + due;
        return drew;
    }

    // The callbacks come on the display's frames while the picture changes,
    // a finger is down or an input waits for its frame; while a voice plays
    // or the sound's queue is filled, when the queue is due to be topped up
    // (every 3 to 6 frames); and while nothing
    // is due, once the next armed timer or SDK delivery is (at most half a
    // second later). The frames waited for run together when the callback
    // comes, or when an input comes first.
    double next_wait_ms(bool drew) {
        catch_up_ = FramePacer::kMaxCatchUp;
        if (drew || held_down_ || input_waits_) return 0;
        if (audio_->filling())
            return std::clamp(audio_->ms_until_due(), kPlayingWaitMs, kLongestPlayingWaitMs);
        const long quiet = host_->quiet_frames(kLongestWaitFrames);
        if (quiet == 0) return kShortWaitMs;
        if (quiet_ < kQuietBeforeWaiting) return kShortWaitMs;
        catch_up_ = int(quiet) + 2;
        return std::max(kShortWaitMs, double(quiet) * 1000 / kNominalFrameRate);
    }

    // Tells the page when a voice starts or stops waiting for its file, and
    // where the sign goes once the screen has moved.
    void show_waiting() {
        const bool waiting = host_->mixer().waiting();
        if (waiting == waiting_ && !(waiting && sign_moved_)) return;
        waiting_ = waiting;
        sign_moved_ = false;
        const View& v = fit_.view();
        rj_sound_waiting(waiting ? 1 : 0, v.off_x + sign_x_ * v.scale, v.off_y + sign_y_ * v.scale,
                         sign_size_ * v.scale);
    }

    // The screen letterboxed in the canvas, as in the window.
    void layout(int width, int height) {
        if (!fit_.fit(width, height)) return;
        redraw_ = true;  // a resized canvas has lost its pixels
        const View& v = fit_.view();
        canvas_->set_view(v.scale, v.off_x, v.off_y);
        sign_moved_ = true;
        input_.frame.display_width = width;
        input_.frame.display_height = height;
    }

    // Asks the page for the files the frame's logic wanted, before the frame
    // is drawn (the first draw of a song's page is long; the file comes
    // meanwhile). A file whose head the page has at hand plays from it now,
    // its first batches queued before the drawing.
    void fetch_wanted() {
        for (const Mixer::Wanted& w : host_->mixer().take_wanted()) {
            paths_[w.sound.id] = w.path;
            if (rj_fetch_sound(int(w.sound.id), w.path.c_str())) sound_came(int(w.sound.id), false);
        }
    }

    // Gathers the frame's input and steps the host (which asks for the files
    // it wants midway); whether it drew.
    bool frame(double now, bool draw) {
        input_.pointer = &pointer_;
        input_.frame.back = back_;
        back_ = false;
        input_.now_seconds = now;
        rate_.count(now);
        input_.frame.measured_fps = rate_.rate();
        const bool whole = draw && (redraw_ || redraw_every_frame_);
        if (whole) {
            rj_letterbox(pack_rgba(kLetterbox));
            host_->force_redraw();
            redraw_ = false;
        }
        const bool drew = host_->step(input_, draw ? &*canvas_ : nullptr);
        tell_media();
        if (drew && !host_->continue_backdrop(*canvas_, whole)) redraw_ = true;
        show_waiting();
        if (!host_->runtime().power_saving() && !awake_) {
            awake_ = true;
            rj_keep_awake();
        }
        if (host_->runtime().ended()) {
            ended_ = true;
            rj_app_ended();
        }
        return drew;
    }

    WebShare share_;
    WebLinks links_;
    bool keep_playing_ = false;
    SongsOnDevice::Kept songs_kept_;  // as the page counted them last
    long long songs_asked_frame_ = -kNominalFrameRate;
    std::optional<NowPlaying> sent_media_;       // what the page was told last
    DeviceStore store_{local_storage_medium()};  // made before the host that uses it
    std::unique_ptr<Host> host_;
    std::optional<WebCanvas> canvas_;  // made once the app has its fonts
    std::unique_ptr<WebAudioOutput> audio_;
    StepInput input_;
    PointerQueue pointer_;
    bool redraw_ = true;  // the next frame drawn is drawn whole, with its letterbox
    bool redraw_every_frame_;
    ScreenFit fit_;  // the screen letterboxed in the canvas
    FramePacer pacer_;
    int catch_up_ = FramePacer::kMaxCatchUp;  // the frames a callback may owe
    long quiet_ = 0;                          // frames run since one drew or an input came
    bool held_down_ = false;                  // a finger (or button) is down
    bool input_waits_ = false;                // an input came that no frame has taken yet
    FrameRateMeter rate_;                     // the frames run in each second
    bool back_ = false, background_ = false, awake_ = false, ended_ = false;
    std::string dump_;
    std::string targets_;
    std::map<uint32_t, std::string> paths_;  // sound id: its file
    std::vector<AudioHandle> held_;          // sounds whose files are held, oldest first
    double sign_x_, sign_y_, sign_size_;     // the waiting sign, in screen pixels
    bool waiting_ = false, sign_moved_ = false;
};

// The platform's own state: the app the page runs, and its driver.
std::optional<App> g_app;
std::unique_ptr<WebDriver> g_driver;

// stb_vorbis's decoder and the page's offscreen picture; no recording
HeadlessBackend web_headless_backend() {
    HeadlessBackend b;
    b.decoder = make_stb_vorbis_decoder;
    b.offscreen = [](const Runtime& rt, const std::string&,
                     double scale) -> std::unique_ptr<Offscreen> {
        return std::make_unique<WebOffscreen>(rt, scale);
    };
    return b;
}

}  // namespace

void run_web(const App& app) {
    g_app = app;
}

}  // namespace plat

using plat::g_driver;

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_announce(const char* path, double samples, int rate) {
    // A length that is no whole count of samples is not announced: the
    // file's own header gives it when the file comes.
    if (!(samples >= 1 && samples <= 9007199254740992.0) || rate <= 0) return;
    plat::g_announced[path] = plat::SoundInfo{int64_t(samples), rate, 2};
}
EMSCRIPTEN_KEEPALIVE void web_start(int sdk_auto, int grown_up_check, int redraw) {
    using plat::Redraw;
    if (!g_driver && plat::g_app)
        g_driver =
            std::make_unique<plat::WebDriver>(*plat::g_app, sdk_auto != 0, grown_up_check != 0,
                                              redraw == 1   ? Redraw::EveryFrameWhole
                                              : redraw == 2 ? Redraw::ChangedWhole
                                                            : Redraw::Changed);
}
EMSCRIPTEN_KEEPALIVE double web_animation_frame(double now_ms, int width, int height) {
    return g_driver ? g_driver->animation_frame(now_ms, width, height) : 0;
}
EMSCRIPTEN_KEEPALIVE void web_catch_up(double now_ms) {
    if (g_driver) g_driver->catch_up(now_ms);
}
EMSCRIPTEN_KEEPALIVE void web_pointer(int type, double x, double y) {
    if (g_driver) g_driver->pointer(type, x, y);
}
EMSCRIPTEN_KEEPALIVE void web_back() {
    if (g_driver) g_driver->back();
}
EMSCRIPTEN_KEEPALIVE void web_songs_kept(int kept, int total, int fetching, double bytes) {
    if (g_driver) g_driver->songs_kept(kept, total, fetching != 0, bytes);
}
EMSCRIPTEN_KEEPALIVE void web_media(int action, double seconds) {
    if (g_driver) g_driver->media(action, seconds);
}
EMSCRIPTEN_KEEPALIVE void web_visible(int visible) {
    if (g_driver) g_driver->set_visible(visible != 0);
}
EMSCRIPTEN_KEEPALIVE void web_audio_unlocked() {
    if (g_driver) g_driver->audio_unlocked();
}
EMSCRIPTEN_KEEPALIVE void web_art_arrived() {
    if (g_driver) g_driver->art_arrived();
}
EMSCRIPTEN_KEEPALIVE void web_sound_came(int sound_id, int whole) {
    if (g_driver) g_driver->sound_came(sound_id, whole != 0);
}
EMSCRIPTEN_KEEPALIVE double web_memory_bytes() {
    return double(__builtin_wasm_memory_size(0)) * 65536;
}
EMSCRIPTEN_KEEPALIVE double web_draw_stats(int which) {
    if (!g_driver) return 0;
    const plat::DrawList::Stats& s = g_driver->draw_stats();
    return double(which == 0 ? s.frames : which == 1 ? s.drawn : s.partial);
}
EMSCRIPTEN_KEEPALIVE const char* web_targets() {
    return g_driver ? g_driver->targets() : "{\"view\":[1,0,0],\"targets\":[]}";
}
EMSCRIPTEN_KEEPALIVE void web_activate(double target_id) {
    if (g_driver) g_driver->activate(uint64_t(target_id));
}
// key: a plat::Key's number (Tab 0, ShiftTab 1, Enter 2, Space 3, Left 4, Right 5).
EMSCRIPTEN_KEEPALIVE void web_key(int key) {
    if (g_driver && key >= 0 && key <= int(plat::Key::Right)) g_driver->key(plat::Key(key));
}
EMSCRIPTEN_KEEPALIVE void web_reduced_motion(int reduced) {
    plat::g_reduced_motion = reduced != 0;
    if (g_driver) g_driver->set_reduced_motion(reduced != 0);
}
EMSCRIPTEN_KEEPALIVE const char* web_dump() {
    return g_driver ? g_driver->dump() : "{}";
}
// The script goes through the file system, as the headless driver reads one.
EMSCRIPTEN_KEEPALIVE int web_run_script(const char* text, double scale) {
    if (!plat::g_app) return 1;
    const char* path = "/tmp/rinjapel-script.txt";
    std::ofstream(path, std::ios::binary) << text;
    plat::Options options;
    options.headless = true;
    options.script = path;
    options.assets = plat::kAssetsDir;
    options.scale = scale;
    int status = plat::run_headless(options, *plat::g_app, plat::web_headless_backend());
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
}
