// The window driver: SDL2 window, renderer, mouse and touch, keys, the audio
// device, on the wall clock at 60 frames a second.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/host.h"
#include "platform/log.h"
#include "platform/pointer_queue.h"
#include "platform/screen_fit.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/desktop_services.h"
#include "platform/sdl/display_wait.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace plat {

namespace {

// The colour round the screen where the window's shape differs from it.
constexpr Color kLetterbox{24, 28, 40, 255};
// The longest the loop goes without letting SDL pump its events, for its
// own upkeep (a signal's quit, the screen saver's keep-alive).
constexpr double kPumpSeconds = 1.0;
// The largest window icon, in pixels a side.
constexpr int kIconSide = 256;

class Window {
public:
    Window(const Options& options, const App& app)
        : max_frames_(options.frames), timing_(options.timing), started_(options.started) {
        window_ = SDL_CreateWindow(app.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return;
        SDL_StopTextInput();  // the app takes no typed text: no input method to keep up
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return;

        HostSetup setup;
        setup.decoder = make_sndfile_decoder;
        setup.threaded_mixer = true;
        setup.sdk_auto = options.sdk_auto;
        setup.reduced_motion = options.reduced_motion;
        setup.record_sdk_calls = false;
        setup.share = &share_;
        setup.links = &links_;
        if (!options.store.empty()) {
            store_ = std::make_unique<DeviceStore>(file_medium(options.store));
            setup.store = store_.get();
        }
        host_ = std::make_unique<Host>(app, options.assets, setup);
        // Only a software renderer keeps its pixels from one present to the
        // next; on any other a changed frame is drawn whole.
        SDL_RendererInfo info{};
        software_ =
            SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        host_->set_partial_redraw(software_);
        canvas_ = std::make_unique<SdlCanvas>(renderer_, options.assets, host_->runtime().fonts());
        set_icon();
        audio_ = std::make_unique<SdlAudioOutput>(host_->mixer());
        audio_->set_timing(options.timing);
        host_->set_audio_output(audio_.get());
        display_ = display_connection(window_);
        host_->start();
    }

    // The device stops before the mixer it pulls from goes
    ~Window() {
        audio_.reset();
        canvas_.reset();
        host_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    bool ok() const { return renderer_ != nullptr && host_ != nullptr; }

    // Runs frames at 60 a second until the app ends. Between frames the
    // process sleeps until the next frame's time or an event; while the
    // picture stands still it sleeps until the frame after next and runs
    // the two together (an event still wakes it at once: input is not
    // delayed); in the background it sleeps until an event.
    int run() {
        const double period = 1.0 / kNominalFrameRate;
        double next = seconds_now();
        FrameRateMeter rate;
        rate.start(next);
        long long frames_run = 0;
        while (!quit_ && !host_->runtime().ended() && frames_run != max_frames_) {
            double now = seconds_now();
            if (background_) {
                SDL_WaitEvent(nullptr);
                pump_ = true;
            } else {
                const double wake = still_ && now < next ? next + period : next;
                const int wait_ms = now < wake ? int(std::ceil((wake - now) * 1000)) : 0;
                if (wait_for_display(wait_ms) || now - last_pump_ >= kPumpSeconds) pump_ = true;
            }
            take_events();
            if (quit_) break;
            now = seconds_now();
            if (background_) {
                next = now;
                continue;
            }
            if (now < next) continue;  // woken early by an event: it waits in the queue
            frame(now);
            ++frames_run;
            rate.count(now);  // measured over each second
            input_.frame.measured_fps = rate.rate();
            next += period;
            if (seconds_now() - next > 0.25) next = seconds_now();  // a long stall: no racing
        }
        return 0;
    }

private:
    // The window's icon, read as any art is and no larger than an icon
    // needs (a large one is more than the display takes).
    void set_icon() {
        if (SDL_Surface* icon = canvas_->load_icon("icon/rinjapel.png", kIconSide)) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }

    // Screen pixels for a window point, through the letterbox.
    void to_screen(double wx, double wy, double& sx, double& sy) const {
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        double dpi = ww > 0 ? double(pw) / ww : 1;
        sx = fit_.screen_x(wx * dpi);
        sy = fit_.screen_y(wy * dpi);
    }

    static double seconds_now() {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }

    // Fits the screen to the window; a new size or scale redraws it whole.
    void layout() {
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        if (fit_.fit(pw, ph)) redraw_ = true;
        const View& v = fit_.view();
        canvas_->set_view(v.scale, v.off_x, v.off_y);
        input_.frame.display_height = ph;
        input_.frame.display_width = pw;
    }

    // Sleeps up to timeout_ms for the display; true when it has something
    // to read. Off X11, SDL waits (and reads the connection itself).
    bool wait_for_display(int timeout_ms) {
        if (display_.fd >= 0) return display_wait(display_, timeout_ms);
        return timeout_ms == 0 || SDL_WaitEventTimeout(nullptr, timeout_ms) != 0;
    }

    // Takes every queued event: SDL reads the display's connection once
    // when it may hold some (or its upkeep is due), and what other threads
    // posted (an audio device gone) is taken every time.
    void take_events() {
        if (pump_) {
            SDL_PumpEvents();
            last_pump_ = seconds_now();
            pump_ = false;
        }
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            // Whatever it does may talk to the display: it is read again.
            pump_ = true;
            still_ = false;  // the frame it is for runs on time
            switch (ev.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    set_background(true);
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    set_background(false);
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                        ev.window.event == SDL_WINDOWEVENT_HIDDEN)
                        set_background(true);
                    if (ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                        ev.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
                        ev.window.event == SDL_WINDOWEVENT_SHOWN)
                        set_background(false);
                    if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        redraw_ = true;
                    break;
                case SDL_AUDIODEVICEREMOVED:
                    if (!ev.adevice.iscapture) audio_->on_device_removed(ev.adevice.which);
                    break;
                case SDL_KEYDOWN:
                    if (ev.key.repeat) break;
                    if (ev.key.keysym.sym == SDLK_BACKSPACE || ev.key.keysym.sym == SDLK_ESCAPE ||
                        ev.key.keysym.sym == SDLK_AC_BACK)
                        back_ = true;
                    if (ev.key.keysym.sym == SDLK_F11) toggle_fullscreen();
                    if (std::optional<Key> k = app_key(ev.key.keysym)) host_->key(*k);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                        break;
                    push(ev.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Down : PointerEvent::Up,
                         ev.button.x, ev.button.y);
                    break;
                case SDL_MOUSEMOTION:
                    if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                    push(PointerEvent::Move, ev.motion.x, ev.motion.y);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION:
                    finger(ev.tfinger, ev.type);
                    break;
                default:
                    break;
            }
        }
    }

