#include "platform/sim_sdk.h"

#include <algorithm>
#include <iterator>

#include "platform/overlay_draw.h"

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

using namespace sdk_look;

// The longer texts of the interstitial and the consent form, made once so
// that drawing them each frame makes no string.
// Every text is in Indonesian, the app's language.
const std::string kTestAd = "Iklan uji";
const std::string kNotReal = "Bukan iklan sungguhan";
const std::string kInterstitialHint = "Tutup dengan tombol X di atas";
const std::string kFormTitle = "Iklan uji: formulir persetujuan";
const std::string kFormLines[] = {"Formulir uji dari SDK iklan tiruan;",
                                  "tidak ada yang dikirim ke mana pun.",
                                  "Bolehkah iklan di perangkat ini", "dipilih khusus untuk Anda?"};
const std::string kFormHold = "Tekan dan tahan pilihan Anda 1 detik";
const std::string kConsentLabel = "Setuju";
const std::string kDeclineLabel = "Tidak setuju";

// The shapes every overlay of the platform draws with.
using overlay::centred;
using overlay::fill;
using overlay::framed;
using overlay::text;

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

// A kept answer is used only where it is one the form can give: consent
// obtained, of a known type; anything else is asked for again.
void SimSdk::set_store(DeviceStore* store) {
    store_ = store;
    if (!store_) return;
    std::optional<std::string> status = store_->read(kConsentStatusKey);
    std::optional<std::string> type = store_->read(kConsentTypeKey);
    if (!status || !type || *status != std::to_string(kConsentObtained)) return;
    if (*type != "1" && *type != std::to_string(kConsentPersonalised) &&
        *type != std::to_string(kConsentDeclined))
        return;
    consent_status_ = kConsentObtained;
    consent_type_ = std::stoi(*type);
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
    ++frames_run_;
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
    text(c, "font0", kAdYellow, r.left + 14, (r.top + r.bottom) / 2, kTestAd);
    text(c, "", kAdInk, r.left + 108, (r.top + r.bottom) / 2, kNotReal);
}

// The whole screen, marked as a test ad, with a close button at the top
// right; the same for either interface.
void SimSdk::draw_interstitial(Canvas& c) const {
    fill(c, kAdNight, Rect{0, 0, kScreenWidth, kScreenHeight});
    framed(c, kAdYellow, kAdNight, Rect{40, 190, 440, 450}, 6);
    centred(c, "title", kAdYellow, 270, kTestAd);
    centred(c, "", kWhite, 330, kNotReal);
    centred(c, "", kWhite, 370, kInterstitialHint);
    framed(c, kAdInk, kWhite, kCloseButton, 3);
    text(c, "title", kAdInk, kCloseButton.left + 26, (kCloseButton.top + kCloseButton.bottom) / 2,
         "X");
}

// A panel over a dimmed screen with two choices; the one held fills from its
// left end with a darker shade as the second passes.
void SimSdk::draw_consent_form(Canvas& c) const {
    fill(c, Color{0, 0, 0, 170}, Rect{0, 0, kScreenWidth, kScreenHeight});
    framed(c, kAdInk, kWhite, Rect{40, 150, 440, 500}, 3);
    fill(c, kAdYellow, Rect{43, 153, 437, 203});
    text(c, "font0", kAdInk, 64, 178, kFormTitle);
    const double line_y[] = {228, 252, 284, 308};
    for (size_t i = 0; i < std::size(kFormLines); ++i)
        text(c, "", kAdInk, 64, line_y[i], kFormLines[i]);
    text(c, "", kAdInk, 64, 346, kFormHold);
    const struct {
        const Rect& r;
        Color color, held;
        const std::string& label;
    } choices[] = {{kConsentButton, kAdGreen, kAdGreenHeld, kConsentLabel},
                   {kDeclineButton, kAdGrey, kAdGreyHeld, kDeclineLabel}};
    for (const auto& b : choices) {
        fill(c, b.color, b.r);
        if (holding_ && hold_button_.top == b.r.top)
            fill(c, b.held,
                 Rect{b.r.left, b.r.top, b.r.left + (b.r.right - b.r.left) * hold_fraction(),
                      b.r.bottom});
        centred(c, "font0", kWhite, (b.r.top + b.r.bottom) / 2, b.label);
    }
}

