// The element runtime: screens, kinds, elements and the frame loop.
//
// An app is a set of element kinds, each a handful of handlers, and screens
// whose initial contents the runtime creates whenever a screen starts. Each
// frame runs, in this order:
//   0. SDK notifications, handed to every live element that takes them;
//   1. presses: the primary button went down, so each element that was alive
//      when the step began, whose kind takes presses and whose art's rectangle
//      holds the pointer, gets its press handler (front to back, ties in
//      creation order) while it is still alive;
//   2. timers that ran out;
//   3. per-frame updates, back to front by depth, ties in creation order;
//      elements created during the presses get their first update here;
//   4. draws, back to front; nothing is drawn before its first update;
//   5. a screen change asked for during the frame ends the current screen:
//      screen-end handlers, then destroy handlers. The new screen's initial
//      contents are created at the beginning of the next frame, before its
//      notifications, so they see the input of the frame in which they first
//      run: a key or press acts on one screen only.
// Create and destroy handlers run nested inside the operation that causes
// them. An element's memory outlives the handler that destroyed it: the dead
// are freed at the end of the frame, so a handler can destroy its own element
// and run on to its end.
//
// The back-to-front order is kept from frame to frame and made again only
// when an element is created, destroyed or changes depth; the update step
// visits only the elements whose kind has an update handler and the timer
// step only those with an armed timer, so a screen piled with thousands of
// plain elements costs little more than their draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/art.h"
#include "platform/audio/mixer.h"
#include "platform/canvas.h"
#include "platform/sdk.h"
#include "platform/targets.h"
#include "platform/types.h"

namespace plat {

class Runtime;
class Element;

// The occasions on which the runtime calls an element's handlers.
enum Handler : uint32_t {
    kOnCreate = 1u << 0,
    kOnUpdate = 1u << 1,
    kOnDraw = 1u << 2,
    kOnPress = 1u << 3,
    kOnDestroy = 1u << 4,
    kOnTimer = 1u << 5,
    kOnScreenEnd = 1u << 6,
    kOnSdk = 1u << 7,
};

// A named class of elements: its handlers, its art (whose rectangle, placed
// with its origin at the element's position and grown by reach, is the
// press area), a default depth and optionally a parent kind, whose handlers
// its own can run first (Element::run_parent). A kind that takes presses
// and has a spoken name is a button to a screen reader and the keyboard.
struct Kind {
    std::string name;
    Art art;
    Margins reach;       // the press area beyond the art, on each side
    std::string spoken;  // what a screen reader calls its elements
    int depth = 0;
    const Kind* parent = nullptr;
    uint32_t handlers = 0;  // which handlers the kind has (Handler bits)
    std::function<std::unique_ptr<Element>()> make;
    // Runs this kind's own handler for an occasion without arguments on an
    // element of this kind or of a kind whose class derives from this one's.
    void (*run)(Element& e, Handler h) = nullptr;
    int id = -1;  // set on registration

    bool has(Handler h) const { return (handlers & h) != 0; }
};

// A variable's value as the dump and the tests read it.
using VarValue =
    std::variant<bool, int, double, std::string, AudioHandle, std::vector<AudioHandle>>;
// Takes variables one at a time, by name, in their table's order.
using VarSink = std::function<void(std::string_view name, const VarValue& value)>;

// App-wide variables: they live for the whole run, across screen changes.
class Globals {
public:
    virtual ~Globals() = default;
    virtual void read_vars(const VarSink& out) const = 0;
};

// One live member of a kind on the current screen.
class Element {
public:
    virtual ~Element() = default;

    double x = 0, y = 0;

    // Higher is further back; ties are drawn in creation order.
    int depth() const { return depth_; }
    // Moves the element in the drawing order from the next step on.
    void set_depth(int depth);
    const Kind& kind() const { return *kind_; }
    bool alive() const { return alive_; }
    uint64_t serial() const { return serial_; }
    // The kind's art rectangle placed at the element.
    Rect bbox() const;
    // The press area: bbox() grown by the kind's reach.
    Rect press_area() const;