    // The keys that move the focus ring and press (keyboard.h).
    static std::optional<Key> app_key(const SDL_Keysym& k) {
        switch (k.sym) {
            case SDLK_TAB:
                return (k.mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                return Key::Enter;
            case SDLK_SPACE:
                return Key::Space;
            case SDLK_LEFT:
                return Key::Left;
            case SDLK_RIGHT:
                return Key::Right;
            default:
                return std::nullopt;
        }
    }

    // The first finger down is the primary pointer until it lifts.
    void finger(const SDL_TouchFingerEvent& f, Uint32 type) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        double wx = f.x * ww, wy = f.y * wh;
        if (type == SDL_FINGERDOWN && !finger_down_) {
            finger_down_ = true;
            finger_id_ = f.fingerId;
            push(PointerEvent::Down, wx, wy);
        } else if (finger_down_ && f.fingerId == finger_id_) {
            if (type == SDL_FINGERUP) finger_down_ = false;
            push(type == SDL_FINGERUP ? PointerEvent::Up : PointerEvent::Move, wx, wy);
        }
    }

    void push(PointerEvent::Type t, double wx, double wy) {
        double sx = 0, sy = 0;
        to_screen(wx, wy, sx, sy);
        pointer_.push(PointerEvent{t, sx, sy});
    }

