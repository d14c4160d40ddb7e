// The player widget, driven headless through taps and drags at screen points
// on song screens whose songs are short fixture tones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/song_count.h"
#include "harness.h"
#include "platform/canvas.h"
#include "recording_canvas.h"
#include "screens/song_screen.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::FixtureAssets;
using harness::has_element;
using harness::json;
using testcanvas::RecordingCanvas;

constexpr double kFrame = 1.0 / 60;    // one frame of audio in the headless driver
constexpr double kNear = 0.5 / 48000;  // jumps land on whole samples

// The bar runs from x = 149 to 329 along y = 533.
constexpr double kBarLeft = 149, kBarLength = 180, kBarY = 533;
const double kPlayX = harness::screen_point("play").x, kPlayY = harness::screen_point("play").y;
const double kLoopX = harness::screen_point("loop").x, kLoopY = harness::screen_point("loop").y;

std::string at(double x, double y) {
    return std::to_string(x) + " " + std::to_string(y);
}
std::string tap(double x, double y) {
    return "tap " + at(x, y) + "\n";
}
std::string down(double x, double y) {
    return "down " + at(x, y) + "\n";
}
std::string move(double x, double y) {
    return "move " + at(x, y) + "\n";
}
std::string frames(int n) {
    return "frames " + std::to_string(n) + "\n";
}
std::string player_kind(int n) {
    return "oPlayer_Tavlin" + std::to_string(n);
}

// Where the bar's point x jumps to in a song of that length.
double jump_target(double length, double x) {
    return length * (x - kBarLeft) / kBarLength;
}

// A session on fixture assets, without the ad elements.
struct Fixture {
    FixtureAssets assets;
    std::unique_ptr<AppSession> session;

    // Every song given is a tone of its length in seconds (0: no file).
    explicit Fixture(std::vector<std::pair<int, double>> lengths) {
        for (auto [n, seconds] : lengths) assets.set_song_length(n, seconds);
        session = std::make_unique<AppSession>(assets.dir(), false);
    }
    AppSession& s() { return *session; }

    // From the title screen to the full list, then a tap on song n's entry
    // where the list shows it.
    void open_song(int n) {
        s().run("frames 1\n" + harness::tap_on("start") + frames(1));
        for (const json& e : harness::elements_of(s().dump(), "j" + std::to_string(n))) {
            const json& b = e["bbox"];
            s().run(tap((b[0].get<double>() + b[2].get<double>()) / 2,
                        (b[1].get<double>() + b[3].get<double>()) / 2));
            return;
        }
        FAIL() << "no entry for song " << n;
    }
};

// The variables of song n's player; fails when there is not exactly one.
json player(const json& d, int n) {
    std::vector<json> p = elements_of(d, player_kind(n));
    EXPECT_EQ(p.size(), 1u) << "players of song " << n;
    return p.empty() ? json::object() : p[0]["vars"];
}

bool has_player(const json& d, int n) {
    return !elements_of(d, player_kind(n)).empty();
}

// The one voice that sounds; fails when there is not exactly one.
json only_voice(const json& d) {
    EXPECT_EQ(d["voices"].size(), 1u) << d["voices"].dump();
    return d["voices"].empty() ? json::object() : d["voices"][0];
}

// Runs frames one at a time while song n's player stands, up to a limit, and
// gives the position readings it showed, in order.
std::vector<double> readings_until_gone(AppSession& s, int n, int limit) {
    std::vector<double> out;
    for (int i = 0; i < limit; ++i) {
        s.run(frames(1));
        json d = s.dump();
        if (!has_player(d, n)) return out;
        out.push_back(player(d, n)["position"]);
    }
    ADD_FAILURE() << "song " << n << " did not move on within " << limit << " frames";
    return out;
}

TEST(Player, TheFirstUpdateStartsTheSongOverWithOneLoopingVoice) {
    Fixture f({{7, 10}});
    f.open_song(7);
    json d = f.s().dump();
    json p = player(d, 7);
    // The page started the song first; the player's start over stopped that
    // voice and started its own from the beginning.
    json v = only_voice(d);
    EXPECT_EQ(v["sound"], "sound_7");
    EXPECT_EQ(v["looping"], true);
    EXPECT_NEAR(double(v["position"]), 2 * kFrame, kNear);
    EXPECT_EQ(std::string(p["snd"]).rfind("voice:", 0), 0u) << p["snd"];
    EXPECT_EQ(p["a0"], false);
    EXPECT_EQ(p["play"], true);
    EXPECT_EQ(p["length"], 10.0);
    f.s().run(frames(30));
    v = only_voice(f.s().dump());
    EXPECT_NEAR(double(v["position"]), 32 * kFrame, kNear);
    EXPECT_GT(f.s().last_frame_peak(), 0.1);
}

