// The element runtime: frame order, presses, nesting, self-destruction,
// deferred screen changes and timers, on kinds made for the tests.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/dump.h"
#include "platform/version.h"

namespace {

using plat::Element;
using plat::FrameInput;
using plat::Kind;
using plat::Runtime;

// An element whose handlers write to a shared log and run optional actions.
struct Probe : Element {
    // Not owned. The maker in kind() sets it before the runtime sees the element, and it has to,
    // because every handler writes through it without a null check.
    std::vector<std::string>* log = nullptr;
    // Optional actions, one per handler, and an empty one is skipped. Each is given the probe it
    // runs on, so a single lambda in a kind's setup serves every element of that kind.
    std::function<void(Probe&)> press, update, draw, create, destroy, timer;

    std::string name() const { return kind().name; }
    // The line is logged before the action runs, here and in the handlers below. Whatever an
    // action creates or destroys therefore logs after its cause, which is what lets the tests read
    // nesting from the order of the log.
    void on_create() override {
        log->push_back("create " + name());
        if (create) create(*this);
    }
    void on_update() override {
        log->push_back("update " + name());
        if (update) update(*this);
    }
    void on_draw(plat::Canvas&) override {
        log->push_back("draw " + name());
        if (draw) draw(*this);
    }
    void on_press() override {
        log->push_back("press " + name());
        if (press) press(*this);
    }
    void on_destroy() override {
        log->push_back("destroy " + name());
        if (destroy) destroy(*this);
    }
    void on_timer() override {
        log->push_back("timer " + name());
        if (timer) timer(*this);
    }
    void on_screen_end() override { log->push_back("end " + name()); }
    // Lets an action, which is code outside the class, ask the element whether it sees the frame's
    // press. arm() does the same for setting its timer.
    bool sees_press() const { return pointer_went_down(); }
    void arm(double frames) { set_timer(frames); }
};

// A kind built by hand must state its handlers, since the runtime goes by this mask and not by
// what the class overrides. A Probe kind given kOnDraw alone logs no updates although Probe has
// on_update.
constexpr uint32_t kAll = plat::kOnCreate | plat::kOnUpdate | plat::kOnDraw | plat::kOnPress |
                          plat::kOnDestroy | plat::kOnTimer | plat::kOnScreenEnd;

// Builds kinds of Probe elements that share one log, places them on screens and steps the runtime
// a frame at a time. The mixer is declared before the runtime because the runtime's services point
// to it: members are constructed in order of declaration and destroyed in reverse, so the mixer
// outlives its user.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest()
        : mixer(false, plat::make_stb_vorbis_decoder),
          rt(plat::Services{&mixer, nullptr, nullptr, nullptr, nullptr}) {}

    // A 40 x 40 kind at depth d; setup customises each new element.
    const Kind& kind(const std::string& name, int depth = 0,
                     std::function<void(Probe&)> setup = nullptr, uint32_t handlers = kAll) {
        Kind k;
        k.name = name;
        // The art's size gives the element its press area: placed at (0, 0), it is hit by a press
        // at (20, 20), while one placed at (100, 100) is missed by a press at (5, 5).
        k.art.w = k.art.h = 40;
        k.art.frames = {"none.svg"};
        k.depth = depth;
        k.handlers = handlers;
        auto* log_ptr = &log;
        // The log's address and the setup are captured by value because the kind keeps this maker
        // long after kind() has returned. Setup runs before the element is handed over, so a
        // create action it installs is in place when on_create comes.
        k.make = [log_ptr, setup]() {
            auto p = std::make_unique<Probe>();
            p->log = log_ptr;
            if (setup) setup(*p);
            return p;
        };
        // The reference is to the runtime's own copy. Tests hold it while they add further kinds,
        // so they depend on its staying valid across later add_kind() calls.
        return rt.add_kind(std::move(k));
    }