    // Gathers the frame's input, runs it on the host and presents it.
    void frame(double now) {
        layout();
        input_.pointer = &pointer_;
        input_.frame.back = back_;
        back_ = false;
        input_.now_seconds = now;
        // The letterbox is drawn with a whole frame: where the pixels were
        // lost, and before every frame on a renderer that does not keep them.
        const bool whole = redraw_ || !software_;
        if (whole) {
            SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b,
                                   kLetterbox.a);
            SDL_RenderClear(renderer_);
        }
        if (redraw_) host_->force_redraw();
        redraw_ = false;
        const bool drawn = host_->step(input_, canvas_.get());
        still_ = !drawn;
        if (!host_->runtime().power_saving() && !screensaver_off_) {
            SDL_DisableScreenSaver();
            screensaver_off_ = true;
            pump_ = true;
        }
        if (!drawn) return;
        if (!host_->continue_backdrop(*canvas_, whole)) redraw_ = true;
        SDL_RenderPresent(renderer_);
        // The present waits for the display's answer, and Xlib may take
        // events in with it where waiting on the socket does not see them.
        pump_ = true;
        if (timing_) {
            log_format(LogCategory::App, "first frame drawn %.1f ms after start",
                       (seconds_now() - started_) * 1000);
            timing_ = false;
        }
    }

    // Fills the screen, or goes back to the window it was. The window
    // manager does it where one runs; with none (a bare X server) the
    // window itself takes the screen's place and size and gives them back,
    // as SDL's own full screen would draw for the screen's size while the
    // window kept its own. The drawing follows the size the window then has.
    void toggle_fullscreen() {
        if (has_window_manager(display_)) {
            bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (filling_) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            filling_ = false;
        } else {
            SDL_Rect screen{};
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0)
                return;
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowPosition(window_, screen.x, screen.y);
            SDL_SetWindowSize(window_, screen.w, screen.h);
            filling_ = true;
        }
        redraw_ = true;
    }

    // The frame loop and every voice hold still while in the background.
    void set_background(bool b) {
        if (b == background_) return;
        background_ = b;
        if (!b) redraw_ = true;
        host_->set_background(b);
    }

    long long max_frames_;
    bool timing_;
    double started_;
    ClipboardShare share_;
    SystemLinks links_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DeviceStore> store_;  // null: kept in memory for this run
    std::unique_ptr<Host> host_;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<SdlAudioOutput> audio_;
    StepInput input_;
    PointerQueue pointer_;
    ScreenFit fit_;  // the screen letterboxed in the window
    bool back_ = false;
    bool quit_ = false;
    bool background_ = false;
    bool software_ = false;
    bool redraw_ = true;  // the next frame is drawn whole, the letterbox too
    bool screensaver_off_ = false;
    DisplayConnection display_;
    bool pump_ = true;      // SDL is to read the display before the next events are taken
    bool still_ = false;    // the last frame drew nothing: the next two run together
    double last_pump_ = 0;  // when it last did
    bool finger_down_ = false;
    SDL_FingerID finger_id_ = 0;
    bool filling_ = false;  // with no window manager: the window fills the screen
    SDL_Rect windowed_{};   // where it was before
};

}  // namespace

int run_window(const Options& options, const App& app) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A 480 x 640 screen needs no GPU: SDL's software renderer starts at once
    // and keeps a GL driver (60 MB and more) out of memory. SDL_RENDER_DRIVER
    // in the environment still picks another renderer.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland) && !SDL_getenv("SDL_VIDEODRIVER")) {
        log_line(LogCategory::App, "no display found; run with --headless for a windowless run");
        return 1;
    }
    // The app takes no typed text, so X's input method, opened as SDL starts,
    // needs no table of compose sequences (half a megabyte for a UTF-8
    // locale) unless one is named in the environment. What the app starts
    // later (a browser for a link) has the environment as it was.
    const bool no_compose = !std::getenv("XCOMPOSEFILE");
    if (no_compose) setenv("XCOMPOSEFILE", "/dev/null", 1);
    const int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (no_compose) unsetenv("XCOMPOSEFILE");
    if (started != 0) {
        log_format(LogCategory::App,
                   "no display found (%s); run with --headless for a windowless run",
                   SDL_GetError());
        return 1;
    }
    TTF_Init();
    int status = 1;
    {
        Window w(options, app);
        if (w.ok())
            status = w.run();
        else
            log_format(LogCategory::App, "cannot open a window: %s", SDL_GetError());
    }
    TTF_Quit();
    SDL_Quit();
    return status;
}

}  // namespace plat
