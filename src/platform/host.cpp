#include "platform/host.h"

#include <algorithm>

namespace plat {

namespace {

// The services the runtime hands the app: the host's mixer, both interfaces
// of its simulated ad SDK, and the driver's share facility and link opener.
Services host_services(Mixer& mixer, SimSdk& sdk, ShareFacility* share, LinkOpener* links) {
    Services s;
    s.mixer = &mixer;
    s.sdk_old = &sdk.old_api();
    s.sdk_new = &sdk.new_api();
    s.share = share;
    s.links = links;
    return s;
}

// The about page: the build's version, then the app's lines
std::vector<std::string> about_page(const App& app) {
    std::vector<std::string> lines = {"Versi " + std::string(app_version()), ""};
    lines.insert(lines.end(), app.about.begin(), app.about.end());
    return lines;
}

}  // namespace

// Builds the parts and the app on them
Host::Host(const App& app, const std::string& assets_dir, const HostSetup& setup)
    : first_screen_(app.first_screen),
      media_(app.media),
      store_(setup.store ? setup.store : &memory_store_),
      mixer_(setup.threaded_mixer, setup.decoder),
      sdk_(setup.sdk_auto ? SimSdk::Mode::Auto : SimSdk::Mode::Manual,
           [this](Notification n) { rt_->post_notification(std::move(n)); }),
      check_(setup.check_seed != 0 ? setup.check_seed : std::random_device{}()),
      corner_(mixer_, check_, app.parents_corner_screen, about_page(app)),
      share_(setup.share) {
    corner_.set_songs(setup.songs);
    corner_.set_privacy_options([this] { sdk_.show_privacy_options(); });
    sdk_.set_answer_gate([this](std::function<void()> answer) { check_.ask(std::move(answer)); });
    sdk_.set_recording(setup.record_sdk_calls);
    sdk_.set_ad_cap(setup.sdk_auto ? SimSdk::kNetworkCap : SimSdk::AdCap{});
    sdk_.set_store(store_);
    corner_.apply(load_parent_settings(*store_));
    corner_.set_on_change([this](const ParentSettings& s) { store_parent_settings(*store_, s); });
    mixer_.set_sounds_arrive_later(setup.sounds_arrive_later);
    check_.set_enabled(setup.grown_up_check);
    if (setup.share) checked_share_ = std::make_unique<CheckedShare>(*setup.share, check_);
    if (setup.links) checked_links_ = std::make_unique<CheckedLinks>(*setup.links, check_);
    rt_ = std::make_unique<Runtime>(
        host_services(mixer_, sdk_, checked_share_.get(), checked_links_.get()));
    rt_->set_reduced_motion(setup.reduced_motion);
    app.build(*rt_, assets_dir);
}

// The runtime goes first: its elements hold sounds of the mixer
Host::~Host() {
    rt_.reset();
}

// Shows the first screen
void Host::start() {
    rt_->start(first_screen_);
}

// One frame, in the order the app relies on
bool Host::step(const StepInput& input, Canvas* target) {
    for (const Notification& n : input.notifications) rt_->post_notification(n);
    FrameInput frame = input.frame;
    // What the platform shows over the app takes the presses on it, and the
    // back key: the grown-up check on top, then the parent's corner, then
    // the SDK's overlays.
    corner_.set_covered(sdk_.interstitial_shown() || sdk_.consent_form_shown());
    auto overlay_takes = [this](double x, double y) {
        return check_.take_press(x, y) || corner_.take_press(*rt_, x, y) || sdk_.take_press(x, y);
    };
    take_keys();
    if (!keyed_.empty()) {
        // A key's press and release go first; the pointer's events wait.
        keyed_.take(frame, overlay_takes);
    } else {
        if (input.pointer)
            input.pointer->take(frame, overlay_takes);
        else if (frame.went_down && overlay_takes(frame.pointer_x, frame.pointer_y))
            frame.went_down = false;
        if (frame.went_down) {
            // The pointer is in use again: the focus and its ring go.
            ring_shown_ = false;
            keyboard_.clear();
        }
    }
    if (!media_presses_.empty()) {
        // A media button's press stands in for the pointer in its two frames.
        const PressPoint p = media_presses_.front();
        if (media_frames_ == 0) media_frames_ = 2;
        frame.pointer_x = p.x;
        frame.pointer_y = p.y;
        frame.went_down = media_frames_ == 2 && !overlay_takes(p.x, p.y);
        frame.went_up = media_frames_ == 1;
        if (--media_frames_ == 0) media_presses_.pop_front();
    }
    sdk_.track_pointer(frame.pointer_x, frame.pointer_y, frame.went_up);
    if (frame.back && (check_.take_back() || corner_.take_back() || sdk_.take_back()))
        frame.back = false;
    corner_.tick(frame);
    mixer_.set_suspended(background_ || corner_.asleep());
    output_->tick(input.now_seconds);
    Canvas* canvas = nullptr;
    if (target) {
        draw_list_.begin(*target);
        canvas = &draw_list_;
    }
    if (canvas) canvas->clear(kBlack);
    rt_->frame(frame, canvas);
    if (canvas) sdk_.draw_overlay(*canvas);
    if (canvas && ring_shown_) draw_focus_ring(*canvas);
    sdk_.tick();
    if (share_) {
        share_->tick();
        if (canvas) draw_toast(*canvas, share_->toast());
    }
    check_.tick();
    if (canvas) {
        corner_.draw(*rt_, *canvas);
        check_.draw(*canvas);
    }
    output_->after_frame();
    if (input.logic_done) input.logic_done();
    return canvas && draw_list_.finish();
}

// The letterbox is drawn again only when it was cleared or its backdrop
// changed
bool Host::continue_backdrop(Canvas& canvas, bool cleared) {
    const ArtCall& b = draw_list_.backdrop();
    if (!b.art) {
        const bool had = edged_.art != nullptr;
        edged_ = ArtCall{};
        return !had;
    }
    if (cleared || b.art != edged_.art || b.frame != edged_.frame) {
        canvas.continue_edges(*b.art, b.frame);
        edged_ = b;
    }
    return true;
}

// The keys that came move the focus; the first that asks for a press queues
// it and its release, and the keys after it wait until both have been
// taken, so that each press acts on what the one before it left
void Host::take_keys() {
    if (keys_.empty() || !keyed_.empty()) return;
    const std::vector<Target> shown = targets();
    size_t used = 0;
    while (used < keys_.size()) {
        const Key k = keys_[used++];
        if (k == Key::Tab || k == Key::ShiftTab) ring_shown_ = true;
        if (std::optional<Point> at = keyboard_.key(k, shown)) {
            press_at(*at);
            break;
        }
    }
    keys_.erase(keys_.begin(), keys_.begin() + long(used));
}

// A press at the target's centre, in the next frame
void Host::activate(uint64_t target_id) {
    if (std::optional<Point> at = keyboard_.activate(target_id, targets())) press_at(*at);
}

// A press and its release there, for the next two frames
void Host::press_at(Point at) {
    keyed_.push({PointerEvent::Down, at.x, at.y});
    keyed_.push({PointerEvent::Up, at.x, at.y});
}

std::vector<Target> Host::targets() const {
    std::vector<Target> over;
    sdk_.describe(over);
    return over.empty() ? rt_->targets() : over;
}

uint64_t Host::focus() const {
    const std::vector<Target> shown = targets();
    const Target* t = keyboard_.focused(shown);
    return t ? t->id : 0;
}

// A dark ring with a white one inside round the focused target: one of the
// two stands out on any background
void Host::draw_focus_ring(Canvas& canvas) {
    const std::vector<Target> shown = targets();
    const Target* t = keyboard_.focused(shown);
    if (!t) return;
    auto ring = [&](double grow, double width) {
        const Rect r{t->area.left - grow, t->area.top - grow, t->area.right + grow,
                     t->area.bottom + grow};
        canvas.fill_rect(r.left, r.top, r.right, r.top + width);
        canvas.fill_rect(r.left, r.bottom - width, r.right, r.bottom);
        canvas.fill_rect(r.left, r.top, r.left + width, r.bottom);
        canvas.fill_rect(r.right - width, r.top, r.right, r.bottom);
    };
    canvas.set_color(Color{20, 20, 60, 255});
    ring(0, 3);
    canvas.set_color(kWhite);
    ring(-3, 2);
    canvas.set_color(kBlack);
}

// The fewest frames to the next timer or SDK delivery, none while a toast
// shows or a voice plays
long Host::quiet_frames(long limit) const {
    if (share_ && !share_->toast().empty()) return 0;
    for (const VoiceInfo& v : mixer_.voices())
        if (!v.paused) return 0;
    long quiet = limit;
    for (long due : {rt_->frames_to_next_timer(), sdk_.frames_to_next_delivery()})
        if (due >= 0) quiet = std::min(quiet, due - 1);
    return std::max(0L, quiet);
}

// A short message over the middle of the screen
void Host::draw_toast(Canvas& canvas, const std::string& text) {
    if (text.empty()) return;
    canvas.set_color(Color{40, 40, 40, 220});
    canvas.fill_rect(60, 280, 420, 330);
    canvas.set_color(kWhite);
    canvas.set_valign(VAlign::Middle);
    canvas.draw_text(kScreenWidth / 2 - canvas.text_width(text) / 2, 305, text);  // centred
    canvas.set_color(kBlack);
    canvas.set_valign(VAlign::Top);
}

void Host::media_action(MediaAction action, double seconds) {
    if (!media_.press_point || media_presses_.size() > 8) return;
    if (std::optional<PressPoint> p = media_.press_point(*rt_, action, seconds))
        media_presses_.push_back(*p);
}

std::optional<NowPlaying> Host::now_playing() const {
    if (!media_.now_playing) return std::nullopt;
    return media_.now_playing(*rt_);
}

// Holds the output and its voices while the app is away (and the voices
// while the parent's sleep timer has run out)
void Host::set_background(bool background) {
    background_ = background;
    output_->set_paused(background);
    mixer_.set_suspended(background_ || corner_.asleep());
}

}  // namespace plat