    // A screen whose contents name kinds registered before.
    struct Placed {
        std::string kind;
        double x = 0, y = 0;
    };
    // Contents are created in the order listed, and that order settles ties of depth later on.
    // Every kind named must already be registered. A failed ASSERT_NE returns from this helper
    // alone, leaving the screen unregistered while the test goes on.
    void screen(const std::string& name, const std::vector<Placed>& contents) {
        plat::Screen s{name, {}, {}};
        for (const Placed& p : contents) {
            const Kind* k = rt.find_kind(p.kind);
            ASSERT_NE(k, nullptr) << p.kind;
            s.contents.push_back({k, p.x, p.y});
        }
        rt.add_screen(std::move(s));
    }

    // The input is built afresh, so a press lasts for the one frame that asks for it, and a plain
    // frame() reports the pointer at (0, 0) with nothing pressed.
    void frame(bool down = false, double x = 0, double y = 0) {
        FrameInput in;
        in.went_down = down;
        in.pointer_x = x;
        in.pointer_y = y;
        rt.frame(in, &canvas);
    }

    int count(const std::string& kind_name) const {
        int n = 0;
        for (const Element* e : rt.elements()) n += e->kind().name == kind_name;
        return n;
    }

    plat::Mixer mixer;
    Runtime rt;
    plat::NullCanvas canvas;
    std::vector<std::string> log;
};

TEST_F(RuntimeTest, FrameRunsPressesThenUpdatesThenDrawsBackToFront) {
    kind("front", -5);
    kind("back", 5);
    screen("s", {{"front", 0, 0}, {"back", 0, 0}});
    rt.start("s");
    frame(true, 10, 10);
    // Both elements cover (10, 10) and both get the press: the front one does not keep it from the
    // one behind. Presses go from the lowest depth up (-5, then 5), updates and draws from the
    // highest down (5, then -5).
    std::vector<std::string> want = {"create front", "create back",  "press front", "press back",
                                     "update back",  "update front", "draw back",   "draw front"};
    EXPECT_EQ(log, want);
}

TEST_F(RuntimeTest, OnePressActsOnceWhereAButtonMakesItsSuccessorAtItsPoint) {
    // Each press destroys the pressed button and makes a new one on the same spot.
    const Kind* k = nullptr;
    // The action captures k by reference and reads it only when a press comes, by which time this
    // assignment has been made. A copy captured here would still be null.
    k = &kind("next", 0, [&](Probe& p) {
        p.press = [&](Probe& self) {
            // The button destroys itself inside its own handler, then puts a successor under the
            // same pointer. If the press step also visited elements made during it, each successor
            // would be pressed in turn and make another.
            rt.destroy_kind(self.kind());
            rt.create(*k, 0, 0);
        };
    });
    screen("s", {{"next", 0, 0}});
    rt.start("s");
    frame();
    log.clear();
    frame(true, 20, 20);
    EXPECT_EQ(std::count(log.begin(), log.end(), "press next"), 1);
    EXPECT_EQ(count("next"), 1);
}

TEST_F(RuntimeTest, AnElementDestroyedEarlierInThePressStepGetsNoPress) {
    const Kind& victim = kind("victim", 5);
    // The killer is created after the victim but has the lower depth, so the press reaches it
    // first. The victim also lies under (5, 5), and would log a press if the step did not pass
    // over elements destroyed since it began.
    kind("killer", -5, [&](Probe& p) { p.press = [&](Probe&) { rt.destroy_kind(victim); }; });
    screen("s", {{"victim", 0, 0}, {"killer", 0, 0}});
    rt.start("s");
    frame();
    log.clear();
    frame(true, 5, 5);
    EXPECT_NE(std::find(log.begin(), log.end(), "press killer"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "press victim"), log.end());
}