TEST(Player, InItsFirstFrameTheKnobStandsAtThePointerThenFollowsThePlayback) {
    Fixture f({{20, 10}});
    f.s().run("frames 1\n" + harness::tap_on("start") + frames(1) + down(267, 505) + frames(1));
    json p = player(f.s().dump(), 20);
    EXPECT_EQ(p["a0"], false);
    EXPECT_EQ(p["btn"], 267.0);
    f.s().run("up\n" + frames(1));
    p = player(f.s().dump(), 20);
    EXPECT_NEAR(double(p["btn"]), kBarLeft + kBarLength * kFrame / 10, 1e-6);
}

// One more frame's input with the pointer where it is and no press or release.
plat::FrameInput still_input(AppSession& s) {
    plat::FrameInput in = s.runtime().input();
    in.went_down = in.went_up = in.back = false;
    return in;
}

// The places the player's variables give are where the user sees its bar and
// buttons drawn, and where a tap on them acts.
TEST(Player, ItsBarAndButtonsStandWhereItsVariablesSayAndActThere) {
    Fixture f({{7, 10}});
    f.open_song(7);
    json p = player(f.s().dump(), 7);
    EXPECT_EQ(p["sound"][p["current"].get<int>()], "sound_7") << "it plays the song opened";
    ASSERT_EQ(p["sound"].size(), size_t(rinjapel::kSongCount));
    const double bar_x = p["x_bar"], bar_y = p["y_bar"], bar_w = p["size_bar_x"];
    const double half = p["size_bar_y"];

    RecordingCanvas canvas;
    f.s().runtime().frame(still_input(f.s()), &canvas);
    auto drawn = [&](const std::string& call) {
        return std::find(canvas.calls.begin(), canvas.calls.end(), call) != canvas.calls.end();
    };
    auto at = [](const char* what, double x, double y) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %g %g", what, x, y);
        return std::string(line);
    };
    char bar[96];
    std::snprintf(bar, sizeof bar, "rect %g %g %g %g", bar_x, bar_y - half, bar_x + bar_w,
                  bar_y + half);
    EXPECT_TRUE(drawn(bar)) << bar;
    EXPECT_TRUE(drawn(at("art art/play_1.svg", p["x_play_button"], p["y_play_button"])));
    EXPECT_TRUE(drawn(at("art art/loop_0.svg", p["x_loop_button"], p["y_loop_button"])));

    // A tap three quarters along the bar jumps there; on the buttons, they act.
    f.s().run(tap(bar_x + bar_w * 0.75, bar_y) + frames(1));
    EXPECT_NEAR(double(player(f.s().dump(), 7)["position"]), 7.5, 0.1);
    f.s().run(tap(p["x_loop_button"], p["y_loop_button"]) + frames(1));
    EXPECT_EQ(player(f.s().dump(), 7)["loop"], true);
    f.s().run(tap(p["x_play_button"], p["y_play_button"]) + frames(1));
    EXPECT_EQ(player(f.s().dump(), 7)["play"], false);
}

TEST(Player, PauseHoldsTheElapsedTimeAndResumeGoesOnFromIt) {
    Fixture f({{7, 10}});
    f.open_song(7);
    f.s().run(frames(30) + tap(kPlayX, kPlayY));
    json d = f.s().dump();
    EXPECT_EQ(player(d, 7)["play"], false);
    EXPECT_EQ(only_voice(d)["paused"], true);
    const double held = player(d, 7)["position"];
    EXPECT_GT(held, 0.5);

    f.s().run(frames(40));
    d = f.s().dump();
    EXPECT_EQ(player(d, 7)["position"], held);
    EXPECT_EQ(only_voice(d)["position"], held);

    // The draw of the press's frame resumes the voice.
    f.s().run(tap(kPlayX, kPlayY) + frames(30));
    d = f.s().dump();
    EXPECT_EQ(player(d, 7)["play"], true);
    EXPECT_EQ(only_voice(d)["paused"], false);
    EXPECT_NEAR(double(player(d, 7)["position"]), held + 31 * kFrame, kNear);
}

