// Targets: what a screen reader and the keyboard find on the screen.
//
// Each live element describes its own (Element::describe): a button where
// its kind takes presses, or the parts of a widget that tests the pointer
// itself (a seek bar, a toggle, a text). Their labels are the app's data;
// the platform only gathers them, puts them in reading order and turns a
// key or an activation into a press at a target's centre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct Target {
    enum class Role { Button, Toggle, Slider, Text, Heading };
    uint64_t id = 0;  // stable while its element lives (Element::target_id)
    Role role = Role::Button;
    std::string label;  // what a screen reader says
    std::string value;  // a slider's value, as text
    double amount = 0;  // how far a slider stands, 0 to 100
    bool on = false;    // a toggle's state
    Rect area;          // the press area, or where a text stands
    // A slider: where a press moves it a step back and a step on.
    double step_back_x = 0, step_on_x = 0;
    // Space presses it when no target has the keyboard's focus.
    bool space_presses = false;
    // A press must stay down this many frames to count (0: a tap does); a
    // key or an activation holds its press that long.
    int hold_frames = 0;

    bool pressable() const { return role != Role::Text && role != Role::Heading; }
    double centre_x() const { return (area.left + area.right) / 2; }
    double centre_y() const { return (area.top + area.bottom) / 2; }
};

// The identities of the platform's own overlays (the grown-up check, the
// parent's corner) start here, above any element's.
constexpr uint64_t kOverlayTargetIds = uint64_t(1) << 48;

// A target of a role with a label over an area; the rest as by default.
inline Target make_target(uint64_t id, Target::Role role, std::string label, Rect area) {
    Target t;
    t.id = id;
    t.role = role;
    t.label = std::move(label);
    t.area = area;
    return t;
}

// Sorts targets into reading order: rows from top to bottom, each row from
// left to right. Two targets share a row when the centre of one lies within
// the other's height.
void reading_order(std::vector<Target>& targets);

// The target with this identity, or null.
const Target* find_target(const std::vector<Target>& targets, uint64_t id);

}  // namespace plat