TEST_F(RuntimeTest, CreateAndDestroyHandlersRunNestedInsideTheOperation) {
    const Kind& child = kind("child");
    kind("parent", 0, [&](Probe& p) {
        p.create = [&](Probe&) {
            rt.create(child, 1, 1);
            log.push_back("after create");
        };
        // Covers destruction of another kind, of the element itself, and a creation after that.
        // Each operation's handler must log before the line that follows the call, so none of them
        // may be put off to the end of the step.
        p.press = [&](Probe& self) {
            rt.destroy_kind(child);
            log.push_back("after destroy");
            rt.destroy_kind(self.kind());
            // The element's own variables are still readable after its destruction.
            log.push_back("still here at " + std::to_string(int(self.x)));
            rt.create(child, 2, 2);
        };
    });
    screen("s", {{"parent", 7, 0}});
    rt.start("s");
    frame(true, 10, 10);
    std::vector<std::string> want = {"create parent",  "create child",    "after create",
                                     "press parent",   "destroy child",   "after destroy",
                                     "destroy parent", "still here at 7", "create child"};
    // The frame goes on to log updates and draws, which are not at issue here, so only the first
    // nine lines are kept. Taking the minimum stops resize() from padding a shorter log with empty
    // strings.
    log.resize(std::min(log.size(), want.size()));
    EXPECT_EQ(log, want);
    EXPECT_EQ(count("parent"), 0);
    EXPECT_EQ(count("child"), 1);
}

TEST_F(RuntimeTest, ElementsMadeDuringPressesUpdateThatFrameButDoNotSeeThePress) {
    const Kind& made = kind("made", 0, [&](Probe& p) {
        p.update = [&](Probe& self) { log.push_back(self.sees_press() ? "saw" : "blind"); };
    });
    kind("maker", 0, [&](Probe& p) { p.press = [&](Probe&) { rt.create(made, 100, 100); }; });
    screen("s", {{"maker", 0, 0}});
    rt.start("s");
    frame(true, 5, 5);
    EXPECT_NE(std::find(log.begin(), log.end(), "update made"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "blind"), log.end());
}

TEST_F(RuntimeTest, ElementsMadeDuringUpdatesWaitForTheNextFrame) {
    const Kind& late = kind("late");
    bool made = false;
    kind("maker", 0, [&](Probe& p) {
        // The maker updates every frame, so the flag holds it to one creation. The late element
        // appears while the first frame's updates are running, and misses both that frame's
        // updates and its draws.
        p.update = [&](Probe&) {
            if (!made) rt.create(late, 0, 0);
            made = true;
        };
    });
    screen("s", {{"maker", 0, 0}});
    rt.start("s");
    frame();
    EXPECT_EQ(std::find(log.begin(), log.end(), "update late"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "draw late"), log.end());
    frame();
    EXPECT_NE(std::find(log.begin(), log.end(), "update late"), log.end());
}

// An element whose kind has no update handler is drawn from the first frame
// whose update step it was there for, like any other.
TEST_F(RuntimeTest, ElementsWithoutAnUpdateHandlerAreDrawnOnceAnUpdateStepHasPassed) {
    struct Case {
        const char* made_in;
        bool drawn_in_that_frame;
    };
    for (Case c : {Case{"press", true}, Case{"update", false}, Case{"draw", false}}) {
        log.clear();
        std::string plain = std::string("plain_") + c.made_in;
        const Kind& k = kind(plain, 0, nullptr, plat::kOnDraw);
        bool armed = false, made = false;  // made in the second frame
        // In the first frame armed is false, so nothing is made and made stays false. In the
        // second both conditions hold and one element is created, after which made blocks any
        // more. The press case needs the pointer down in that second frame; the other two would
        // run without it.
        auto make = [&](Probe&) {
            if (armed && !made) rt.create(k, 100, 100);
            made = armed;
        };
        std::string maker = std::string("maker_") + c.made_in;
        // The conditional chooses one of the probe's three actions as the target of the
        // assignment, so the same make runs in the press, update or draw step.
        kind(maker, 0, [&](Probe& p) {
            (std::string(c.made_in) == "press"    ? p.press
             : std::string(c.made_in) == "update" ? p.update
                                                  : p.draw) = make;
        });
        screen(maker, {{maker, 0, 0}});
        rt.start(maker);
        frame();
        armed = true;
        frame(true, 5, 5);
        auto drawn = [&] { return std::count(log.begin(), log.end(), "draw " + plain); };
        // Made during the press step, the element is there for that frame's updates and is drawn
        // at once: 1, then 2 after the next frame. Made during updates or draws it has missed the
        // update step, giving 0, then 1.
        EXPECT_EQ(drawn(), c.drawn_in_that_frame ? 1 : 0) << c.made_in;
        frame();
        EXPECT_EQ(drawn(), c.drawn_in_that_frame ? 2 : 1) << c.made_in;
        EXPECT_EQ(std::count(log.begin(), log.end(), "update " + plain), 0) << c.made_in;
    }
}

