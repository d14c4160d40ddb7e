/*
 * Lays a settings page for parents over the app and decides which presses belong to it rather than
 * to the app. A press on the icon only starts a hold; tick counts it and asks the grown-up check,
 * whose callback opens the page. From there page_ steers take_press, take_back, draw and describe
 * alike, so a control's area, picture and spoken label have to change together. The volume limit
 * and the sleep countdown meet in one gain sent to the mixer, and tick has to run once a frame for
 * the hold, the guard and the countdown to move.
 */
#include "platform/parents_corner.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/overlay_draw.h"

namespace plat {

namespace {

// The drawing and describe share these labels, so what is spoken matches what is shown; the icon
// differs, drawn with kIconLabel but described as kHeading.
const std::string kHeading = "Pojok Orang Tua";
const std::string kAboutHeading = "Tentang Rinjapel";
const std::string kDownloadAllLabel = "Unduh semua sekarang";
const std::string kPrivacyLabel = "Privasi iklan";
const std::string kAboutLabel = "Tentang";
const std::string kIconLabel = "orang tua";

// A choice button: dark on light, the chosen one white on green.
void choice(Canvas& c, const Rect& r, const std::string& label, bool chosen,
            const std::string& font = "number") {
    overlay::framed(c, overlay::kInk, chosen ? overlay::kGo : overlay::kKey, r, 2);
    // Set before measuring, since the width depends on the font; overlay::text leaves the default
    // font behind, so each label sets its own again.
    c.set_font(font);
    const double w = c.text_width(label);
    overlay::text(c, font, chosen ? kWhite : overlay::kInk, (r.left + r.right) / 2 - w / 2,
                  (r.top + r.bottom) / 2, label);
}

// A button that does something: its label in the default font, centred.
void action(Canvas& c, const Rect& r, const std::string& label) {
    overlay::framed(c, overlay::kInk, overlay::kKey, r, 2);
    c.set_font("lyrics");
    const double w = c.text_width(label);
    overlay::text(c, "lyrics", overlay::kInk, (r.left + r.right) / 2 - w / 2,
                  (r.top + r.bottom) / 2, label);
}

// A duration as minutes and seconds, "14:05".
std::string minutes_seconds(double seconds) {
    // Rounded up, so a running timer never reads 0:00: 844.2 seconds become 845, shown as "14:05".
    const long s = std::lround(std::ceil(seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

// The keys of a parent's settings in the device store.
constexpr const char* kVolumeKey = "parents.volume_percent";
constexpr const char* kWifiOnlyKey = "parents.wifi_only";
constexpr const char* kKeepPlayingKey = "parents.keep_playing";

// The loader accepts only these exact spellings, so a change of form here needs the same change
// there.
void store_parent_settings(DeviceStore& store, const ParentSettings& s) {
    store.write(kVolumeKey, std::to_string(s.volume_percent));
    store.write(kWifiOnlyKey, s.wifi_only ? "1" : "0");
    store.write(kKeepPlayingKey, s.keep_playing ? "1" : "0");
}

// Only the values written are taken; anything else is the default
ParentSettings load_parent_settings(const DeviceStore& store) {
    ParentSettings s;
    // The stored text is compared with each choice's own text instead of being parsed, so "080" or
    // "80 " matches nothing and the default stays.
    if (auto v = store.read(kVolumeKey))
        for (int choice : ParentsCorner::kVolumeChoices)
            if (*v == std::to_string(choice)) s.volume_percent = choice;
    // Leaves out as it was when the key is missing or holds anything but "0" or "1".
    auto flag = [&](const char* key, bool& out) {
        if (auto v = store.read(key); v && (*v == "0" || *v == "1")) out = *v == "1";
    };
    flag(kWifiOnlyKey, s.wifi_only);
    flag(kKeepPlayingKey, s.keep_playing);
    return s;
}

// Five buttons 80 wide across the card
Rect ParentsCorner::sleep_button(int i) {
    // The step of 88 leaves gaps of 8; the fifth button runs from 24 + 4 * 88 = 376 to 456.
    const double left = 24 + i * 88;
    return Rect{left, 112, left + 80, 172};
}

// Four buttons 101 wide across the card
Rect ParentsCorner::volume_button(int i) {
    const double left = 24 + i * 110;
    return Rect{left, 212, left + 101, 272};
}

// Sends no gain to the mixer; that first happens in apply or a later change.
ParentsCorner::ParentsCorner(Mixer& mixer, GrownUpCheck& check, std::string screen,
                             std::vector<std::string> about_lines)
    : mixer_(mixer), check_(check), screen_(std::move(screen)), about_(std::move(about_lines)) {}

// Settings from the device; only the choices offered are taken
void ParentsCorner::apply(const ParentSettings& s) {
    // Does not go through changed(), so on_change_ is not called for settings that are merely
    // being applied. The song hooks hear of them only if they are set by now.
    bool known = false;
    for (int v : kVolumeChoices) known = known || v == s.volume_percent;
    settings_ = s;
    if (!known) settings_.volume_percent = 100;
    if (songs_.set_wifi_only) songs_.set_wifi_only(settings_.wifi_only);
    if (songs_.set_keep_playing) songs_.set_keep_playing(settings_.keep_playing);
    apply_gain();
}

// For a parent's own changes: the gain first, then the listener with the whole set of settings.
void ParentsCorner::changed() {
    apply_gain();
    if (on_change_) on_change_(settings_);
}

// The one place where limit and fade are combined, so neither overwrites the other: a limit of 50
// halfway through the fade gives 0.5 * 0.5 = 0.25. Whatever alters either has to call this.
void ParentsCorner::apply_gain() {
    mixer_.set_output_gain(settings_.volume_percent / 100.0 * fade_gain());
}

// Zero minutes turns the timer off, and choosing a length again starts it afresh, which also ends
// a fade under way. The timer is no part of settings_, so on_change_ is not told.
void ParentsCorner::set_sleep(int minutes) {
    sleep_minutes_ = minutes;
    sleep_frames_left_ = (long long)minutes * 60 * kNominalFrameRate;
    apply_gain();
}

void ParentsCorner::set_volume(int percent) {
    settings_.volume_percent = percent;
    changed();
}

double ParentsCorner::sleep_seconds_left() const {
    return double(sleep_frames_left_) / kNominalFrameRate;
}

// 1 until the last ten seconds, then down to 0 in a straight line
double ParentsCorner::fade_gain() const {
    // No timer and a finished one both give 1, so at the end the gain returns to the full limit;
    // from then on asleep_ marks the sleep, until a press clears it.
    if (sleep_frames_left_ <= 0 || sleep_frames_left_ >= kFadeFrames) return 1;
    return double(sleep_frames_left_) / kFadeFrames;
}

void ParentsCorner::close() {
    if (page_ == Page::None) return;
    page_ = Page::None;
    // For these frames take_press swallows every press, so a second tap on the close button does
    // not reach the app beneath. Closing what is already closed does not restart the guard.
    guard_frames_ = GrownUpCheck::kPressGuardFrames;
}

// The icon's press starts the hold; the open page takes every press
bool ParentsCorner::take_press(const Runtime& rt, double x, double y) {
    if (guard_frames_ > 0) return true;
    // The press that ends the sleep does nothing else, even if it lands on a button of the open
    // page.
    if (asleep_) {
        asleep_ = false;
        return true;
    }
    if (page_ == Page::About) {
        page_ = Page::Main;
        return true;
    }
    if (page_ == Page::Main) {
        press_main(x, y);
        return true;
    }
    // False leaves the press to the app; no hold can begin while the screen is still starting.
    if (!icon_shown(rt) || rt.screen_starting()) return false;
    if (!kIcon.contains(x, y)) return false;
    holding_ = true;
    hold_frames_ = 0;
    return true;
}

// One step at a time: About to the main page, the main page to closed, and false once no page is
// open.
bool ParentsCorner::take_back() {
    if (page_ == Page::About) {
        page_ = Page::Main;
        return true;
    }
    if (page_ != Page::Main) return false;
    close();
    return true;
}

void ParentsCorner::press_main(double x, double y) {
    if (kClose.contains(x, y)) return close();
    // Only the close button ends the walk; the areas after it are tested in turn, so two that
    // overlapped would both act on one press.
    for (int i = 0; i < int(std::size(kSleepChoices)); ++i)
        if (sleep_button(i).contains(x, y)) set_sleep(kSleepChoices[i]);
    for (int i = 0; i < int(std::size(kVolumeChoices)); ++i)
        if (volume_button(i).contains(x, y)) set_volume(kVolumeChoices[i]);
    // Without the kept hook these controls are neither drawn nor described, so their areas must
    // not respond either.
    if (songs_.kept && kDownloadAll.contains(x, y) && songs_.download_all) songs_.download_all();
    if (songs_.kept && kWifiOnly.contains(x, y)) {
        settings_.wifi_only = !settings_.wifi_only;
        // The hook is told here because changed() only renews the gain and calls on_change_.
        if (songs_.set_wifi_only) songs_.set_wifi_only(settings_.wifi_only);
        changed();
    }
    if (songs_.set_keep_playing && kKeepPlaying.contains(x, y)) {
        settings_.keep_playing = !settings_.keep_playing;
        songs_.set_keep_playing(settings_.keep_playing);
        changed();
    }
    // Closed first, so page_ is already None and the guard is running when privacy_ is called.
    if (kPrivacy.contains(x, y) && privacy_) {
        close();
        privacy_();
    }
    if (kAbout.contains(x, y)) page_ = Page::About;
}

// The hold on the icon: two seconds with the finger on it ask the check;
// the sleep timer counts down, fades, and holds the sound at its end
void ParentsCorner::tick(const FrameInput& frame) {
    if (guard_frames_ > 0) --guard_frames_;
    if (holding_) {
        // Lifting or sliding off the icon starts the count over; short holds do not add up.
        if (frame.went_up || !kIcon.contains(frame.pointer_x, frame.pointer_y)) {
            holding_ = false;
            hold_frames_ = 0;
        } else if (++hold_frames_ >= kHoldFrames) {
            // Cleared before asking, so one hold asks once and the icon's filling is gone.
            holding_ = false;
            hold_frames_ = 0;
            // The callback keeps this, so the corner has to outlive a question still waiting for
            // its answer.
            check_.ask([this] { page_ = Page::Main; });
        }
    }
    if (sleep_frames_left_ > 0) {
        if (--sleep_frames_left_ == 0) {
            asleep_ = true;
            // The page then no longer shows the finished length as chosen.
            sleep_minutes_ = 0;
        }
        apply_gain();
    }
}

void ParentsCorner::draw(const Runtime& rt, Canvas& c) const {
    if (page_ == Page::Main) return draw_main(c);
    if (page_ == Page::About) return draw_about(c);
    if (!icon_shown(rt)) return;
    // The icon: a small light tile with its label, filling green while held.
    overlay::framed(c, overlay::kInk, overlay::kPaper, kIcon, 2);
    if (hold_frames_ > 0) {
        // The 4 is the border of 2 at top and bottom; the fill grows upward from the lower edge,
        // half the inner height at half the hold.
        const double h = (kIcon.bottom - kIcon.top - 4) * hold_frames_ / kHoldFrames;
        overlay::fill(
            c, Color{170, 220, 180, 255},
            Rect{kIcon.left + 2, kIcon.bottom - 2 - h, kIcon.right - 2, kIcon.bottom - 2});
    }
    // Two figures, a tall one and a small one, drawn as heads and bodies.
    auto at = [](Rect r) {
        // The figures are given from the icon's top left corner, so they move with kIcon.
        return Rect{kIcon.left + r.left, kIcon.top + r.top, kIcon.left + r.right,
                    kIcon.top + r.bottom};
    };
    overlay::fill(c, overlay::kInk, at(Rect{18, 8, 26, 16}));
    overlay::fill(c, overlay::kInk, at(Rect{15, 18, 29, 34}));
    overlay::fill(c, overlay::kInk, at(Rect{35, 16, 41, 22}));
    overlay::fill(c, overlay::kInk, at(Rect{33, 24, 43, 34}));
    c.set_font("entry_number_2");
    const double w = c.text_width(kIconLabel);
    overlay::text(c, "entry_number_2", overlay::kInk, (kIcon.left + kIcon.right) / 2 - w / 2,
                  kIcon.bottom - 14, kIconLabel);
}

// The icon stands on its screen unless the SDK's overlay covers it
bool ParentsCorner::icon_shown(const Runtime& rt) const {
    // An empty screen name means the icon is never shown.
    return !covered_ && !screen_.empty() && rt.screen() == screen_;
}

// The page's controls in the order they are drawn, each with what it says;
// the choices are toggles, on where chosen
void ParentsCorner::describe(const Runtime& rt, std::vector<Target>& out) const {
    if (page_ == Page::None) {
        if (!icon_shown(rt)) return;
        out.push_back(make_target(kOverlayTargetIds + 64, Target::Role::Button, kHeading, kIcon));
        // A key or a screen reader presses for as long as the target asks; a press released in the
        // next frame would not complete the hold.
        out.back().hold_frames = kHoldFrames;
        return;
    }
    // The page's own identities, none the icon's.
    uint64_t id = kOverlayTargetIds + 65;
    // Identities follow the order of the calls, so rows left out shift those after them. On both
    // pages the heading comes first and the close button second, so focus on that button stays put
    // between pages.
    auto add = [&](Target::Role role, std::string label, Rect area, bool on = false) {
        out.push_back(make_target(id++, role, std::move(label), area));
        out.back().on = on;
    };
    if (page_ == Page::About) {
        add(Target::Role::Heading, kAboutHeading, Rect{24, 20, 380, 60});
        add(Target::Role::Button, "Tutup", kClose);
        double y = 96;
        for (const std::string& line : about_) {
            // Searching back from position 0 tests only the start of the line: "# Musik" is spoken
            // as "Musik". The start at 96 and the step of 24 match draw_about.
            add(Target::Role::Text, line.rfind("# ", 0) == 0 ? line.substr(2) : line,
                Rect{24, y - 18, 456, y + 6});
            y += 24;
        }
        return;
    }
    add(Target::Role::Heading, kHeading, Rect{24, 20, 380, 60});
    add(Target::Role::Button, "Tutup", kClose);
    // The first choice is named by its place, not its value, so it has to remain the one that
    // turns the timer off.
    for (int i = 0; i < int(std::size(kSleepChoices)); ++i)
        add(Target::Role::Toggle,
            "Pengatur tidur: " +
                (i == 0 ? std::string("mati") : std::to_string(kSleepChoices[i]) + " menit"),
            sleep_button(i), kSleepChoices[i] == sleep_minutes_);
    for (int i = 0; i < int(std::size(kVolumeChoices)); ++i)
        add(Target::Role::Toggle, "Batas volume " + std::to_string(kVolumeChoices[i]) + "%",
            volume_button(i), kVolumeChoices[i] == settings_.volume_percent);
    if (songs_.kept) {
        const SongsOnDevice::Kept k = songs_.kept();
        add(Target::Role::Text,
            "Tersimpan " + std::to_string(k.kept) + " dari " + std::to_string(k.total) + " lagu",
            Rect{24, 300, 456, 352});
        add(Target::Role::Button, kDownloadAllLabel, kDownloadAll);
        add(Target::Role::Toggle, "Hanya Wi-Fi", kWifiOnly, settings_.wifi_only);
    }
    if (songs_.set_keep_playing)
        add(Target::Role::Toggle, "Lagu terus main saat layar terkunci", kKeepPlaying,
            settings_.keep_playing);
    add(Target::Role::Button, kPrivacyLabel, kPrivacy);
    add(Target::Role::Button, kAboutLabel, kAbout);
}

void ParentsCorner::draw_main(Canvas& c) const {
    overlay::card(c, Rect{8, 4, 472, 636});
    overlay::text(c, "title", overlay::kInk, 24, 42, kHeading);
    overlay::close_button(c, kClose);

    overlay::text(c, "lyrics", overlay::kInk, 24, 94, "Pengatur tidur (menit)");
    if (sleep_frames_left_ > 0)
        overlay::text(c, "lyrics", overlay::kInk, 300, 94,
                      "Sisa " + minutes_seconds(sleep_seconds_left()));
    for (int i = 0; i < int(std::size(kSleepChoices)); ++i)
        choice(c, sleep_button(i), i == 0 ? "Mati" : std::to_string(kSleepChoices[i]),
               kSleepChoices[i] == sleep_minutes_);

    overlay::text(c, "lyrics", overlay::kInk, 24, 194, "Batas volume");
    for (int i = 0; i < int(std::size(kVolumeChoices)); ++i)
        choice(c, volume_button(i), std::to_string(kVolumeChoices[i]) + "%",
               kVolumeChoices[i] == settings_.volume_percent);

    overlay::text(c, "lyrics", overlay::kInk, 24, 294, "Lagu di perangkat ini");
    if (!songs_.kept) {
        overlay::text(c, "", overlay::kInk, 24, 324, "Semua lagu sudah ada di perangkat ini.");
    } else {
        // Asked anew at each drawing, so the count and the bar follow a download while the page is
        // open.
        const SongsOnDevice::Kept k = songs_.kept();
        char line[96];
        std::snprintf(line, sizeof line, "Tersimpan %d dari %d lagu (%.1f MB)%s", k.kept, k.total,
                      k.bytes / 1e6, k.fetching ? ", mengunduh..." : "");
        overlay::text(c, "", overlay::kInk, 24, 320, line);
        overlay::framed(c, overlay::kInk, kWhite, Rect{24, 336, 456, 352}, 2);
        // No songs would mean dividing by zero. The full bar is 428 wide, 432 less both borders; 5
        // of 20 songs fill 107, up to x = 133.
        if (k.total > 0)
            overlay::fill(c, overlay::kGo, Rect{26, 338, 26 + 428.0 * k.kept / k.total, 350});
        action(c, kDownloadAll, kDownloadAllLabel);
        choice(c, kWifiOnly, settings_.wifi_only ? "Hanya Wi-Fi: Ya" : "Hanya Wi-Fi: Tidak",
               settings_.wifi_only, "lyrics");
    }
    if (songs_.set_keep_playing) {
        overlay::text(c, "lyrics", overlay::kInk, 24, 436, "Saat layar terkunci");
        choice(c, kKeepPlaying,
               settings_.keep_playing ? "Lagu terus main: Ya" : "Lagu terus main: Tidak",
               settings_.keep_playing, "lyrics");
    }
    action(c, kPrivacy, kPrivacyLabel);
    action(c, kAbout, kAboutLabel);
}

void ParentsCorner::draw_about(Canvas& c) const {
    overlay::card(c, Rect{8, 4, 472, 636});
    overlay::text(c, "title", overlay::kInk, 24, 42, kAboutHeading);
    overlay::close_button(c, kClose);
    double y = 96;
    // Lines are neither wrapped nor scrolled: the 23rd stands at 96 + 22 * 24 = 624, the last one
    // centred inside the card, which ends at 636.
    for (const std::string& line : about_) {
        overlay::text(c, line.rfind("# ", 0) == 0 ? "font0" : "", overlay::kInk, 24, y,
                      line.rfind("# ", 0) == 0 ? line.substr(2) : line);
        y += 24;
    }
}

}  // namespace plat
