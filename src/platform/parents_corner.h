// The parent's corner: a small "orang tua" icon in a corner of one screen
// (the app names which), held for two seconds, then the grown-up check,
// then a settings page drawn over the app. The app's screens and elements
// know nothing of it.
//
// Its settings: a sleep timer (off, 15, 30, 45, 60 minutes; at its end the
// sound fades over 10 s and is held where it is, the screen as it was, until
// the next press, which wakes it and goes no further), a volume ceiling (100, 80,
// 60, 40 %, a gain on the mixer's output), the songs kept on the device
// (the web page's background fetching: count, progress, "download all",
// "only on Wi-Fi"), keeping the sound going while the screen is locked (the
// web), the ad SDK's consent form again, and an about page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/canvas.h"
#include "platform/device_store.h"
#include "platform/grown_up_check.h"
#include "platform/runtime.h"
#include "platform/targets.h"
#include "platform/types.h"

namespace plat {

// What the driver's platform tells the corner of the songs kept for offline
// use, and what it lets a parent do with them. A platform whose songs are
// all on the device leaves it empty.
struct SongsOnDevice {
    struct Kept {
        int kept = 0, total = 0;
        bool fetching = false;
        double bytes = 0;
    };
    std::function<Kept()> kept;                  // empty: every song is on the device
    std::function<void()> download_all;          // fetch every song not kept, now
    std::function<void(bool)> set_wifi_only;     // no background fetching on a metered link
    std::function<void(bool)> set_keep_playing;  // empty: the platform cannot (the desktop)
};

// The settings a parent chooses, as they are stored.
struct ParentSettings {
    int volume_percent = 100;   // 100, 80, 60 or 40
    bool wifi_only = false;     // the songs are fetched in the background only on Wi-Fi
    bool keep_playing = false;  // the sound goes on while the screen is locked
    bool operator==(const ParentSettings&) const = default;
};

// The settings as the device store keeps them, and back: a key missing or
// damaged gives its default.
void store_parent_settings(DeviceStore& store, const ParentSettings& s);
ParentSettings load_parent_settings(const DeviceStore& store);

class ParentsCorner {
public:
    // The tile stands on the title screen's grass, clear of every press area.
    static constexpr Rect kIcon{416, 460, 476, 520};
    static constexpr int kHoldFrames = 2 * kNominalFrameRate;
    static constexpr int kFadeFrames = 10 * kNominalFrameRate;
    static constexpr Rect kClose{400, 14, 460, 74};
    static constexpr int kSleepChoices[] = {0, 15, 30, 45, 60};
    static constexpr int kVolumeChoices[] = {100, 80, 60, 40};
    // The rectangles of the controls of the settings page.
    static Rect sleep_button(int i);
    static Rect volume_button(int i);
    static constexpr Rect kDownloadAll{24, 362, 236, 422};
    static constexpr Rect kWifiOnly{244, 362, 456, 422};
    static constexpr Rect kKeepPlaying{24, 452, 456, 512};
    static constexpr Rect kPrivacy{24, 540, 236, 600};
    static constexpr Rect kAbout{244, 540, 456, 600};

    // screen: the screen that shows the icon ("" shows it nowhere);
    // about_lines: the about page's text.
    ParentsCorner(Mixer& mixer, GrownUpCheck& check, std::string screen,
                  std::vector<std::string> about_lines);

    void set_songs(SongsOnDevice songs) { songs_ = std::move(songs); }
    // The consent form again, shown by the ad SDK.
    void set_privacy_options(std::function<void()> show) { privacy_ = std::move(show); }
    // Called with the settings whenever a parent changes them (to store them).
    void set_on_change(std::function<void(const ParentSettings&)> f) { on_change_ = std::move(f); }
    // Settings read back from the device.
    void apply(const ParentSettings& s);
    const ParentSettings& settings() const { return settings_; }

    // Whether what the ad SDK shows over the whole screen hides the icon
    // (it is then neither drawn nor pressed).
    void set_covered(bool covered) { covered_ = covered; }
    // A press at a screen point: true when the corner takes it (its icon on
    // its screen, or anywhere while its page is open).
    bool take_press(const Runtime& rt, double x, double y);
    // The back key: the about page goes back, the page closes.
    bool take_back();
    // Called once a frame with the frame's pointer: the icon's hold, the
    // sleep timer and its fade.
    void tick(const FrameInput& frame);
    void draw(const Runtime& rt, Canvas& canvas) const;
    // What a screen reader and the keyboard find of it: the open page's
    // controls, or the icon (held as a finger must) where it shows.
    void describe(const Runtime& rt, std::vector<Target>& out) const;

    bool open() const { return page_ != Page::None; }
    // Whether the sleep timer has run out and the sound is held.
    bool asleep() const { return asleep_; }
    bool about_open() const { return page_ == Page::About; }
    double hold_seconds() const { return double(hold_frames_) / kNominalFrameRate; }
    int sleep_minutes() const { return sleep_minutes_; }
    // Seconds left of the sleep timer (its fade included); 0 when it is off.
    double sleep_seconds_left() const;
    // The gain the fade gives now (1 but while the timer fades).
    double fade_gain() const;
    // Starts the sleep timer (0 turns it off).
    void set_sleep(int minutes);
    void set_volume(int percent);
    void close();

private:
    enum class Page { None, Main, About };
    void press_main(double x, double y);
    void changed();
    void apply_gain();
    void draw_main(Canvas& c) const;
    void draw_about(Canvas& c) const;
    bool icon_shown(const Runtime& rt) const;

    Mixer& mixer_;
    GrownUpCheck& check_;
    std::string screen_;
    std::vector<std::string> about_;
    SongsOnDevice songs_;
    std::function<void()> privacy_;
    std::function<void(const ParentSettings&)> on_change_;
    ParentSettings settings_;
    Page page_ = Page::None;
    bool holding_ = false;
    int hold_frames_ = 0;
    int sleep_minutes_ = 0;
    long long sleep_frames_left_ = 0;  // to the end of the fade; 0: off
    int guard_frames_ = 0;
    bool asleep_ = false;
    bool covered_ = false;
};

}  // namespace plat