// The order is kept from frame to frame; what a press step creates,
// destroys or moves in depth counts from that frame's updates on, and a
// depth changed during the updates from that frame's draws on.
TEST_F(RuntimeTest, TheBackToFrontOrderFollowsCreationsDestructionsAndDepthChanges) {
    // Plain pointers filled in as elements are created, each good only while its element lives.
    // The row that destroys a is followed by none that uses made["a"].
    std::map<std::string, Probe*> made;
    auto keep = [&](Probe& p) { p.create = [&](Probe& self) { made[self.name()] = &self; }; };
    kind("a", 1, keep);
    kind("b", 1, keep);
    kind("c", 0, keep);
    const Kind& d = kind("d", 1, keep);
    std::function<void()> action;
    // The control stands at (100, 100), clear of the others, so the press at (110, 110) reaches it
    // alone and runs the current row's action in the press step.
    kind("ctl", -9, [&](Probe& p) {
        p.press = [&](Probe&) {
            if (action) action();
        };
    });
    screen("s", {{"ctl", 100, 100}, {"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}});
    rt.start("s");
    struct Row {
        std::function<void()> act;
        std::string updates, draws;
    };
    // The rows build on one another. Higher depths come first and ties go by creation, not by the
    // latest change: b, back at depth 1, returns to its place after a. In the sixth row c raises
    // itself to 3 while updates run, so the updates still end with c while the draws begin with
    // it.
    const Row rows[] = {
        {nullptr, "a b c", "a b c"},
        {[&] { made["b"]->set_depth(2); }, "b a c", "b a c"},
        {[&] { made["b"]->set_depth(1); }, "a b c", "a b c"},  // back among its ties
        {[&] { rt.create(d, 0, 0); }, "a b d c", "a b d c"},
        {[&] { rt.destroy_kind(*rt.find_kind("a")); }, "b d c", "b d c"},
        {[&] { made["c"]->update = [](Probe& self) { self.set_depth(3); }; }, "b d c", "c b d"},
        {nullptr, "c b d", "c b d"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        action = rows[i].act;
        log.clear();
        frame(true, 110, 110);
        std::string updates, draws;
        for (const std::string& line : log) {
            size_t space = line.find(' ');
            std::string step = line.substr(0, space), who = line.substr(space + 1);
            if (who == "ctl") continue;
            // For steps such as create and destroy this refers to draws too, but the test on the
            // next line keeps them from being added.
            std::string& out = step == "update" ? updates : draws;
            if (step == "update" || step == "draw") out += (out.empty() ? "" : " ") + who;
        }
        EXPECT_EQ(updates, rows[i].updates) << "row " << i;
        EXPECT_EQ(draws, rows[i].draws) << "row " << i;
    }
}

TEST_F(RuntimeTest, ScreenChangeWaitsForTheEndOfTheFrame) {
    const Kind& extra = kind("extra");
    kind("door", 0, [&](Probe& p) {
        p.press = [&](Probe&) {
            rt.go_to_screen("b");
            // The old screen is still the current one, so the new element belongs to it and is
            // destroyed with it at the end of the frame.
            rt.create(extra, 0, 0);  // made after the request: must not stand on b
        };
    });
    kind("on_b");
    screen("a", {{"door", 0, 0}});
    screen("b", {{"on_b", 0, 0}});
    rt.start("a");
    frame();
    log.clear();
    frame(true, 5, 5);
    // The frame runs to its end on screen a, then screen a ends.
    auto at = [&](const std::string& s) {
        // Gives a line's place in the log, or the log's size if it is absent, so a missing line on
        // the left of a comparison fails it.
        return std::find(log.begin(), log.end(), s) - log.begin();
    };
    EXPECT_LT(at("update door"), at("end door"));
    EXPECT_LT(at("end door"), at("destroy door"));
    EXPECT_LT(at("destroy door"), at("destroy extra"));
    // The name changes as soon as the old screen has ended, while the new contents do not exist
    // yet: between the two frames the runtime is on b with none of its elements.
    EXPECT_EQ(rt.screen(), "b");
    EXPECT_EQ(count("extra"), 0);
    EXPECT_EQ(count("on_b"), 0);
    // Screen b's contents come at the beginning of the next frame, before its updates.
    frame();
    EXPECT_LT(at("create on_b"), at("update on_b"));
    EXPECT_EQ(count("on_b"), 1);
}

// A key that goes down in the frame that asks for a screen acts on the old
// screen only; the new screen's contents see the keys of their first frame.
TEST_F(RuntimeTest, ANewScreensContentsSeeTheInputOfTheirFirstFrame) {
    std::vector<bool> seen;
    kind("door", 0, [&](Probe& p) { p.press = [&](Probe&) { rt.go_to_screen("b"); }; });
    kind("watcher", 0,
         [&](Probe& p) { p.create = [&](Probe&) { seen.push_back(rt.back_key_went_down()); }; });
    screen("a", {{"door", 0, 0}});
    screen("b", {{"watcher", 0, 0}});
    // Back is down in the requesting frame both times. With false the new screen must not inherit
    // that key; with true it must see the one of its own first frame.
    for (bool back_in_first_frame : {false, true}) {
        seen.clear();
        rt.start("a");
        frame();
        FrameInput in;
        in.went_down = true;
        in.pointer_x = in.pointer_y = 5;
        in.back = true;
        rt.frame(in, &canvas);
        EXPECT_TRUE(seen.empty());
        FrameInput next;
        next.back = back_in_first_frame;
        rt.frame(next, &canvas);
        // Compares with a list of one value, so it also checks that the watcher was created
        // exactly once.
        EXPECT_EQ(seen, std::vector<bool>{back_in_first_frame});
    }
}

TEST_F(RuntimeTest, GoingToTheCurrentScreenStartsItAfresh) {
    kind("door", 0, [&](Probe& p) { p.press = [&](Probe&) { rt.go_to_screen("a"); }; });
    screen("a", {{"door", 0, 0}});
    rt.start("a");
    frame();
    // Serials are compared rather than addresses, since a new element may be given the memory of
    // the one just freed.
    uint64_t first = rt.elements().front()->serial();
    frame(true, 5, 5);
    frame();
    ASSERT_EQ(count("door"), 1);
    EXPECT_NE(rt.elements().front()->serial(), first);
}

TEST_F(RuntimeTest, TimersCountFramesAndFireOnce) {
    struct Case {
        double frames;
        int fires_in_frame;
    };
    // Fractions round up and the least wait is one frame: 0.1 and 0 both fire in frame 1, and 6.2
    // fires in frame 7. Frame 0 creates the element, which arms its timer.
    for (Case c : {Case{3, 3}, Case{0.1, 1}, Case{0, 1}, Case{6.2, 7}}) {
        log.clear();
        std::string name = "timed" + std::to_string(int(c.frames * 10));
        // The case is captured by value because the kind keeps the action after this pass of the
        // loop has ended.
        kind(name, 0, [&, c](Probe& p) { p.create = [c](Probe& self) { self.arm(c.frames); }; });
        screen(name, {{name, 0, 0}});
        rt.start(name);
        int fired_in = -1, fires = 0;
        std::vector<long> ahead;        // frames_to_next_timer() before each frame
        for (int f = 0; f < 12; ++f) {  // frame 0 starts the screen
            ahead.push_back(rt.frames_to_next_timer());
            // Only the lines that this frame adds are searched, so f is the frame in which the
            // timer fired.
            size_t before = log.size();
            frame();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i] == "timer " + name) fired_in = f, ++fires;
        }
        EXPECT_EQ(fires, 1) << c.frames;
        EXPECT_EQ(fired_in, c.fires_in_frame) << c.frames;
        // Armed, it tells the frames to its firing (1: the next frame runs
        // it); not armed, before or after, -1.
        for (int f = 0; f < 12; ++f) {
            // For the timer of 3 the values before frames 0 to 4 are -1, 3, 2, 1, -1: nothing is
            // armed until frame 0 has run, and nothing is left after the firing in frame 3.
            const long want = f == 0 || f > fired_in ? -1 : fired_in - f + 1;
            EXPECT_EQ(ahead[f], want) << c.frames << " before frame " << f;
        }
    }
}

// Timers that run out together fire in creation order, whatever order they
// were armed in; a destroyed element's timer never fires (nor is it
// looked at once the element is freed).
TEST_F(RuntimeTest, TimersRunOutInCreationOrderAndNotForTheDestroyed) {
    std::map<std::string, Probe*> made;
    auto keep = [&](Probe& p) { p.create = [&](Probe& self) { made[self.name()] = &self; }; };
    kind("first", 0, keep);
    kind("second", 0, keep);
    const Kind& doomed = kind("doomed", 0, keep);
    kind("armer", 0, [&](Probe& p) {
        p.press = [&](Probe&) {
            // Armed in the reverse of their creation order and for the same number of frames, so
            // firing in the order of arming would give second before first.
            for (const char* n : {"doomed", "second", "first"}) made[n]->arm(2);
        };
        p.draw = [&](Probe&) { rt.destroy_kind(doomed); };  // after the frame's timers
    });
    screen("s", {{"first", 100, 100}, {"second", 100, 100}, {"doomed", 100, 100}, {"armer", 0, 0}});
    rt.start("s");
    // The contents are created before the press step of this same frame, so the map is already
    // filled when the armer looks the three up.
    frame(true, 5, 5);
    log.clear();
    for (int f = 0; f < 4; ++f) frame();
    std::vector<std::string> timers;
    for (const std::string& line : log)
        if (line.starts_with("timer ")) timers.push_back(line);
    EXPECT_EQ(timers, (std::vector<std::string>{"timer first", "timer second"}));
}

TEST_F(RuntimeTest, EndTheAppStopsEverythingAfterIt) {
    kind("exit", 0, [&](Probe& p) { p.press = [&](Probe&) { rt.end_app(); }; });
    screen("s", {{"exit", 0, 0}});
    rt.start("s");
    frame(true, 5, 5);
    EXPECT_TRUE(rt.ended());
    EXPECT_EQ(std::find(log.begin(), log.end(), "update exit"), log.end());
}

TEST_F(RuntimeTest, FrameRateIsNominalUntilMeasured) {
    EXPECT_EQ(rt.frame_rate(), 60);
    FrameInput in;
    in.measured_fps = 57.5;
    screen("s", {});
    rt.start("s");
    // A null canvas is accepted: the frame runs and takes in the measured rate.
    rt.frame(in, nullptr);
    EXPECT_EQ(rt.frame_rate(), 57.5);
}

// ------------------------------------------------ kinds from their classes

// Classes that override some handlers, one deriving from another.
class Pressable : public Element {
public:
    // An empty body is enough, since handlers_of() asks whether a class overrides a handler, not
    // what the handler does.
    void on_press() override {}
};
class PressableMadeFresh : public Pressable {
public:
    void on_create() override {}
};
class Drawn : public Element {
public:
    void on_draw(plat::Canvas&) override {}
    void on_sdk(const plat::Notification&) override {}
    void on_screen_end() override {}
};

TEST(KindsFromClasses, HaveTheHandlersTheirClassOverridesOrInherits) {
    EXPECT_EQ(plat::handlers_of<Element>(), 0u);
    EXPECT_EQ(plat::handlers_of<Pressable>(), uint32_t(plat::kOnPress));
    EXPECT_EQ(plat::handlers_of<PressableMadeFresh>(), uint32_t(plat::kOnPress | plat::kOnCreate));
    EXPECT_EQ(plat::handlers_of<Drawn>(),
              uint32_t(plat::kOnDraw | plat::kOnSdk | plat::kOnScreenEnd));
    // The kind's handlers are worked out from the class, so they need not be listed as they are in
    // RuntimeTest::kind().
    Kind k = plat::kind_of<PressableMadeFresh>("fresh", plat::Art{}, 3);
    EXPECT_EQ(k.name, "fresh");
    EXPECT_EQ(k.depth, 3);
    EXPECT_TRUE(k.has(plat::kOnCreate) && k.has(plat::kOnPress) && !k.has(plat::kOnUpdate));
}

// A parent kind's class and a child's that runs its handlers around the parent's.
class Parent : public Element {
public:
    explicit Parent(std::vector<std::string>* log) : log_(log) {}
    void on_create() override { log_->push_back("parent create"); }
    void on_timer() override { log_->push_back("parent timer"); }

protected:
    std::vector<std::string>* log_;
};
class Child : public Parent {
public:
    using Parent::Parent;
    // run_parent() goes by the kind's parent and not by the C++ base class. An element of this
    // class whose kind has no parent logs its own two lines with nothing between them.
    void on_create() override {
        log_->push_back("child before");
        run_parent(plat::kOnCreate);
        log_->push_back("child after");
    }
    void on_update() override {
        run_parent(plat::kOnUpdate);  // the parent kind has no update handler
        log_->push_back("child update");
    }
};

TEST(KindsFromClasses, AChildRunsItsParentKindsHandlerWhereItAsks) {
    plat::Mixer mixer(false, plat::make_stb_vorbis_decoder);
    Runtime rt(plat::Services{&mixer, nullptr, nullptr, nullptr, nullptr});
    std::vector<std::string> log;
    // Arguments after the depth are passed on to the class's constructor, here the log.
    const Kind& parent = rt.add_kind(plat::kind_of<Parent>("parent", plat::Art{}, 0, &log));
    Kind child_kind = plat::kind_of<Child>("child", plat::Art{}, 0, &log);
    // Copied before the parent is set, so the two kinds share class and handlers and differ only
    // in name and in having a parent.
    Kind orphan_kind = child_kind;
    orphan_kind.name = "orphan";
    child_kind.parent = &parent;
    const Kind& child = rt.add_kind(std::move(child_kind));
    const Kind& orphan = rt.add_kind(std::move(orphan_kind));
    rt.add_screen(plat::Screen{"s", {{&child, 0, 0}, {&orphan, 0, 0}}, {}});
    rt.start("s");
    rt.frame(FrameInput{}, nullptr);
    // The child's timer is the parent's own, inherited through its class.
    EXPECT_TRUE(child.has(plat::kOnTimer));
    // The first three lines are the child's creation and the next two the orphan's, without the
    // parent's line. Both then update, the child's call to a handler its parent kind lacks having
    // done nothing.
    std::vector<std::string> want = {"child before", "parent create", "child after", "child before",
                                     "child after",  "child update",  "child update"};
    EXPECT_EQ(log, want);
}

// ------------------------------------------------------- variable tables

class WithVars : public Element {
public:
    void read_vars(const plat::VarSink& out) const override;
    bool flag = true;
    int count = 7;
    double level = 0.5;
    std::string label = "hi";
    plat::AudioHandle sound;
    std::array<plat::AudioHandle, 2> table{};
};
// The table fixes both the names and the order of the dump. It puts label first although the class
// declares it fourth, so the test can tell table order from declaration order.
constexpr plat::Var<WithVars> kWithVars[] = {
    plat::var<&WithVars::label>("label"), plat::var<&WithVars::flag>("flag"),
    plat::var<&WithVars::count>("count"), plat::var<&WithVars::level>("level"),
    plat::var<&WithVars::sound>("sound"), plat::var<&WithVars::table>("table"),
};
void WithVars::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kWithVars, out);
}