TEST(Player, APressOnTheBarJumpsThereAndTheKnobFollowsThePlaybackAfterTheRelease) {
    for (double x : {150.0, 200.0, 239.0, 301.5, 328.0}) {
        SCOPED_TRACE("x = " + std::to_string(x));
        Fixture f({{7, 10}});
        f.open_song(7);
        f.s().run(frames(10) + down(x, kBarY) + frames(1));
        json d = f.s().dump();
        EXPECT_EQ(player(d, 7)["a0"], true);
        EXPECT_EQ(player(d, 7)["btn"], x);
        EXPECT_NEAR(double(only_voice(d)["position"]), jump_target(10, x) + kFrame, kNear);

        f.s().run("up\n" + frames(1));
        d = f.s().dump();
        json p = player(d, 7);
        EXPECT_EQ(p["a0"], false);
        EXPECT_NEAR(double(p["position"]), jump_target(10, x) + kFrame, kNear);
        EXPECT_NEAR(double(p["btn"]), kBarLeft + kBarLength * double(p["position"]) / 10, 1e-6);
    }
}

TEST(Player, ADragJumpsToWhereTheKnobStoodInTheUpdateBefore) {
    Fixture f({{7, 10}});
    f.open_song(7);
    f.s().run(frames(5) + down(200, kBarY) + frames(1));
    EXPECT_NEAR(double(only_voice(f.s().dump())["position"]), jump_target(10, 200) + kFrame, kNear);

    // The pointer moved: the knob goes with it, the song to the knob's last point.
    f.s().run(move(260, kBarY) + frames(1));
    json d = f.s().dump();
    EXPECT_EQ(player(d, 7)["btn"], 260.0);
    EXPECT_NEAR(double(only_voice(d)["position"]), jump_target(10, 200) + kFrame, kNear);

    f.s().run(move(300, kBarY) + frames(1));
    d = f.s().dump();
    EXPECT_EQ(player(d, 7)["btn"], 300.0);
    EXPECT_NEAR(double(only_voice(d)["position"]), jump_target(10, 260) + kFrame, kNear);

    // The pointer holds still: no jumps, the song plays on under the held knob.
    f.s().run(frames(6));
    d = f.s().dump();
    EXPECT_EQ(player(d, 7)["btn"], 300.0);
    EXPECT_NEAR(double(only_voice(d)["position"]), jump_target(10, 260) + 7 * kFrame, kNear);

    // Beyond the bar the knob stays at the bar's end; the song goes to 300's point.
    f.s().run(move(420, kBarY) + frames(1));
    EXPECT_EQ(player(f.s().dump(), 7)["btn"], kBarLeft + kBarLength);

    // The release makes no jump; the knob returns to the playback.
    f.s().run(move(250, kBarY) + "up\n" + frames(1));
    d = f.s().dump();
    json p = player(d, 7);
    EXPECT_EQ(p["a0"], false);
    EXPECT_NEAR(double(only_voice(d)["position"]), jump_target(10, 300) + 2 * kFrame, kNear);
    EXPECT_NEAR(double(p["btn"]), kBarLeft + kBarLength * double(p["position"]) / 10, 1e-6);
    f.s().run(move(180, kBarY) + frames(3));
    EXPECT_NEAR(double(only_voice(f.s().dump())["position"]), jump_target(10, 300) + 5 * kFrame,
                kNear);
}

TEST(Player, DraggingBackToTheBarsLeftEndStartsOverAndEndsTheDrag) {
    Fixture f({{7, 10}});
    f.open_song(7);
    f.s().run(frames(5) + down(250, kBarY) + frames(1) + move(100, kBarY) + frames(1) +
              move(90, kBarY) + frames(1));
    json d = f.s().dump();
    EXPECT_EQ(player(d, 7)["a0"], false);
    EXPECT_NEAR(double(only_voice(d)["position"]), kFrame, kNear);
    // The button is still down, but the knob no longer follows the pointer.
    f.s().run(move(300, kBarY) + frames(1));
    EXPECT_NEAR(double(only_voice(f.s().dump())["position"]), 2 * kFrame, kNear);
}

TEST(Player, APressAtTheBarsLeftEndStartsOverWithoutADrag) {
    Fixture f({{7, 10}});
    f.open_song(7);
    f.s().run(frames(60));
    const std::string before = player(f.s().dump(), 7)["snd"];
    f.s().run(down(kBarLeft, kBarY) + frames(1));
    json d = f.s().dump();
    json p = player(d, 7);
    EXPECT_NE(p["snd"], before);
    EXPECT_EQ(p["a0"], false);
    json v = only_voice(d);
    EXPECT_EQ(v["looping"], true);
    EXPECT_NEAR(double(v["position"]), kFrame, kNear);
    // With the button still down, moving along the bar jumps nowhere.
    f.s().run(move(280, kBarY) + frames(2) + "up\n" + frames(1));
    EXPECT_NEAR(double(only_voice(f.s().dump())["position"]), 4 * kFrame, kNear);
}