    // Handlers; a kind has those that its class overrides (handlers_of).
    virtual void on_create() {}
    virtual void on_update() {}
    virtual void on_draw(Canvas& canvas) { draw_self(canvas); }
    virtual void on_press() {}
    virtual void on_destroy() {}
    virtual void on_timer() {}
    virtual void on_screen_end() {}
    virtual void on_sdk(const Notification&) {}
    // The element's own variables, by name, from its class's table (read_var_table).
    virtual void read_vars(const VarSink&) const {}
    // What a screen reader and the keyboard find in the element: by default
    // one button, its press area, where its kind takes presses and has a
    // spoken name.
    virtual void describe(std::vector<Target>& out) const;

protected:
    Runtime& rt() const { return *rt_; }
    // Draws the kind's art at the element's position.
    void draw_self(Canvas& canvas);
    // Runs the parent kind's handler for this occasion (one of the handlers
    // without arguments) on this element, if the parent kind has one.
    void run_parent(Handler h);
    // Arms the element's countdown: its timer handler runs when it runs out.
    void set_timer(double frames);
    // The identity of one of the element's targets (part 0 to 15).
    uint64_t target_id(int part) const { return serial_ * 16 + uint64_t(part); }

    // The pointer as this element sees it: an element created during this
    // frame's presses sees neither that press nor that frame's release.
    double pointer_x() const;
    double pointer_y() const;
    bool pointer_went_down() const;
    bool pointer_went_up() const;

private:
    friend class Runtime;
    Runtime* rt_ = nullptr;
    const Kind* kind_ = nullptr;
    int depth_ = 0;
    uint64_t serial_ = 0;
    uint64_t born_frame_ = 0;
    bool born_in_presses_ = false;
    bool alive_ = true;
    bool timed_ = false;            // in the runtime's list of armed timers
    long timer_ = -1;               // frames left; -1 when not armed
    uint64_t timer_set_frame_ = 0;  // the frame in which it was armed
};

// A screen: a name and the initial contents created whenever it starts.
struct Placement {
    const Kind* kind = nullptr;
    double x = 0, y = 0;
};
struct Screen {
    std::string name;
    std::vector<Placement> contents;
    Art backdrop;  // drawn behind every element, at (0, 0)
};

// What the driver feeds into one frame.
struct FrameInput {
    double pointer_x = 0, pointer_y = 0;
    bool went_down = false;  // the primary button went down since the last frame
    bool went_up = false;    // it went up since the last frame
    bool back = false;       // the back key went down since the last frame
    int display_height = kScreenHeight;
    int display_width = kScreenWidth;
    double measured_fps = 0;  // 0 until a rate has been measured
};

// The platform services the runtime hands to the app.
struct Services {
    Mixer* mixer = nullptr;
    AdSdkOld* sdk_old = nullptr;
    AdSdkNew* sdk_new = nullptr;
    ShareFacility* share = nullptr;
    LinkOpener* links = nullptr;
};

class Runtime {
public:
    explicit Runtime(Services services);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- Set-up: kinds, screens, fonts, sprites, sounds ---
    const Kind& add_kind(Kind kind);
    // A kind by its name, or null: for tests and tools; the app keeps the
    // references that add_kind gives.
    const Kind* find_kind(std::string_view name) const;
    void add_screen(Screen screen);
    void add_font(FontSpec font);
    const std::vector<FontSpec>& fonts() const { return fonts_; }
    void add_sprite(std::string name, Art art);
    const Art& sprite(std::string_view name) const;
    // Registers a sound file with the mixer under a name.
    AudioHandle load_sound(const std::string& name, const std::string& path);
    std::string sound_name(AudioHandle h) const;
    // The app-wide variables: the app keeps its own typed reference to them.
    void set_globals(std::unique_ptr<Globals> globals) { globals_ = std::move(globals); }
    const Globals* globals() const { return globals_.get(); }

