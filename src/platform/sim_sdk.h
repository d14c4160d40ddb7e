// The simulated advertising SDK: the desktop's and the tests' stand-in for
// the phone's ad SDK, both generations behind one object with one banner slot.
//
// It records every call that changes something (calls that only ask are not
// recorded), answers what it is told to answer, and shows clearly marked test
// ads: a banner, a full-screen interstitial with a close button and a consent
// form with two choices, each taken by a press held for a second on it while
// its button fills (the form is a grown-up's: a child's stray tap does not
// answer it). While the interstitial or the form is shown it takes
// every press, and for 0.4 s after either closes it takes every press too, so
// that a child's double tap on the close button does not press what lies
// under it; a shown banner takes the presses on it. The back key closes the
// interstitial, as a phone's does.
//
// Notifications the SDK would send by itself after a call (initialised,
// loaded, load failed, ...) come only in auto mode, after short delays.
// Those that answer a press on what it shows (interstitial dismissed, consent
// form shown) come in both modes: the press is the user's, or the script's.
//
// Like a real ad network it caps how often a full-screen ad shows (AdCap); a
// show it refuses answers with the show-failed notification in both modes,
// and the ad stays loaded. Like a real SDK it keeps the consent form's answer
// on the device (DeviceStore) and reports it from the next start on, so that
// the form is asked again only where nothing (or nothing readable) was kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_store.h"
#include "platform/overlay_draw.h"
#include "platform/sdk.h"
#include "platform/targets.h"
#include "platform/types.h"

namespace plat {

// The colours the simulated SDK draws its overlays in: every text on them
// reads at 4.5:1 or more (the form's choices are white on green and on
// grey, each darker while held).
namespace sdk_look {
inline constexpr Color kAdInk = overlay::kInk;
inline constexpr Color kAdYellow{255, 214, 64, 255};
inline constexpr Color kAdNight{28, 32, 54, 255};
inline constexpr Color kAdGreen{22, 110, 58, 255};
inline constexpr Color kAdGrey{92, 92, 104, 255};
inline constexpr Color kAdGreenHeld{10, 60, 30, 255};
inline constexpr Color kAdGreyHeld{45, 45, 55, 255};
}  // namespace sdk_look

// One recorded call: which interface, which call, its arguments as text.
struct SdkCall {
    std::string api;  // "new" or "old"
    std::string call;
    std::vector<std::string> args;
};

class SimSdk {
public:
    enum class Mode { Manual, Auto };
    using Post = std::function<void(Notification)>;

    // What auto mode decides by itself.
    struct AutoSettings {
        // The consent status that the first consent information update
        // reports (2: consent required, so the form shows).
        int consent_status = 2;
        // Whether interstitial requests load (true) or fail to load.
        bool interstitials_fill = true;
    };

    // How often full-screen ads may show: at most one every gap_seconds, and
    // none in the first after_start_seconds after the start (family
    // policies forbid one at launch). Counted in frames, 60 a second.
    struct AdCap {
        bool on = false;
        int gap_seconds = 120;
        int after_start_seconds = 60;
    };
    // Real networks' usual cap.
    static constexpr AdCap kNetworkCap{true, 120, 60};

    // The one banner slot: the last banner added or created, where it stands.
    struct Banner {
        bool shown = false;
        std::string api;      // "new" or "old"
        std::string size;     // the size it was asked for
        bool at_edge = true;  // newer interface: at an edge; older: at (x, y)
        bool bottom = true;
        double x = 0, y = 0;
    };

    // What is shown, in screen pixels.
    static constexpr double kBannerWidth = 320;
    static constexpr double kBannerHeight = 50;
    static constexpr Rect kCloseButton{402, 10, 470, 78};  // 68 x 68, for a child's finger
    // How long after an overlay closes the presses are still taken.
    static constexpr int kPressGuardFrames = kNominalFrameRate * 4 / 10;
    static constexpr Rect kConsentButton{70, 378, 410, 422};
    static constexpr Rect kDeclineButton{70, 434, 410, 478};
    // How long a press on a choice of the consent form is held to take it.
    static constexpr int kHoldFrames = kNominalFrameRate;

    SimSdk(Mode mode, Post post);
    AdSdkOld& old_api() { return old_; }
    AdSdkNew& new_api() { return new_; }

    // What the simulated SDK answers from now on.
    void set_old_status(std::string status) { old_status_ = std::move(status); }
    void set_loaded(bool loaded) { interstitial_loaded_ = loaded; }
    void set_consent(int status, int type) {
        consent_status_ = status;
        consent_type_ = type;
    }
    void set_auto_settings(AutoSettings settings) { auto_ = settings; }
    void set_ad_cap(AdCap cap) { cap_ = cap; }
    const AdCap& ad_cap() const { return cap_; }
    // Where the consent form's answer is kept (not owned); an answer kept
    // there before is the consent status and type from now on.
    void set_store(DeviceStore* store);
    const std::vector<SdkCall>& calls() const { return calls_; }
    // Whether calls are kept for calls(): headless runs keep them for the
    // dump; a window, which runs for hours, does not.
    void set_recording(bool on) { recording_ = on; }

    // What is shown now.
    const Banner& banner() const { return banner_; }
    // The banner's rectangle on the screen (meaningful while one is shown).
    Rect banner_rect() const;
    bool interstitial_shown() const { return interstitial_ != Api::None; }
    bool consent_form_shown() const { return consent_form_shown_; }