TEST(Player, DraggingIntoTheLastPartialSecondStopsTheSongOnItsScreen) {
    struct Case {
        double length;
        double x;  // where the knob is dragged to
    };
    // 3.5 s: the jump lands in the last partial second. 3.0 s: the knob at
    // the bar's end jumps to the song's very end, where the voice goes round.
    for (Case c : {Case{3.5, 320}, Case{3.5, 329}, Case{3.0, 329}}) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " to x " + std::to_string(c.x));
        Fixture f({{7, c.length}, {8, 10}});
        f.open_song(7);
        f.s().run(frames(5) + down(200, kBarY) + frames(1) + move(c.x, kBarY) + frames(1) +
                  move(c.x + 1, kBarY) + frames(2));
        json d = f.s().dump();
        EXPECT_EQ(d["voices"].size(), 0u) << d["voices"].dump();
        json p = player(d, 7);
        EXPECT_EQ(p["play"], false);
        EXPECT_EQ(p["a0"], false);
        EXPECT_FALSE(has_player(d, 8));

        f.s().run(frames(1));
        d = f.s().dump();
        EXPECT_EQ(player(d, 7)["img_play"], 0);
        f.s().run(frames(30) + "up\n" + frames(1));
        d = f.s().dump();
        EXPECT_TRUE(has_player(d, 7));
        EXPECT_FALSE(has_player(d, 8));
        EXPECT_EQ(d["voices"].size(), 0u);

        // Play starts the song from its beginning.
        f.s().run(tap(kPlayX, kPlayY));
        d = f.s().dump();
        EXPECT_EQ(player(d, 7)["play"], true);
        json v = only_voice(d);
        EXPECT_EQ(v["sound"], "sound_7");
        EXPECT_NEAR(double(v["position"]), 2 * kFrame, kNear);
    }
}

TEST(Player, TheEndOfASongMovesOnToTheNextByNumberWithLayoutA) {
    struct Case {
        int from, to;
    };
    for (Case c : {Case{20, 21}, Case{30, 31}, Case{34, 1}, Case{7, 8}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Fixture f({{c.from, 2.5}, {c.to, 10}});
        f.open_song(c.from);
        std::vector<double> seen = readings_until_gone(f.s(), c.from, 200);
        ASSERT_FALSE(seen.empty());
        // The move on comes in the first frame whose reading reaches 2 s.
        EXPECT_LT(seen.back(), 2.0);
        EXPECT_GE(seen.back(), 2.0 - kFrame - kNear);

        json d = f.s().dump();
        const std::string to = std::to_string(c.to);
        EXPECT_TRUE(has_element(d, "object7", 217, 545));
        EXPECT_TRUE(has_element(d, player_kind(c.to), 369, 533));
        EXPECT_EQ(elements_of(d, player_kind(c.to)).at(0)["depth"], -10000);
        EXPECT_TRUE(has_element(d, "o_back" + to, 105, 540));
        EXPECT_TRUE(has_element(d, "o_next" + to, 310, 540));
        EXPECT_TRUE(has_element(d, "o_" + to, 0, 0));
        EXPECT_TRUE(elements_of(d, "o_" + std::to_string(c.from)).empty());

        f.s().run(frames(2));
        json v = only_voice(f.s().dump());
        EXPECT_EQ(v["sound"], "sound_" + to);
        EXPECT_EQ(v["looping"], true);
        EXPECT_LT(double(v["position"]), 0.1);
    }
}

// Where a press on the bar puts a song of `length` so that the readings of
// every later frame miss its last partial second: the readings come every 800
// samples from the jump on, and the last partial second is shorter than that.
double press_that_misses_the_last_partial_second(double length) {
    const long long samples = std::llround(length * 48000);
    const long long last_second = (samples / 48000) * 48000;
    for (double x = kBarLeft + 1; x < kBarLeft + kBarLength; x += 0.125) {
        long long from = std::llround(jump_target(double(samples) / 48000, x) * 48000);
        long long first_after = last_second + ((from - last_second) % 800 + 800) % 800;
        // The reading next after the last second's start comes past the end, with room.
        if (first_after >= samples + 100 && first_after <= last_second + 700) return x;
    }
    ADD_FAILURE() << "no such press for " << length << " s";
    return kBarLeft + 1;
}

TEST(Player, ASongWhoseLastReadingGoesRoundItsEndMovesOnWithoutBeingHeardAgain) {
    struct Case {
        double length;
        bool press;  // a press on the bar first, so that the readings miss the last partial second
    };
    for (Case c : {Case{3.0, false}, Case{3.01, true}, Case{4.0, true}}) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        Fixture f({{7, c.length}, {8, 10}});
        f.open_song(7);
        if (c.press) {
            double x = press_that_misses_the_last_partial_second(c.length);
            f.s().run(tap(x, kBarY));
        }
        std::vector<double> seen = readings_until_gone(f.s(), 7, 300);
        ASSERT_GT(seen.size(), 100u);
        // No reading fell into the last partial second, and none went back to
        // the beginning while the song's screen stood.
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_LT(seen[i], std::floor(c.length)) << "reading " << i;
            if (i > 0) {
                EXPECT_GE(seen[i], seen[i - 1]) << "reading " << i;
            }
        }
        EXPECT_GT(seen.back(), std::floor(c.length) - 2 * kFrame);
        json d = f.s().dump();
        EXPECT_TRUE(has_player(d, 8));
        EXPECT_TRUE(has_element(d, "o_8", 0, 0));
    }
}

