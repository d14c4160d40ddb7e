// The grown-up check on its own: the words, the keypad, the lock on the
// frames' clock, closing, and a storm of random taps.
#include "platform/grown_up_check.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

using plat::GrownUpCheck;
using plat::Rect;

// The middle of a key's rectangle.
void press(GrownUpCheck& g, int key) {
    Rect r = GrownUpCheck::key_rect(key);
    EXPECT_TRUE(g.take_press((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// Types a number on the keypad, then OK.
void type(GrownUpCheck& g, int number) {
    for (char d : std::to_string(number)) press(g, d - '0');
    press(g, GrownUpCheck::Ok);
}

void run_frames(GrownUpCheck& g, int n) {
    for (int i = 0; i < n; ++i) g.tick();
}

TEST(IndonesianNumber, WritesUnitsTeensAndTens) {
    struct Case {
        int n;
        const char* words;
    };
    for (Case c : {Case{10, "sepuluh"}, Case{11, "sebelas"}, Case{12, "dua belas"},
                   Case{19, "sembilan belas"}, Case{20, "dua puluh"}, Case{37, "tiga puluh tujuh"},
                   Case{81, "delapan puluh satu"}, Case{99, "sembilan puluh sembilan"}})
        EXPECT_EQ(plat::indonesian_number(c.n), c.words) << c.n;
    std::set<std::string> all;
    for (int n = 10; n <= 99; ++n) all.insert(plat::indonesian_number(n));
    EXPECT_EQ(all.size(), 90u);  // no two numbers read alike
}

TEST(GrownUpCheck, TheRightAnswerRunsTheActionOnceAndCloses) {
    GrownUpCheck g(1);
    int ran = 0;
    g.ask([&] { ++ran; });
    ASSERT_TRUE(g.shown());
    EXPECT_GE(g.number(), 10);
    EXPECT_LE(g.number(), 99);
    EXPECT_EQ(g.words(), plat::indonesian_number(g.number()));
    // A digit typed wrong and deleted does not count.
    press(g, (g.number() / 10 + 1) % 10);
    press(g, GrownUpCheck::Delete);
    EXPECT_EQ(g.entered(), "");
    // OK with one digit does nothing.
    press(g, g.number() / 10);
    press(g, GrownUpCheck::Ok);
    EXPECT_TRUE(g.shown());
    press(g, g.number() % 10);
    press(g, GrownUpCheck::Ok);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(g.shown());
    EXPECT_EQ(g.wrong_answers(), 0);
}

TEST(GrownUpCheck, EachShowingAsksANewRandomNumber) {
    GrownUpCheck g(7);
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        g.ask([] {});
        seen.insert(g.number());
        g.close();
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(GrownUpCheck, WrongAnswersAskANewNumberAndTheThirdLocksForThirtySeconds) {
    GrownUpCheck g(3);
    int ran = 0;
    g.ask([&] { ++ran; });
    for (int i = 1; i <= 2; ++i) {
        const int before = g.number();
        type(g, before == 99 ? 98 : before + 1);
        EXPECT_EQ(g.wrong_answers(), i);
        EXPECT_EQ(g.locked_seconds(), 0);
    }
    // A third digit is a wrong answer too: the third, which locks.
    press(g, 1);
    press(g, 2);
    press(g, 3);
    EXPECT_EQ(g.locked_seconds(), 30);
    // Locked, even the right answer does nothing, and it outlasts a close.
    type(g, g.number());
    g.close();
    g.ask([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    run_frames(g, 29 * 60 + 59);
    EXPECT_EQ(g.locked_seconds(), 1);
    type(g, g.number());
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(g.locked_seconds(), 30);  // a press while locked starts the wait again
    run_frames(g, 30 * 60);
    EXPECT_EQ(g.locked_seconds(), 0);
    EXPECT_EQ(g.wrong_answers(), 0);
    type(g, g.number());
    EXPECT_EQ(ran, 1);
}

TEST(GrownUpCheck, TheCloseButtonAndTheBackKeyCloseItAndRunNothing) {
    for (bool by_back : {false, true}) {
        GrownUpCheck g(5);
        int ran = 0;
        g.ask([&] { ++ran; });
        if (by_back) {
            EXPECT_TRUE(g.take_back());
        } else {
            Rect x = GrownUpCheck::kCloseButton;
            EXPECT_TRUE(g.take_press((x.left + x.right) / 2, (x.top + x.bottom) / 2));
        }
        EXPECT_FALSE(g.shown());
        // Presses are still taken for 0.4 s, then not; the back key is not.
        EXPECT_TRUE(g.take_press(10, 10));
        run_frames(g, GrownUpCheck::kPressGuardFrames);
        EXPECT_FALSE(g.take_press(10, 10));
        EXPECT_FALSE(g.take_back());
        EXPECT_EQ(ran, 0);
    }
}

TEST(GrownUpCheck, ShownItTakesEveryPressOnTheScreen) {
    GrownUpCheck g(9);
    g.ask([] {});
    for (double x : {0.0, 240.0, 479.0})
        for (double y : {0.0, 320.0, 639.0}) EXPECT_TRUE(g.take_press(x, y));
    EXPECT_TRUE(g.shown());
}

TEST(GrownUpCheck, OffItRunsTheActionAtOnceAndShowsNothing) {
    GrownUpCheck g(2);
    g.set_enabled(false);
    int ran = 0;
    g.ask([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(g.shown());
    EXPECT_FALSE(g.take_press(240, 320));
}

// A child bashing the screen: 100,000 taps anywhere, two frames apart (a
// press and its release), the check asked again whenever it is closed, as
// the share button would. Not one passes.
TEST(GrownUpCheck, AHundredThousandRandomTapsNeverPassIt) {
    for (uint32_t seed : {11u, 12u, 13u}) {
        GrownUpCheck g(seed);
        std::mt19937 taps(seed * 7919);
        std::uniform_real_distribution<double> x(0, plat::kScreenWidth), y(0, plat::kScreenHeight);
        int passed = 0, shown = 0;
        for (int i = 0; i < 100000; ++i) {
            if (!g.shown()) {
                g.ask([&] { ++passed; });
                ++shown;
            }
            g.take_press(x(taps), y(taps));
            run_frames(g, 2);
        }
        EXPECT_EQ(passed, 0) << seed;
        EXPECT_GT(shown, 100) << seed;  // the storm closed it often, and met it again
    }
}

}  // namespace
