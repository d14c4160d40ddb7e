#include "platform/keyboard.h"

namespace plat {

namespace {

// A press at the target's centre, held as long as the target asks.
KeyPress centre(const Target& t) {
    return KeyPress{Point{t.centre_x(), t.centre_y()}, t.hold_frames};
}

// A press that moves a slider a step back or on, on its centre line.
KeyPress slider_step(const Target& t, bool on) {
    return KeyPress{Point{on ? t.step_on_x : t.step_back_x, t.centre_y()}};
}

}  // namespace

std::optional<Key> key_named(std::string_view name) {
    struct Named {
        std::string_view name;
        Key key;
    };
    static constexpr Named kKeys[] = {
        {"tab", Key::Tab},     {"shift-tab", Key::ShiftTab}, {"enter", Key::Enter},
        {"space", Key::Space}, {"left", Key::Left},          {"right", Key::Right},
    };
    for (const Named& k : kKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

// The next or previous pressable target after the focused one, round the
// ends; with no focus Tab starts at the first and Shift-Tab at the last.
void Keyboard::move(int step, const std::vector<Target>& targets) {
    std::vector<const Target*> order;
    for (const Target& t : targets)
        if (t.pressable()) order.push_back(&t);
    if (order.empty()) {
        focus_ = 0;
        return;
    }
    const int n = int(order.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (order[size_t(i)]->id == focus_) at = i;
    int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    focus_ = order[size_t(next)]->id;
}

// Tab moves, Enter and Space press, the arrows step a slider
std::optional<KeyPress> Keyboard::key(Key k, const std::vector<Target>& targets) {
    const Target* f = focused(targets);
    switch (k) {
        case Key::Tab:
            move(1, targets);
            return std::nullopt;
        case Key::ShiftTab:
            move(-1, targets);
            return std::nullopt;
        case Key::Enter:
            if (f && f->role != Target::Role::Slider) return centre(*f);
            return std::nullopt;
        case Key::Space:
            if (f && f->role != Target::Role::Slider) return centre(*f);
            for (const Target& t : targets)
                if (t.space_presses) return centre(t);
            return std::nullopt;
        case Key::Left:
        case Key::Right: {
            const Target* slider = f && f->role == Target::Role::Slider ? f : nullptr;
            for (const Target& t : targets)
                if (!slider && t.role == Target::Role::Slider) slider = &t;
            if (slider) return slider_step(*slider, k == Key::Right);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The target's centre, and the focus moves to it; a slider moves only by
// its steps
std::optional<KeyPress> Keyboard::activate(uint64_t id, const std::vector<Target>& targets) {
    const Target* t = find_target(targets, id);
    if (!t || !t->pressable()) return std::nullopt;
    focus_ = id;
    if (t->role == Target::Role::Slider) return std::nullopt;
    return centre(*t);
}

const Target* Keyboard::focused(const std::vector<Target>& targets) const {
    return focus_ ? find_target(targets, focus_) : nullptr;
}

}  // namespace plat
