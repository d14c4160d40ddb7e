// The keyboard: a focus that Tab and Shift-Tab move through the screen's
// targets in reading order, and keys that become presses.
//
// A key acts only as a press would: Enter or Space presses the focused
// target at its centre, held as long as the target asks (a slider only moves by its steps); with no
// focus, or on a slider, Space presses the target that asks for it (a player's play button); Left
// and Right press the focused slider, or else the screen's first one, where it moves a step back or
// on. The press goes through the same queue as the pointer's, so every rule of a press holds (an
// overlay takes it, the release comes in the next frame).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/targets.h"

namespace plat {

enum class Key { Tab, ShiftTab, Enter, Space, Left, Right };

// A key by its name in a script: tab, shift-tab, enter, space, left, right.
std::optional<Key> key_named(std::string_view name);

// A point in screen pixels.
struct Point {
    double x = 0, y = 0;
};

// A press that a key asks for: where, and how many frames it stays down
// before its release (0: the release comes in the next frame).
struct KeyPress {
    Point at;
    int hold_frames = 0;
};

class Keyboard {
public:
    // What a key does on a screen showing targets: it moves the focus, or
    // asks for a press at a point.
    std::optional<KeyPress> key(Key k, const std::vector<Target>& targets);
    // Where a press on target id lands (a screen reader's activation), and
    // the focus goes there.
    std::optional<KeyPress> activate(uint64_t id, const std::vector<Target>& targets);
    // The focused target, or null: none yet, or its element is gone.
    const Target* focused(const std::vector<Target>& targets) const;
    uint64_t focus_id() const { return focus_; }
    // Nothing has the focus (the pointer pressed somewhere).
    void clear() { focus_ = 0; }

private:
    void move(int step, const std::vector<Target>& targets);
    uint64_t focus_ = 0;  // 0: nothing has the focus
};

}  // namespace plat