// App-wide variables of one value.
struct OneGlobal : plat::Globals {
    void read_vars(const plat::VarSink& out) const override { out("Score", 3); }
};

TEST(Dump, WritesEachElementsVariablesInItsTablesOrderWithSoundsByName) {
    plat::Mixer mixer(false, plat::make_stb_vorbis_decoder);
    Runtime rt(plat::Services{&mixer, nullptr, nullptr, nullptr, nullptr});
    // No sound file is needed: the handle is still dumped under the name given here.
    plat::AudioHandle beep = rt.load_sound("beep", "/nonexistent/beep.ogg");
    rt.set_globals(std::make_unique<OneGlobal>());
    const Kind& k = rt.add_kind(plat::kind_of<WithVars>("holder", plat::Art{}, 2));
    rt.add_screen(plat::Screen{"s", {{&k, 4, 5}}, {}});
    rt.start("s");
    rt.frame(FrameInput{}, nullptr);
    // elements() hands out const pointers, so the cast is what lets the test set the sound fields.
    // They are set after the frame, directly before the dump reads them.
    auto* e = const_cast<WithVars*>(dynamic_cast<const WithVars*>(rt.elements().at(0)));
    ASSERT_NE(e, nullptr);
    e->sound = beep;
    // The second handle is left empty to show that it is written as an empty string and keeps its
    // place in the list.
    e->table = {beep, plat::AudioHandle{}};

    std::vector<std::string> links = {"https://example.org/a"};
    // An ordered_json keeps keys as they were written. The plain json type sorts them, which would
    // hide the order being checked.
    nlohmann::ordered_json d = nlohmann::ordered_json::parse(
        plat::dump_json(rt, plat::DumpRecords{&links, nullptr, nullptr}));
    std::vector<std::string> keys;
    for (auto& [key, value] : d.items()) keys.push_back(key);
    std::vector<std::string> want_keys = {
        "frame",   "screen",   "starting", "ended",   "power_saving", "reduced_motion",
        "display", "elements", "voices",   "globals", "targets",      "links",
        "shares",  "sdk",      "focus",    "version"};
    EXPECT_EQ(keys, want_keys);
    const auto& el = d["elements"].at(0);
    EXPECT_EQ(el["kind"], "holder");
    EXPECT_EQ(el["depth"], 2);
    EXPECT_FALSE(el.contains("bbox"));  // no art, no press area
    EXPECT_EQ(
        el["vars"].dump(),
        R"({"label":"hi","flag":true,"count":7,"level":0.5,"sound":"beep","table":["beep",""]})");
    EXPECT_EQ(d["globals"].dump(), R"({"Score":3})");
    EXPECT_EQ(d["links"].dump(), R"(["https://example.org/a"])");
    // No record of shares was passed in, yet the key is still written, with an empty list.
    EXPECT_EQ(d["shares"].dump(), "[]");
    EXPECT_EQ(d["version"], std::string(plat::app_version()));
    EXPECT_TRUE(d["version"].get<std::string>().starts_with("1.0.0"));
}

}  // namespace
