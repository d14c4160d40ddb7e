#include "platform/sim_sdk.h"

namespace plat {

SimSdk::SimSdk(Mode mode, Post post) : mode_(mode), post_(std::move(post)) {}

void SimSdk::record(const char* api, const char* call, std::vector<std::string> args) {
    calls_.push_back(SdkCall{api, call, std::move(args)});
}

// Auto mode delivers n after a delay in frames; manual mode never does.
void SimSdk::later(int frames, Notification n) {
    if (mode_ == Mode::Auto) delayed_.push_back(Delayed{frames, std::move(n)});
}

Notification SimSdk::new_notification(const std::string& type) {
    return Notification{{{"id", "new-sdk"}, {"type", type}}};
}

Notification SimSdk::old_notification(const std::string& type) const {
    return Notification{{{"id", old_.notification_id()}, {"type", type}}};
}

void SimSdk::tick() {
    for (size_t i = 0; i < delayed_.size();) {
        if (--delayed_[i].frames_left <= 0) {
            Notification n = std::move(delayed_[i].note);
            delayed_.erase(delayed_.begin() + long(i));
            post_(std::move(n));
        } else {
            ++i;
        }
    }
}

void SimSdk::draw_overlay(Canvas&) {}
bool SimSdk::take_press(double, double) { return interstitial_shown_ || consent_form_shown_; }

// ------------------------------------------------------------ older interface

void SimSdk::OldApi::initialise(const std::vector<std::string>& values) {
    sim_.record("old", "initialise", values);
}

void SimSdk::OldApi::request_interstitial() {
    sim_.record("old", "request_interstitial");
    Notification n = sim_.old_notification("interstitial_load");
    n.entries.emplace_back("loaded", "1");
    sim_.later(60, std::move(n));
}

std::string SimSdk::OldApi::interstitial_status() { return sim_.old_status_; }

void SimSdk::OldApi::show_interstitial() {
    sim_.record("old", "show_interstitial");
    sim_.interstitial_shown_ = true;
}

void SimSdk::OldApi::add_banner(const std::string& unit_id, const std::string& size) {
    sim_.record("old", "add_banner", {unit_id, size});
    sim_.banner_shown_ = true;
}

double SimSdk::OldApi::banner_height() { return 50; }

void SimSdk::OldApi::move_banner(double x, double y) {
    sim_.record("old", "move_banner", {std::to_string(int(x)), std::to_string(int(y))});
}

// ------------------------------------------------------------ newer interface

void SimSdk::NewApi::set_max_ad_content_rating(int code) {
    sim_.record("new", "set_max_ad_content_rating", {std::to_string(code)});
}

void SimSdk::NewApi::set_child_directed(bool on) {
    sim_.record("new", "set_child_directed", {on ? "true" : "false"});
}

void SimSdk::NewApi::set_under_age_of_consent(bool on) {
    sim_.record("new", "set_under_age_of_consent", {on ? "true" : "false"});
}

void SimSdk::NewApi::initialise() {
    sim_.record("new", "initialise");
    sim_.later(30, new_notification("initialised"));
    sim_.later(45, new_notification("consent_information_updated"));
}

void SimSdk::NewApi::setup_banner(const std::string& unit_id) {
    sim_.record("new", "setup_banner", {unit_id});
}

void SimSdk::NewApi::setup_interstitial(const std::string& unit_id) {
    sim_.record("new", "setup_interstitial", {unit_id});
}

void SimSdk::NewApi::create_banner(int size, bool at_bottom) {
    sim_.record("new", "create_banner", {std::to_string(size), at_bottom ? "true" : "false"});
    sim_.banner_shown_ = true;
    sim_.banner_bottom_ = at_bottom;
    sim_.later(20, new_notification("banner_loaded"));
}

void SimSdk::NewApi::move_banner(int at_bottom) {
    sim_.record("new", "move_banner", {std::to_string(at_bottom)});
    sim_.banner_bottom_ = at_bottom != 0;
}

void SimSdk::NewApi::remove_banner() {
    sim_.record("new", "remove_banner");
    sim_.banner_shown_ = false;
}

void SimSdk::NewApi::request_interstitial() {
    sim_.record("new", "request_interstitial");
    sim_.later(60, new_notification("interstitial_loaded"));
}

void SimSdk::NewApi::show_interstitial() {
    sim_.record("new", "show_interstitial");
    sim_.interstitial_shown_ = true;
}

void SimSdk::NewApi::load_consent_form() {
    sim_.record("new", "load_consent_form");
    sim_.later(20, new_notification("consent_form_loaded"));
}

void SimSdk::NewApi::show_consent_form() {
    sim_.record("new", "show_consent_form");
    sim_.consent_form_shown_ = true;
}

}  // namespace plat