TEST(Player, WithLoopOnTheSongIsHeardAgainAndLoopOffLetsTheNextEndMoveOn) {
    Fixture f({{7, 2.5}, {8, 10}});
    f.open_song(7);
    f.s().run(tap(kLoopX, kLoopY));
    EXPECT_EQ(player(f.s().dump(), 7)["loop"], true);

    // Past the end: the same voice goes on from the beginning, on song 7's screen.
    double before = player(f.s().dump(), 7)["position"];
    int rounds = 0;
    for (int i = 0; i < 200; ++i) {
        f.s().run(frames(1));
        json d = f.s().dump();
        ASSERT_TRUE(has_player(d, 7)) << "frame " << i;
        double now = player(d, 7)["position"];
        rounds += now < before;
        before = now;
    }
    EXPECT_EQ(rounds, 1);
    json v = only_voice(f.s().dump());
    EXPECT_EQ(v["sound"], "sound_7");
    EXPECT_EQ(v["looping"], true);

    f.s().run(tap(kLoopX, kLoopY));
    EXPECT_EQ(player(f.s().dump(), 7)["loop"], false);
    readings_until_gone(f.s(), 7, 160);
    EXPECT_TRUE(has_player(f.s().dump(), 8));
}

TEST(Player, ThePlayAndLoopButtonsShowTheirNewFramesFromTheFrameAfterThePress) {
    struct Case {
        double x, y;
        const char* flag;
        const char* frame;
        int shown_before;
    };
    const Case cases[] = {
        {kPlayX, kPlayY, "play", "img_play", 1},
        {470, kPlayY - 20, "play", "img_play", 1},  // right of the image
        {kLoopX, kLoopY, "loop", "img_loop", 0},
        {kLoopX - 24, kLoopY + 24, "loop", "img_loop", 0},  // its corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " at " + at(c.x, c.y));
        Fixture f({{7, 10}});
        f.open_song(7);
        f.s().run(frames(2) + down(c.x, c.y) + frames(1));
        json p = player(f.s().dump(), 7);
        EXPECT_EQ(p[c.flag], c.shown_before == 0);
        EXPECT_EQ(p[c.frame], c.shown_before);
        f.s().run("up\n" + frames(1));
        EXPECT_EQ(player(f.s().dump(), 7)[c.frame], 1 - c.shown_before);
    }
}

TEST(Player, PressesBesideTheButtonsChangeNothing) {
    struct Case {
        double x, y;
    };
    // Just outside the press areas, which reach 29.5 pixels from the buttons'
    // centres and from 29 above the bar's line to 6.5 below it.
    for (Case c : {Case{kPlayX - 30, kPlayY}, Case{kPlayX, kPlayY + 30}, Case{kLoopX + 30, kLoopY},
                   Case{kLoopX, kLoopY - 30}, Case{200, kBarY + 7}, Case{200, kBarY - 30}}) {
        SCOPED_TRACE(at(c.x, c.y));
        Fixture f({{7, 10}});
        f.open_song(7);
        f.s().run(frames(2) + tap(c.x, c.y) + frames(1));
        json d = f.s().dump();
        json p = player(d, 7);
        EXPECT_EQ(p["play"], true);
        EXPECT_EQ(p["loop"], false);
        EXPECT_NEAR(double(only_voice(d)["position"]), 7 * kFrame, kNear);
    }
}