    // --- Operations the app's handlers call ---
    void go_to_screen(std::string_view screen);
    void end_app();
    Element* create(const Kind& kind, double x, double y);
    Element* create(const Kind& kind, double x, double y, int depth);
    void destroy_kind(const Kind& kind);
    bool back_key_went_down() const { return input_.back; }
    void keep_display_awake() { power_saving_ = false; }
    int display_height() const { return input_.display_height; }
    double frame_rate() const;
    Mixer& audio() { return *services_.mixer; }
    const Mixer& audio() const { return *services_.mixer; }
    AdSdkOld& sdk_old() { return *services_.sdk_old; }
    AdSdkNew& sdk_new() { return *services_.sdk_new; }
    ShareFacility& share() { return *services_.share; }
    LinkOpener& links() { return *services_.links; }

    // --- The driver's side ---
    // Starts the first screen inside the next frame, before its presses.
    void start(std::string_view first_screen);
    // Queues a notification for the next frame.
    void post_notification(Notification n) { notifications_.push_back(std::move(n)); }
    // Runs one frame; draws into canvas when one is given.
    void frame(const FrameInput& input, Canvas* canvas);
    bool ended() const { return ended_; }
    bool power_saving() const { return power_saving_; }
    const std::string& screen() const { return screen_; }
    // Between frames: the current screen has ended and the asked-for one
    // (screen()) starts as the next frame begins; no element stands.
    bool screen_starting() const { return screen_requested_ && step_ == Step::Idle; }
    uint64_t frames_run() const { return frame_; }
    // The frames until the next armed timer runs out (1: in the next
    // frame), or -1 while none is armed.
    long frames_to_next_timer() const;
    const FrameInput& input() const { return input_; }
    // Live elements in creation order.
    std::vector<const Element*> elements() const;
    // What the live elements show a screen reader and the keyboard, in
    // reading order (reading_order).
    std::vector<Target> targets() const;
    // The system asks for reduced motion: decorations stand still and
    // nothing flashes.
    void set_reduced_motion(bool reduced) { reduced_motion_ = reduced; }
    bool reduced_motion() const { return reduced_motion_; }

private:
    friend class Element;
    enum class Step { Idle, Notifications, Presses, Timers, Updates, Draws, ScreenChange };

    Element* create_at(const Kind& kind, double x, double y, int depth);
    void destroy(Element& e);
    void mark_dead(Element& e);
    void start_screen(const std::string& name);
    void end_screen();
    void change_screen();
    std::vector<Element*> live_snapshot() const;
    // Fills out with the live elements in creation order.
    void snapshot(std::vector<Element*>& out) const;
    void sort_if_changed();
    void run_timers();
    void free_dead();

    // Hashes a name given as any string, so that looking one up makes no copy.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    Services services_;
    std::vector<std::unique_ptr<Kind>> kinds_;
    ByName<const Kind*> kinds_by_name_;
    std::vector<int> live_count_;  // live elements of each kind, by kind id
    std::vector<Screen> screens_;
    std::vector<FontSpec> fonts_;
    ByName<Art> sprites_;
    std::unordered_map<uint32_t, std::string> sound_names_;
    std::unique_ptr<Globals> globals_;

