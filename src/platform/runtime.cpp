#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"

namespace plat {

// ------------------------------------------------------------------ Element

Rect Element::bbox() const {
    const Art& a = kind_->art;
    double left = x - a.ox, top = y - a.oy;
    return Rect{left, top, left + a.w, top + a.h};
}

// The art's rectangle grown by the kind's reach
Rect Element::press_area() const {
    Rect r = bbox();
    const Margins& m = kind_->reach;
    return Rect{r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom};
}

// One button where the kind takes presses and has a spoken name
void Element::describe(std::vector<Target>& out) const {
    if (!kind_->has(kOnPress) || kind_->art.empty() || kind_->spoken.empty()) return;
    out.push_back(make_target(target_id(0), Target::Role::Button, kind_->spoken, press_area()));
}

// Draws the kind's art at the element's position.
void Element::draw_self(Canvas& canvas) {
    if (!kind_->art.empty()) canvas.draw_art(kind_->art, 0, x, y);
}

// A new depth moves the element: the runtime sorts again before its next step
void Element::set_depth(int depth) {
    if (depth == depth_) return;
    depth_ = depth;
    if (rt_) rt_->order_stale_ = true;
}

// The parent kind's own handler for h, run on this element.
void Element::run_parent(Handler h) {
    const Kind* parent = kind_->parent;
    if (parent && parent->has(h) && parent->run) parent->run(*this, h);
}

// Arms the countdown of n frames, counted from the next frame; a count
// below one frame runs out in the next frame.
void Element::set_timer(double frames) {
    long n = std::isfinite(frames) ? static_cast<long>(std::ceil(frames)) : 1;
    timer_ = std::max(1L, n);
    timer_set_frame_ = rt_->frame_;
    if (!timed_) {
        timed_ = true;
        std::vector<Element*>& timed = rt_->timed_;
        if (!timed.empty() && timed.back()->serial_ > serial_) rt_->timed_unsorted_ = true;
        timed.push_back(this);
    }
}

// True when the element was made during this frame's presses: it must not
// see the press (or release) that made it.
static bool blind_to_this_frame(uint64_t born_frame, bool born_in_presses, uint64_t frame) {
    return born_in_presses && born_frame == frame;
}

double Element::pointer_x() const {
    return rt_->input_.pointer_x;
}
double Element::pointer_y() const {
    return rt_->input_.pointer_y;
}

bool Element::pointer_went_down() const {
    return rt_->input_.went_down &&
           !blind_to_this_frame(born_frame_, born_in_presses_, rt_->frame_);
}

bool Element::pointer_went_up() const {
    return rt_->input_.went_up && !blind_to_this_frame(born_frame_, born_in_presses_, rt_->frame_);
}

// ------------------------------------------------------------------ Runtime

Runtime::Runtime(Services services) : services_(services) {}
Runtime::~Runtime() = default;

const Kind& Runtime::add_kind(Kind kind) {
    auto k = std::make_unique<Kind>(std::move(kind));
    k->id = static_cast<int>(kinds_.size());
    const Kind* p = k.get();
    kinds_by_name_[k->name] = p;
    kinds_.push_back(std::move(k));
    live_count_.push_back(0);
    return *p;
}

const Kind* Runtime::find_kind(std::string_view name) const {
    auto it = kinds_by_name_.find(name);
    return it == kinds_by_name_.end() ? nullptr : it->second;
}

void Runtime::add_screen(Screen screen) {
    screens_.push_back(std::move(screen));
}
void Runtime::add_font(FontSpec font) {
    fonts_.push_back(std::move(font));
}
void Runtime::add_sprite(std::string name, Art art) {
    sprites_[std::move(name)] = std::move(art);
}

const Art& Runtime::sprite(std::string_view name) const {
    static const Art kNone;
    auto it = sprites_.find(name);
    return it == sprites_.end() ? kNone : it->second;
}

AudioHandle Runtime::load_sound(const std::string& name, const std::string& path) {
    AudioHandle h = services_.mixer->load_sound(name, path);
    sound_names_[h.id] = name;
    return h;
}

// A sound reads as its name ("sound_7"), a voice as "voice:N".
std::string Runtime::sound_name(AudioHandle h) const {
    if (h.is_voice()) return "voice:" + std::to_string(h.id);
    if (h.is_sound()) {
        auto it = sound_names_.find(h.id);
        if (it != sound_names_.end()) return it->second;
        return "sound:" + std::to_string(h.id);
    }
    return "";
}

double Runtime::frame_rate() const {
    return input_.measured_fps > 0 ? input_.measured_fps : kNominalFrameRate;
}

// The change waits for the end of the frame; going to the current screen
// starts it afresh.
void Runtime::go_to_screen(std::string_view screen) {
    pending_screen_ = std::string(screen);
    screen_requested_ = true;
}

void Runtime::end_app() {
    ended_ = true;
}

Element* Runtime::create(const Kind& kind, double x, double y) {
    return create_at(kind, x, y, kind.depth);
}

Element* Runtime::create(const Kind& kind, double x, double y, int depth) {
    return create_at(kind, x, y, depth);
}

// Makes the element and runs its create handler before returning.
Element* Runtime::create_at(const Kind& kind, double x, double y, int depth) {
    std::unique_ptr<Element> e = kind.make ? kind.make() : std::make_unique<Element>();
    e->rt_ = this;
    e->kind_ = &kind;
    e->x = x;
    e->y = y;
    e->depth_ = depth;
    e->serial_ = next_serial_++;
    e->born_frame_ = frame_;
    e->born_in_presses_ = step_ == Step::Presses;
    Element* p = e.get();
    elements_.push_back(std::move(e));
    live_count_[kind.id]++;
    order_stale_ = true;
    if (kind.has(kOnCreate) && !ended_) p->on_create();
    return p;
}

// Destroys every live element of kind, each running its destroy handler.
void Runtime::destroy_kind(const Kind& kind) {
    if (live_count_[kind.id] == 0) return;
    std::vector<Element*> doomed;
    for (auto& e : elements_)
        if (e->alive_ && e->kind_ == &kind) doomed.push_back(e.get());
    for (Element* e : doomed)
        if (e->alive_) destroy(*e);
}

void Runtime::destroy(Element& e) {
    mark_dead(e);
    if (e.kind_->has(kOnDestroy) && !ended_) e.on_destroy();
}

// The element stops counting as live; its memory stays until the frame ends
void Runtime::mark_dead(Element& e) {
    e.alive_ = false;
    live_count_[e.kind_->id]--;
    ++dead_;
    order_stale_ = true;
}

void Runtime::start(std::string_view first_screen) {
    pending_screen_ = std::string(first_screen);
    screen_requested_ = true;
    screen_.clear();
}

// Creates a screen's initial contents, in order.
void Runtime::start_screen(const std::string& name) {
    screen_ = name;
    auto it = std::find_if(screens_.begin(), screens_.end(),
                           [&](const Screen& s) { return s.name == name; });
    if (it == screens_.end()) {
        log_format(LogCategory::App, "unknown screen %s", name.c_str());
        std::abort();
    }
    current_ = int(it - screens_.begin());
    for (const Placement& p : it->contents) {
        if (ended_) return;
        create(*p.kind, p.x, p.y);
    }
}

// Ends the current screen: screen-end handlers, then destroy handlers; what
// those handlers created goes too, without handlers.
void Runtime::end_screen() {
    std::vector<Element*> old = live_snapshot();
    for (Element* e : old)
        if (e->alive_ && e->kind_->has(kOnScreenEnd) && !ended_) e->on_screen_end();
    for (Element* e : old)
        if (e->alive_) destroy(*e);
    for (auto& e : elements_)
        if (e->alive_) mark_dead(*e);
}

// Starts the asked-for screen, at the beginning of a frame: its initial
// contents see that frame's input. A screen whose start asks for another
// change is followed, a few times at most.
void Runtime::change_screen() {
    for (int hops = 0; screen_requested_ && !ended_ && hops < 8; ++hops) {
        screen_requested_ = false;
        end_screen();
        if (ended_) return;
        start_screen(pending_screen_);
    }
}

std::vector<Element*> Runtime::live_snapshot() const {
    std::vector<Element*> out;
    snapshot(out);
    return out;
}

void Runtime::snapshot(std::vector<Element*>& out) const {
    out.clear();
    for (auto& e : elements_)
        if (e->alive_) out.push_back(e.get());
}

// Sorts the live elements back to front again if one was created, destroyed
// or moved in depth since the last sort: higher depth first, ties in
// creation order. Frames in which none was cost no sort and no pass.
void Runtime::sort_if_changed() {
    if (!order_stale_) return;
    order_stale_ = false;
    std::vector<Element*>& order = step_order_;
    snapshot(order);
    std::sort(order.begin(), order.end(), [](const Element* a, const Element* b) {
        return a->depth_ != b->depth_ ? a->depth_ > b->depth_ : a->serial_ < b->serial_;
    });
    update_order_.clear();
    draw_order_.clear();
    for (Element* e : order) {
        const Kind& k = *e->kind_;
        if (k.has(kOnUpdate)) update_order_.push_back(e);
        if (k.has(kOnDraw))
            draw_order_.push_back({e, nullptr});
        else if (!k.art.empty())
            draw_order_.push_back({e, &k.art});
    }
}

// Counts down the armed timers, in creation order, and runs those that run
// out; a timer armed in this frame waits for the next
void Runtime::run_timers() {
    if (timed_.empty()) return;
    if (timed_unsorted_)
        std::sort(timed_.begin(), timed_.end(),
                  [](const Element* a, const Element* b) { return a->serial_ < b->serial_; });
    timed_unsorted_ = false;
    step_order_ = timed_;  // the handlers may arm timers as it runs
    for (Element* e : step_order_) {
        if (ended_) break;
        if (!e->alive_ || e->timer_ < 0 || e->timer_set_frame_ == frame_) continue;
        if (--e->timer_ == 0) {
            e->timer_ = -1;
            if (e->kind_->has(kOnTimer)) e->on_timer();
        }
    }
    std::erase_if(timed_, [](Element* e) {
        e->timed_ = e->alive_ && e->timer_ >= 0;
        return !e->timed_;
    });
}

// The fewest frames left on a live element's armed timer (between frames
// each counts down in the next)
long Runtime::frames_to_next_timer() const {
    long fewest = -1;
    for (const Element* e : timed_)
        if (e->alive_ && e->timer_ >= 0 && (fewest < 0 || e->timer_ < fewest)) fewest = e->timer_;
    return fewest;
}

// Frees the elements destroyed during the frame
void Runtime::free_dead() {
    if (dead_ == 0) return;
    dead_ = 0;
    std::erase_if(timed_, [](const Element* e) { return !e->alive_; });
    std::erase_if(elements_, [](const std::unique_ptr<Element>& e) { return !e->alive_; });
}

void Runtime::frame(const FrameInput& input, Canvas* canvas) {
    if (ended_) return;
    ++frame_;
    input_ = input;

    // A screen asked for (the first one, or one asked for in the last frame)
    // starts inside this frame, with its input current.
    if (screen_requested_) {
        step_ = Step::ScreenChange;
        change_screen();
    }

    // 0. Notifications, each to every element alive when it is handed out.
    step_ = Step::Notifications;
    std::vector<Notification> notes;
    notes.swap(notifications_);
    for (const Notification& n : notes)
        for (Element* e : live_snapshot())
            if (e->alive_ && e->kind_->has(kOnSdk) && !ended_) e->on_sdk(n);

    // 1. Presses, front to back, for the elements alive as the step begins.
    step_ = Step::Presses;
    if (input_.went_down) {
        std::vector<Element*>& front = step_order_;
        snapshot(front);
        std::erase_if(front, [](const Element* e) {
            return !e->kind_->has(kOnPress) || e->kind_->art.empty();
        });
        std::sort(front.begin(), front.end(), [](const Element* a, const Element* b) {
            return a->depth_ != b->depth_ ? a->depth_ < b->depth_ : a->serial_ < b->serial_;
        });
        for (Element* e : front) {
            if (ended_) break;
            if (!e->alive_) continue;
            if (e->press_area().contains(input_.pointer_x, input_.pointer_y)) e->on_press();
        }
    }

    // 2. Timers.
    step_ = Step::Timers;
    run_timers();

    // 3. Updates, back to front; every element alive now has had its first
    // update once the step is over.
    step_ = Step::Updates;
    sort_if_changed();
    updated_below_ = next_serial_;
    for (Element* e : update_order_) {
        if (ended_) break;
        if (e->alive_) e->on_update();
    }

    // 4. Draws, back to front; only elements that have had an update.
    step_ = Step::Draws;
    // Without a canvas the draw handlers still run: they carry behaviour.
    NullCanvas no_canvas;
    Canvas& target = canvas ? *canvas : no_canvas;
    if (canvas && current_ >= 0) {
        const Art& backdrop = screens_[size_t(current_)].backdrop;
        if (!backdrop.empty()) canvas->draw_art(backdrop, 0, 0, 0);
    }
    sort_if_changed();
    // Elements drawn by their kind's art alone go to the canvas in runs, each
    // run before the next draw handler: no handler runs while one is made.
    size_t in_run = 0;
    auto hand_on_run = [&] {
        if (in_run) canvas->draw_arts(std::span(art_run_.data(), in_run));
        in_run = 0;
    };
    for (const Drawer& d : draw_order_) {
        if (ended_) break;
        Element* e = d.element;
        if (!e->alive_ || e->serial_ >= updated_below_) continue;
        if (!d.art) {
            hand_on_run();
            e->on_draw(target);
        } else if (canvas) {
            art_run_[in_run++] = ArtCall{d.art, e->x, e->y, 0};  // as draw_self
            if (in_run == art_run_.size()) hand_on_run();
        }
    }
    hand_on_run();

    // 5. An asked-for change ends the current screen now; the new one starts
    // in the next frame, so the input of this frame acts on one screen only.
    step_ = Step::ScreenChange;
    if (screen_requested_ && !ended_) {
        end_screen();
        screen_ = pending_screen_;
    }
    step_ = Step::Idle;
    free_dead();
}

std::vector<const Element*> Runtime::elements() const {
    std::vector<const Element*> out;
    for (auto& e : elements_)
        if (e->alive_) out.push_back(e.get());
    return out;
}

// Every live element's targets, in reading order
std::vector<Target> Runtime::targets() const {
    std::vector<Target> out;
    for (auto& e : elements_)
        if (e->alive_) e->describe(out);
    // What reaches off the screen is found, and pressed, on it.
    for (Target& t : out) {
        t.area.left = std::max(t.area.left, 0.0);
        t.area.top = std::max(t.area.top, 0.0);
        t.area.right = std::min(t.area.right, double(kScreenWidth));
        t.area.bottom = std::min(t.area.bottom, double(kScreenHeight));
    }
    reading_order(out);
    return out;
}

}  // namespace plat