    // The consent form again, asked by a parent (the privacy options): its
    // answer is told the app as the form's always is.
    void show_privacy_options() { consent_form_shown_ = true; }
    // What a held choice of the consent form passes before it is the answer
    // (the grown-up check); the action runs when it is passed. None: the
    // held choice is the answer at once.
    using Gate = std::function<void(std::function<void()>)>;
    void set_answer_gate(Gate gate) { answer_gate_ = std::move(gate); }

    // A notification of either interface, as a script or a delay sends it.
    static Notification new_notification(const std::string& type);
    Notification old_notification(const std::string& type) const;

    // The keys under which the consent answer is kept.
    static constexpr const char* kConsentStatusKey = "ads.consent_status";
    static constexpr const char* kConsentTypeKey = "ads.consent_type";

    // Called once a frame: delivers auto mode's delayed notifications.
    void tick();
    // The frames until the next delayed notification is delivered (1: in
    // the next frame), or -1 while none waits.
    long frames_to_next_delivery() const;
    // Draws what the SDK shows over the app: banner, interstitial, consent form.
    void draw_overlay(Canvas& canvas);
    // A press at a screen point: true when what the SDK shows takes it.
    bool take_press(double x, double y);
    // Where the pointer is this frame, and whether the button went up: a
    // held choice of the consent form fills while the press stays on it and
    // is dropped when the press leaves it or ends. Called before tick().
    void track_pointer(double x, double y, bool went_up);
    // How far the held choice has filled, 0 to 1 (0: none held).
    double hold_fraction() const { return holding_ ? double(hold_frames_) / kHoldFrames : 0; }
    // The buttons of the overlay shown over the app, for a screen reader
    // and the keyboard (none when no overlay is shown); their identities
    // stand apart from any element's.
    void describe(std::vector<Target>& out) const;
    // The back key: true when it closed the interstitial, so that it does
    // not reach the app.
    bool take_back();

private:
    enum class Api { None, Old, New };
    static constexpr const char* kNewId = "new-sdk";

    class OldApi : public AdSdkOld {
    public:
        explicit OldApi(SimSdk& sim) : sim_(sim) {}
        void initialise(const std::vector<std::string>& values) override;
        void request_interstitial() override;
        std::string interstitial_status() override { return sim_.old_status_; }
        std::string ready_status() const override { return "ready"; }
        void show_interstitial() override;
        void add_banner(const std::string& unit_id, const std::string& size) override;
        std::string basic_banner_size() const override { return "basic"; }
        double banner_height() override;
        void move_banner(double x, double y) override;
        std::string notification_id() const override { return "old-sdk"; }

    private:
        SimSdk& sim_;
    };
    class NewApi : public AdSdkNew {
    public:
        explicit NewApi(SimSdk& sim) : sim_(sim) {}
        void set_max_ad_content_rating(int code) override;
        void set_child_directed(bool on) override;
        void set_under_age_of_consent(bool on) override;
        void initialise() override;
        void setup_banner(const std::string& unit_id) override;
        void setup_interstitial(const std::string& unit_id) override;
        void create_banner(int size, bool at_bottom) override;
        void move_banner(int at_bottom) override;
        void remove_banner() override;
        bool is_interstitial_loaded() override { return sim_.interstitial_loaded_; }
        void request_interstitial() override;
        void show_interstitial() override;
        int consent_status() override { return sim_.consent_status_; }
        int consent_type() override { return sim_.consent_type_; }
        void load_consent_form() override;
        void show_consent_form() override;
        std::string notification_id() const override { return kNewId; }

    private:
        SimSdk& sim_;
    };

    // A notification on its way; `arrive` runs as it is posted.
    struct Delayed {
        int frames_left;
        Notification note;
        std::function<void()> arrive;
    };
    void record(const char* api, const char* call, std::vector<std::string> args = {});
    void later(int frames, Notification n, std::function<void()> arrive = {});
    void close_interstitial();
    // Whether the cap lets a full-screen ad show now; the show it refuses
    // hears show-failed (named by the interface) in either mode.
    bool cap_allows_show(Notification refused);
    void guard_presses() { guard_frames_ = kPressGuardFrames; }
    void answer_consent_form(int type);
    void draw_banner(Canvas& canvas) const;
    void draw_interstitial(Canvas& canvas) const;
    void draw_consent_form(Canvas& canvas) const;

    Mode mode_;
    Post post_;
    AutoSettings auto_;
    OldApi old_{*this};
    NewApi new_{*this};
    std::vector<SdkCall> calls_;
    bool recording_ = true;
    std::vector<Delayed> delayed_;
    // What each interface has been told and has loaded.
    bool old_initialised_ = false;
    bool new_initialised_ = false;
    std::string banner_unit_;
    std::string interstitial_unit_;
    std::string old_status_ = "not_ready";
    bool interstitial_loaded_ = false;
    int consent_status_ = 0;
    int consent_type_ = 0;
    // What is shown.
    Banner banner_;
    Api interstitial_ = Api::None;
    bool consent_form_shown_ = false;
    int guard_frames_ = 0;  // frames left in which every press is taken
    // The consent form's choice being held (kConsentButton or kDeclineButton)
    // and for how many frames.
    bool holding_ = false;
    Gate answer_gate_;
    Rect hold_button_{};
    int hold_frames_ = 0;
    // The cap, and the frames run since the start and at the last show.
    AdCap cap_;
    long long frames_run_ = 0;
    long long last_show_frame_ = -1;  // -1: none shown yet
    DeviceStore* store_ = nullptr;
};

}  // namespace plat
