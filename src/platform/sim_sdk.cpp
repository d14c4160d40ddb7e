#include "platform/sim_sdk.h"

#include <algorithm>
#include <iterator>

namespace plat {

namespace {

// Auto mode's delays, in frames (60 a second).
constexpr int kInitialiseDelay = 30;
constexpr int kConsentUpdateDelay = 45;
constexpr int kBannerLoadDelay = 20;
constexpr int kInterstitialLoadDelay = 60;
constexpr int kConsentFormLoadDelay = 20;
constexpr int kShowDelay = 1;

constexpr int kConsentObtained = 3;
constexpr int kConsentPersonalised = 2;
constexpr int kConsentDeclined = 3;

constexpr Color kAdInk{33, 33, 33, 255};
constexpr Color kAdYellow{255, 214, 64, 255};
constexpr Color kAdNight{28, 32, 54, 255};
constexpr Color kAdGreen{46, 160, 90, 255};
constexpr Color kAdGrey{150, 150, 160, 255};

// The longer texts of the interstitial and the consent form, made once so
// that drawing them each frame makes no string.
const std::string kInterstitialHint = "It closes with the X at the top";
const std::string kFormTitle = "Test ad: consent form";
const std::string kFormLines[] = {"This is the simulated ad SDK's test",
                                  "form; nothing is sent anywhere.",
                                  "May ads on this device be chosen", "for you?"};

void fill(Canvas& c, Color color, const Rect& r) {
    c.set_color(color);
    c.fill_rect(r.left, r.top, r.right, r.bottom);
}

// A rectangle with a border of width b in another colour.
void framed(Canvas& c, Color border, Color inside, const Rect& r, double b) {
    fill(c, border, r);
    fill(c, inside, Rect{r.left + b, r.top + b, r.right - b, r.bottom - b});
}

// Text in font and colour, its left edge at x, centred vertically on y.
void text(Canvas& c, const std::string& font, Color color, double x, double y,
          const std::string& s) {
    c.set_font(font);
    c.set_color(color);
    c.set_valign(VAlign::Middle);
    c.draw_text(x, y, s);
}

// A flag as the dump writes it.
std::string flag(bool on) {
    return on ? "true" : "false";
}

}  // namespace

SimSdk::SimSdk(Mode mode, Post post) : mode_(mode), post_(std::move(post)) {}

// Keeps one call for the dump's sdk list.
void SimSdk::record(const char* api, const char* call, std::vector<std::string> args) {
    if (recording_) calls_.push_back(SdkCall{api, call, std::move(args)});
}

// Auto mode delivers n after a delay in frames, running arrive as it goes
// out; manual mode never does.
void SimSdk::later(int frames, Notification n, std::function<void()> arrive) {
    if (mode_ == Mode::Auto) delayed_.push_back(Delayed{frames, std::move(n), std::move(arrive)});
}

// The newer interface's notifications carry its own identifier and the type.
Notification SimSdk::new_notification(const std::string& type) {
    return Notification{{{"id", kNewId}, {"type", type}}};
}

// The older interface's carry the identifier it gives for the comparison.
Notification SimSdk::old_notification(const std::string& type) const {
    return Notification{{{"id", old_.notification_id()}, {"type", type}}};
}

// The fewest frames a delayed notification still waits
long SimSdk::frames_to_next_delivery() const {
    long fewest = -1;
    for (const Delayed& d : delayed_)
        if (fewest < 0 || d.frames_left < fewest) fewest = std::max(1L, long(d.frames_left));
    return fewest;
}

// Posts the delayed notifications whose time has come, in the order asked.
void SimSdk::tick() {
    if (guard_frames_ > 0) --guard_frames_;
    std::vector<Delayed> due;
    for (size_t i = 0; i < delayed_.size();) {
        if (--delayed_[i].frames_left <= 0) {
            due.push_back(std::move(delayed_[i]));
            delayed_.erase(delayed_.begin() + long(i));
        } else {
            ++i;
        }
    }
    for (Delayed& d : due) {
        if (d.arrive) d.arrive();
        post_(std::move(d.note));
    }
}

// A banner at an edge stands centred; one placed by the older interface
// stands at its point (display pixels taken as screen pixels), kept on screen.
Rect SimSdk::banner_rect() const {
    double x = 0, y = 0;
    if (banner_.at_edge) {
        x = (kScreenWidth - kBannerWidth) / 2;
        y = banner_.bottom ? kScreenHeight - kBannerHeight : 0;
    } else {
        x = std::clamp(banner_.x, 0.0, kScreenWidth - kBannerWidth);
        y = std::clamp(banner_.y, 0.0, kScreenHeight - kBannerHeight);
    }
    return Rect{x, y, x + kBannerWidth, y + kBannerHeight};
}

// The consent form over the interstitial over the banner.
void SimSdk::draw_overlay(Canvas& canvas) {
    if (banner_.shown) draw_banner(canvas);
    if (interstitial_shown()) draw_interstitial(canvas);
    if (consent_form_shown_) draw_consent_form(canvas);
    canvas.set_color(kBlack);
    canvas.set_font("");
    canvas.set_valign(VAlign::Top);
}

// A yellow strip marked as a test ad.
void SimSdk::draw_banner(Canvas& c) const {
    Rect r = banner_rect();
    framed(c, kAdInk, kAdYellow, r, 2);
    fill(c, kAdInk, Rect{r.left + 6, r.top + 9, r.left + 96, r.bottom - 9});
    text(c, "font0", kAdYellow, r.left + 22, (r.top + r.bottom) / 2, "Test ad");
    text(c, "", kAdInk, r.left + 108, (r.top + r.bottom) / 2, "Not a real ad");
}

// The whole screen, marked as a test ad, with a close button at the top
// right; the same for either interface.
void SimSdk::draw_interstitial(Canvas& c) const {
    fill(c, kAdNight, Rect{0, 0, kScreenWidth, kScreenHeight});
    framed(c, kAdYellow, kAdNight, Rect{40, 190, 440, 450}, 6);
    text(c, "title", kAdYellow, 188, 270, "Test ad");
    text(c, "", kWhite, 192, 330, "Not a real ad");
    text(c, "", kWhite, 118, 370, kInterstitialHint);
    framed(c, kAdInk, kWhite, kCloseButton, 3);
    text(c, "title", kAdInk, kCloseButton.left + 26, (kCloseButton.top + kCloseButton.bottom) / 2,
         "X");
}

// A panel over a dimmed screen with two choices.
void SimSdk::draw_consent_form(Canvas& c) const {
    fill(c, Color{0, 0, 0, 170}, Rect{0, 0, kScreenWidth, kScreenHeight});
    framed(c, kAdInk, kWhite, Rect{40, 150, 440, 500}, 3);
    fill(c, kAdYellow, Rect{43, 153, 437, 203});
    text(c, "font0", kAdInk, 64, 178, kFormTitle);
    const double line_y[] = {240, 266, 306, 332};
    for (size_t i = 0; i < std::size(kFormLines); ++i)
        text(c, "", kAdInk, 64, line_y[i], kFormLines[i]);
    fill(c, kAdGreen, kConsentButton);
    text(c, "font0", kWhite, 204, (kConsentButton.top + kConsentButton.bottom) / 2, "Consent");
    fill(c, kAdGrey, kDeclineButton);
    text(c, "font0", kWhite, 180, (kDeclineButton.top + kDeclineButton.bottom) / 2,
         "Do not consent");
}

// The form takes every press and answers on its two buttons; so does the
// interstitial on its close button; for a moment after either closes every
// press is taken; a banner takes the presses on it.
bool SimSdk::take_press(double x, double y) {
    if (guard_frames_ > 0) return true;
    if (consent_form_shown_) {
        if (kConsentButton.contains(x, y)) answer_consent_form(kConsentPersonalised);
        if (kDeclineButton.contains(x, y)) answer_consent_form(kConsentDeclined);
        return true;
    }
    if (interstitial_shown()) {
        if (kCloseButton.contains(x, y)) close_interstitial();
        return true;
    }
    return banner_.shown && banner_rect().contains(x, y);
}

// The back key closes a shown interstitial and goes no further.
bool SimSdk::take_back() {
    if (!interstitial_shown()) return false;
    close_interstitial();
    return true;
}

// The interstitial goes; its interface hears that it was dismissed.
void SimSdk::close_interstitial() {
    Api api = interstitial_;
    interstitial_ = Api::None;
    guard_presses();
    post_(api == Api::New ? new_notification("interstitial_dismissed")
                          : old_notification("interstitial_closed"));
}

// The user's choice on the form is the consent obtained, of that type.
void SimSdk::answer_consent_form(int type) {
    consent_status_ = kConsentObtained;
    consent_type_ = type;
    consent_form_shown_ = false;
    guard_presses();
    post_(new_notification("consent_form_shown"));
}

// ------------------------------------------------------------ older interface

// The older interface takes whatever values it is given.
void SimSdk::OldApi::initialise(const std::vector<std::string>& values) {
    sim_.record("old", "initialise", values);
    sim_.old_initialised_ = true;
}

// Before initialising a request has no effect; after it, one loads (or
// fails to) a second later, and the status turns ready as it does.
void SimSdk::OldApi::request_interstitial() {
    sim_.record("old", "request_interstitial");
    if (!sim_.old_initialised_) return;
    bool fills = sim_.auto_.interstitials_fill;
    Notification n = sim_.old_notification("interstitial_load");
    n.entries.emplace_back("loaded", fills ? "1" : "0");
    sim_.later(kInterstitialLoadDelay, std::move(n), [this, fills] {
        if (fills) sim_.old_status_ = ready_status();
    });
}

// Shows the interstitial if one is ready; it can be shown once.
void SimSdk::OldApi::show_interstitial() {
    sim_.record("old", "show_interstitial");
    if (sim_.old_status_ != ready_status()) return;
    sim_.old_status_ = "not_ready";
    sim_.interstitial_ = Api::Old;
}

// The banner takes the slot at the top left until it is moved.
void SimSdk::OldApi::add_banner(const std::string& unit_id, const std::string& size) {
    sim_.record("old", "add_banner", {unit_id, size});
    sim_.banner_ = Banner{true, "old", size, false, true, 0, 0};
}

// The height of the banner in the slot, or 0 with none.
double SimSdk::OldApi::banner_height() {
    return sim_.banner_.shown ? kBannerHeight : 0;
}

// The banner's top left corner goes to (x, y).
void SimSdk::OldApi::move_banner(double x, double y) {
    sim_.record("old", "move_banner", {std::to_string(int(x)), std::to_string(int(y))});
    if (!sim_.banner_.shown) return;
    sim_.banner_.at_edge = false;
    sim_.banner_.x = x;
    sim_.banner_.y = y;
}

// ------------------------------------------------------------ newer interface

// The targeting calls are only recorded.
void SimSdk::NewApi::set_max_ad_content_rating(int code) {
    sim_.record("new", "set_max_ad_content_rating", {std::to_string(code)});
}

// Recorded only.
void SimSdk::NewApi::set_child_directed(bool on) {
    sim_.record("new", "set_child_directed", {flag(on)});
}

// Recorded only.
void SimSdk::NewApi::set_under_age_of_consent(bool on) {
    sim_.record("new", "set_under_age_of_consent", {flag(on)});
}

// Initialised follows, then the consent information: the first update
// reports auto mode's consent status, later ones what the user chose.
void SimSdk::NewApi::initialise() {
    sim_.record("new", "initialise");
    sim_.new_initialised_ = true;
    sim_.later(kInitialiseDelay, new_notification("initialised"));
    sim_.later(kConsentUpdateDelay, new_notification("consent_information_updated"), [this] {
        if (sim_.consent_status_ == 0) sim_.consent_status_ = sim_.auto_.consent_status;
    });
}

// The unit that banners are created for.
void SimSdk::NewApi::setup_banner(const std::string& unit_id) {
    sim_.record("new", "setup_banner", {unit_id});
    sim_.banner_unit_ = unit_id;
}

// The unit that interstitials are requested for.
void SimSdk::NewApi::setup_interstitial(const std::string& unit_id) {
    sim_.record("new", "setup_interstitial", {unit_id});
    sim_.interstitial_unit_ = unit_id;
}

// A banner of the set-up unit takes the slot at once, at the edge asked for.
void SimSdk::NewApi::create_banner(int size, bool at_bottom) {
    sim_.record("new", "create_banner", {std::to_string(size), flag(at_bottom)});
    if (sim_.banner_unit_.empty()) {
        sim_.later(kBannerLoadDelay, new_notification("banner_load_failed"));
        return;
    }
    sim_.banner_ = Banner{true, "new", std::to_string(size), true, at_bottom, 0, 0};
    sim_.later(kBannerLoadDelay, new_notification("banner_loaded"));
}

// The banner in the slot goes to the bottom edge (1) or the top edge (0).
void SimSdk::NewApi::move_banner(int at_bottom) {
    sim_.record("new", "move_banner", {std::to_string(at_bottom)});
    if (!sim_.banner_.shown) return;
    sim_.banner_.at_edge = true;
    sim_.banner_.bottom = at_bottom != 0;
}

// Empties the banner slot.
void SimSdk::NewApi::remove_banner() {
    sim_.record("new", "remove_banner");
    sim_.banner_.shown = false;
}

// Loads (or fails to) a second later; without set-up it fails sooner.
void SimSdk::NewApi::request_interstitial() {
    sim_.record("new", "request_interstitial");
    if (!sim_.new_initialised_ || sim_.interstitial_unit_.empty()) {
        sim_.later(kInterstitialLoadDelay / 2, new_notification("interstitial_load_failed"));
        return;
    }
    if (!sim_.auto_.interstitials_fill) {
        sim_.later(kInterstitialLoadDelay, new_notification("interstitial_load_failed"));
        return;
    }
    sim_.later(kInterstitialLoadDelay, new_notification("interstitial_loaded"),
               [this] { sim_.interstitial_loaded_ = true; });
}

// Shows the loaded interstitial, which is then used up.
void SimSdk::NewApi::show_interstitial() {
    sim_.record("new", "show_interstitial");
    if (!sim_.interstitial_loaded_) {
        sim_.later(kShowDelay, new_notification("interstitial_show_failed"));
        return;
    }
    sim_.interstitial_loaded_ = false;
    sim_.interstitial_ = Api::New;
    sim_.later(kShowDelay, new_notification("interstitial_fully_shown"));
}

// The form has loaded a moment later.
void SimSdk::NewApi::load_consent_form() {
    sim_.record("new", "load_consent_form");
    sim_.later(kConsentFormLoadDelay, new_notification("consent_form_loaded"));
}

// The form stays until the user picks one of its two choices.
void SimSdk::NewApi::show_consent_form() {
    sim_.record("new", "show_consent_form");
    sim_.consent_form_shown_ = true;
}

}  // namespace plat