    std::vector<std::unique_ptr<Element>> elements_;  // creation order, dead included until freed
    std::vector<Notification> notifications_;
    std::vector<Element*> step_order_;  // the elements one step of the frame visits
    // Live elements back to front, as sorted last: every one that draws
    // (its own draw handler, or its kind's art), and those with an update
    // handler. Stale once an element is created, destroyed or moved in
    // depth (order_stale_); made again only as a step that needs it begins,
    // so a step's loop never sees them change under it.
    struct Drawer {
        Element* element;
        const Art* art;  // its kind's art, or null: it has a draw handler
    };
    std::vector<Drawer> draw_order_;
    // A run of calls of elements drawn by their kind's art, handed on at once.
    std::array<ArtCall, 64> art_run_;
    std::vector<Element*> update_order_;
    bool order_stale_ = true;
    std::vector<Element*> timed_;  // elements with an armed timer, in creation order
    bool timed_unsorted_ = false;
    size_t dead_ = 0;  // destroyed and not yet freed
    // Elements made from this serial on have not had their first update:
    // the next serial as the last update step began.
    uint64_t updated_below_ = 0;
    FrameInput input_;
    std::string screen_;
    int current_ = -1;  // index of the current screen in screens_
    std::string pending_screen_;
    bool screen_requested_ = false;
    bool ended_ = false;
    bool power_saving_ = true;
    bool reduced_motion_ = false;
    uint64_t frame_ = 0;
    uint64_t next_serial_ = 1;
    Step step_ = Step::Idle;
};

// ------------------------------------------------- kinds from their classes

// The handlers class E has: those it overrides, or inherits from a class
// between it and Element that overrides them. A plain Element has none and
// is drawn as its kind's art.
template <class E>
constexpr uint32_t handlers_of() {
    static_assert(std::is_base_of_v<Element, E>);
    uint32_t h = 0;
    if (!std::is_same_v<decltype(&E::on_create), void (Element::*)()>) h |= kOnCreate;
    if (!std::is_same_v<decltype(&E::on_update), void (Element::*)()>) h |= kOnUpdate;
    if (!std::is_same_v<decltype(&E::on_draw), void (Element::*)(Canvas&)>) h |= kOnDraw;
    if (!std::is_same_v<decltype(&E::on_press), void (Element::*)()>) h |= kOnPress;
    if (!std::is_same_v<decltype(&E::on_destroy), void (Element::*)()>) h |= kOnDestroy;
    if (!std::is_same_v<decltype(&E::on_timer), void (Element::*)()>) h |= kOnTimer;
    if (!std::is_same_v<decltype(&E::on_screen_end), void (Element::*)()>) h |= kOnScreenEnd;
    if (!std::is_same_v<decltype(&E::on_sdk), void (Element::*)(const Notification&)>) h |= kOnSdk;
    return h;
}

// Runs class E's own handler for h on e, whose class is E or derives from it.
template <class E>
void run_handler_of(Element& e, Handler h) {
    E& self = static_cast<E&>(e);
    switch (h) {
        case kOnCreate:
            self.E::on_create();
            break;
        case kOnUpdate:
            self.E::on_update();
            break;
        case kOnPress:
            self.E::on_press();
            break;
        case kOnDestroy:
            self.E::on_destroy();
            break;
        case kOnTimer:
            self.E::on_timer();
            break;
        case kOnScreenEnd:
            self.E::on_screen_end();
            break;
        case kOnDraw:
        case kOnSdk:
            break;  // they take arguments: not run through a parent
    }
}

// Kind `name` whose elements are E(args...), with the handlers E overrides.
template <class E, class... Args>
Kind kind_of(std::string name, Art art, int depth, Args... args) {
    Kind k;
    k.name = std::move(name);
    k.art = std::move(art);
    k.depth = depth;
    k.handlers = handlers_of<E>();
    k.make = [=]() -> std::unique_ptr<Element> { return std::make_unique<E>(args...); };
    k.run = &run_handler_of<E>;
    return k;
}

// ------------------------------------------------------- variable tables

// One variable of class T: its name and how to read it.
template <class T>
struct Var {
    std::string_view name;
    VarValue (*read)(const T&);
};

inline VarValue var_value(bool v) {
    return v;
}
inline VarValue var_value(int v) {
    return v;
}
inline VarValue var_value(double v) {
    return v;
}
inline VarValue var_value(const std::string& v) {
    return v;
}
inline VarValue var_value(AudioHandle v) {
    return v;
}
template <size_t N>
VarValue var_value(const std::array<AudioHandle, N>& v) {
    return std::vector<AudioHandle>(v.begin(), v.end());
}

template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Class = C;
};

// The table entry of a member: var<&Player::btn>("btn").
template <auto Member>
constexpr Var<typename MemberOf<decltype(Member)>::Class> var(std::string_view name) {
    using C = typename MemberOf<decltype(Member)>::Class;
    return {name, [](const C& self) { return var_value(self.*Member); }};
}

// Hands each variable of a table, read from self, to out.
template <class T, size_t N>
void read_var_table(const T& self, const Var<T> (&table)[N], const VarSink& out) {
    for (const Var<T>& v : table) out(v.name, v.read(self));
}

}  // namespace plat