// The form's two buttons, or the interstitial's close button
void SimSdk::describe(std::vector<Target>& out) const {
    // Identities below any element's (an element's are its serial times 16).
    auto button = [&](uint64_t id, const char* label, Rect area, int hold_frames = 0) {
        out.push_back(make_target(id, Target::Role::Button, label, area));
        out.back().hold_frames = hold_frames;
    };
    if (consent_form_shown_) {
        // A key or a screen reader's activation holds the choice as a
        // finger must.
        button(1, "Setuju", kConsentButton, kHoldFrames);
        button(2, "Tidak setuju", kDeclineButton, kHoldFrames);
    } else if (interstitial_shown()) {
        button(3, "Tutup iklan", kCloseButton);
    }
}

// The form takes every press, and one on either of its buttons starts that
// button's hold (track_pointer answers once it is full); the interstitial
// takes every press and closes on its close button; for a moment after
// either closes every press is taken; a banner takes the presses on it.
bool SimSdk::take_press(double x, double y) {
    if (guard_frames_ > 0) return true;
    if (consent_form_shown_) {
        for (const Rect& b : {kConsentButton, kDeclineButton})
            if (b.contains(x, y)) {
                holding_ = true;
                hold_button_ = b;
                hold_frames_ = 0;
            }
        return true;
    }
    if (interstitial_shown()) {
        if (kCloseButton.contains(x, y)) close_interstitial();
        return true;
    }
    return banner_.shown && banner_rect().contains(x, y);
}

// A held choice fills a frame more while the press stays on it; once full it
// is the answer, once the gate (the grown-up check) lets it through.
void SimSdk::track_pointer(double x, double y, bool went_up) {
    if (!holding_) return;
    if (!consent_form_shown_ || went_up || !hold_button_.contains(x, y)) {
        holding_ = false;
        return;
    }
    if (++hold_frames_ < kHoldFrames) return;
    holding_ = false;
    const int type =
        hold_button_.top == kConsentButton.top ? kConsentPersonalised : kConsentDeclined;
    if (!answer_gate_) return answer_consent_form(type);
    answer_gate_([this, type] {
        if (consent_form_shown_) answer_consent_form(type);
    });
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

// Refuses a show too early after the start or after the last show; the
// refusal's notification comes a frame later, in either mode.
bool SimSdk::cap_allows_show(Notification refused) {
    if (cap_.on) {
        const long long since_start = frames_run_;
        const bool too_early =
            since_start < (long long)cap_.after_start_seconds * kNominalFrameRate;
        const bool too_soon =
            last_show_frame_ >= 0 &&
            frames_run_ - last_show_frame_ < (long long)cap_.gap_seconds * kNominalFrameRate;
        if (too_early || too_soon) {
            delayed_.push_back(Delayed{kShowDelay, std::move(refused), {}});
            return false;
        }
    }
    last_show_frame_ = frames_run_;
    return true;
}

// The user's choice on the form is the consent obtained, of that type, and
// the device keeps it for the next start.
void SimSdk::answer_consent_form(int type) {
    consent_status_ = kConsentObtained;
    consent_type_ = type;
    if (store_) {
        store_->write(kConsentStatusKey, std::to_string(consent_status_));
        store_->write(kConsentTypeKey, std::to_string(consent_type_));
    }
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
    if (!sim_.cap_allows_show(sim_.old_notification("interstitial_show_failed"))) return;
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
    if (!sim_.cap_allows_show(new_notification("interstitial_show_failed"))) return;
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
