// The grown-up check: what the platform asks before anything leaves a
// children's app (sharing, a store link) or a parent's setting opens.
//
// A two-digit number is written out in Indonesian words ("tiga puluh
// tujuh"); the grown-up types it on a keypad of big digits and presses OK.
// A child who cannot read cannot pass it, and a stray tap cannot: each
// showing asks a new random number, a third digit typed counts as a wrong
// answer (so a storm of taps ends most tries before OK), three wrong answers
// lock it for 30 s on the app's clock, and any press on the keypad while it
// is locked starts the wait again. The lock and the wrong answers outlast a
// close. It is drawn over the app, takes every press while shown and for
// 0.4 s after it closes, and the back key closes it. The action it guards
// runs only when it is passed; a close tells nobody anything.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/sdk.h"
#include "platform/targets.h"
#include "platform/types.h"

namespace plat {

// A number from 0 to 99 in Indonesian words: 37 is "tiga puluh tujuh".
std::string indonesian_number(int n);

class GrownUpCheck {
public:
    using Action = std::function<void()>;

    static constexpr int kWrongAnswersToLock = 3;
    static constexpr int kLockFrames = 30 * kNominalFrameRate;
    static constexpr int kPressGuardFrames = kNominalFrameRate * 4 / 10;
    // The keypad: keys 1-9 in three rows, then delete, 0 and OK.
    enum Key { Delete = 10, Ok = 11 };
    static constexpr Rect kCloseButton{380, 50, 440, 110};
    // The block the twelve keys stand in: a press outside it and off the
    // close button is a wrong answer (a grown-up types on the keys; a child
    // bashing the screen lands all over it).
    static constexpr Rect kKeypad{65, 328, 415, 608};
    // The rectangle of a key: a digit 0-9, Delete or Ok.
    static Rect key_rect(int key);

    explicit GrownUpCheck(uint32_t seed = std::random_device{}());

    // Whether the check is asked at all; off, every action runs at once.
    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Shows the check; passed, the action runs. A second ask while it is
    // shown replaces the action waiting.
    void ask(Action action);

    // Called once a frame: the app's clock, which the lock counts on.
    void tick();
    // A press at a screen point: true when the check takes it.
    bool take_press(double x, double y);
    // The back key: true when it closed the check.
    bool take_back();
    // Closes it without running the action.
    void close();
    // Draws it over the app while shown.
    void draw(Canvas& canvas) const;
    // What a screen reader and the keyboard find on it while shown: the
    // question, what is typed, the keys and the close button.
    void describe(std::vector<Target>& out) const;

    // What a script or a test reads, and how a script answers it.
    bool shown() const { return shown_; }
    int number() const { return number_; }
    const std::string& words() const { return words_; }
    const std::string& entered() const { return entered_; }
    int wrong_answers() const { return wrong_; }
    // Whole seconds left of the lock, 0 when it is open.
    int locked_seconds() const {
        return (lock_frames_ + kNominalFrameRate - 1) / kNominalFrameRate;
    }
    // Presses the keys of the right answer and OK (nothing while it is not
    // shown).
    void answer();
    // Presses the keys of a wrong answer and OK (nothing while not shown).
    void answer_wrong();

private:
    void press_key(int key);
    void new_number();
    void wrong_answer();
    void stray_press();
    void draw_keypad(Canvas& c) const;
    std::string alert_text() const;

    std::mt19937 rng_;
    bool enabled_ = true;
    bool shown_ = false;
    Action action_;
    int number_ = 0;
    std::string words_;
    std::string entered_;
    int wrong_ = 0;
    int lock_frames_ = 0;   // frames left of the lock
    int guard_frames_ = 0;  // frames left in which every press is taken
    bool said_wrong_ = false;
};

// The share facility behind the check: a text is shared once it is passed.
class CheckedShare : public ShareFacility {
public:
    CheckedShare(ShareFacility& inner, GrownUpCheck& check) : inner_(inner), check_(check) {}
    void share_text(const std::string& text) override;
    std::string toast() const override { return inner_.toast(); }
    void tick() override { inner_.tick(); }

private:
    ShareFacility& inner_;
    GrownUpCheck& check_;
};

// The link opener behind the check: a link opens once it is passed.
class CheckedLinks : public LinkOpener {
public:
    CheckedLinks(LinkOpener& inner, GrownUpCheck& check) : inner_(inner), check_(check) {}
    void open_link(const std::string& url) override;

private:
    LinkOpener& inner_;
    GrownUpCheck& check_;
};

}  // namespace plat