TEST(Player, ASongWhoseLengthReadsZeroStaysStoppedAndLeavesTheOtherSongsAlone) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken file" : "missing file");
        Fixture f({{8, 10}, {6, 10}});
        if (broken)
            f.assets.set_song_bytes(7, "not a sound at all");
        else
            f.assets.set_song_length(7, 0);
        f.session = std::make_unique<AppSession>(f.assets.dir(), false);
        f.open_song(7);
        const std::string presses[] = {
            frames(60),
            tap(kPlayX, kPlayY) + frames(30),
            tap(kLoopX, kLoopY) + tap(kPlayX, kPlayY) + frames(30),
            tap(250, kBarY) + frames(5),
            down(200, kBarY) + frames(1) + move(300, kBarY) + frames(2) + "up\n" + frames(2),
            tap(kBarLeft, kBarY) + frames(5),
        };
        for (const std::string& script : presses) {
            SCOPED_TRACE(script);
            f.s().run(script);
            json d = f.s().dump();
            json p = player(d, 7);
            EXPECT_EQ(p["length"], 0.0);
            EXPECT_EQ(p["position"], 0.0);
            EXPECT_EQ(p["play"], false);
            EXPECT_EQ(p["img_play"], 0);
            EXPECT_EQ(p["btn"], kBarLeft);
            EXPECT_EQ(p["p2"], 0.0);
            EXPECT_TRUE(has_element(d, "o_7", 0, 0));
            EXPECT_FALSE(has_player(d, 8));
            EXPECT_EQ(d["voices"].size(), 0u) << d["voices"].dump();
        }
    }
}

// The calls of the player's draw: the last ones of the frame, from its bar on.
std::vector<std::string> player_calls(const std::vector<std::string>& calls) {
    for (size_t i = calls.size(); i-- > 0;)
        if (calls[i] == "color 130 130 140") return {calls.begin() + long(i), calls.end()};
    return {};
}

TEST(Player, TheDrawShowsTheBarTheTimesTheKnobAndTheButtonsAndPutsTheStateBack) {
    Fixture f({{7, 143.52}});
    f.open_song(7);
    f.s().run(frames(10) + tap(239, kBarY) + frames(1));  // to 71.76 s, knob at 239
    RecordingCanvas canvas;
    f.s().runtime().frame(still_input(f.s()), &canvas);
    const double btn = player(f.s().dump(), 7)["btn"];
    EXPECT_NEAR(btn, 239, 0.1);
    char knob[64];
    std::snprintf(knob, sizeof knob, "art art/knob.svg %g 533", btn);
    char played[64];
    std::snprintf(played, sizeof played, "rect 149 532.75 %g 533.25", btn);
    const std::vector<std::string> expected = {
        "color 130 130 140",
        "rect 149 532.75 329 533.25",
        "color 255 84 0",
        played,
        "font 'font0'",
        "valign middle",
        "color 100 100 100",
        "text 339 533 02:23",
        "color 196 56 0",
        "text 99 533 01:11",
        "color 0 0 0",
        "valign top",
        "font ''",
        knob,
        "art art/play_1.svg 435 568",
        "art art/loop_0.svg 45 569",
    };
    EXPECT_EQ(player_calls(canvas.calls), expected);
}

TEST(Player, TheKnobAndButtonsAreDrawnInTheFrameOfTheMoveOn) {
    Fixture f({{7, 2.5}, {8, 10}});
    f.open_song(7);
    // Up to the last frame before the song's end: the next reading reaches 2 s.
    for (int i = 0; i < 200; ++i) {
        double at_now = player(f.s().dump(), 7)["position"];
        if (at_now + kFrame >= 2.0 - kNear) break;
        f.s().run(frames(1));
    }
    RecordingCanvas canvas;
    f.s().runtime().frame(still_input(f.s()), &canvas);
    json d = f.s().dump();
    ASSERT_FALSE(has_player(d, 7));
    ASSERT_TRUE(has_player(d, 8));
    std::vector<std::string> calls = player_calls(canvas.calls);
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[9], "text 99 533 00:02");
    EXPECT_EQ(calls[13].rfind("art art/knob.svg", 0), 0u);
    EXPECT_EQ(calls[14], "art art/play_1.svg 435 568");
    EXPECT_EQ(calls[15], "art art/loop_0.svg 45 569");
}

}  // namespace
