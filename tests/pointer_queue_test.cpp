// The window driver's pointer queue: what each frame is handed from the
// events that the system delivered, and a click shorter than a frame on the
// player's bar, handed to the app frame by frame as the window hands it.
#include "platform/pointer_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace {

using plat::FrameInput;
using plat::PointerEvent;
using plat::PointerQueue;

struct Seen {
    bool down, up;
    double x, y;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << (s.down ? "down " : "") << (s.up ? "up " : "") << "(" << s.x << ", " << s.y
               << ")";
}

// Frames taken from the queue until it is empty, each as the app sees it.
std::vector<Seen> frames_of(const std::vector<PointerEvent>& events,
                            const PointerQueue::PressFilter& filter = {}) {
    PointerQueue q;
    for (const PointerEvent& e : events) q.push(e);
    std::vector<Seen> out;
    FrameInput in;
    while (!q.empty()) {
        q.take(in, filter);
        out.push_back({in.went_down, in.went_up, in.pointer_x, in.pointer_y});
    }
    return out;
}

constexpr auto D = PointerEvent::Down;
constexpr auto M = PointerEvent::Move;
constexpr auto U = PointerEvent::Up;
constexpr auto H = PointerEvent::Hold;

TEST(PointerQueue, APressAndItsReleaseNeverShareAFrame) {
    const struct {
        const char* name;
        std::vector<PointerEvent> events;
        std::vector<Seen> frames;
    } cases[] = {
        {"a click within one frame",
         {{D, 250, 533}, {U, 250, 533}},
         {{true, false, 250, 533}, {false, true, 250, 533}}},
        {"a move to the press's point, then a click",
         {{M, 10, 10}, {M, 250, 533}, {D, 250, 533}, {U, 250, 533}},
         {{true, false, 250, 533}, {false, true, 250, 533}}},
        {"moves of a drag before its release come with the release",
         {{D, 200, 533}, {M, 220, 533}, {M, 240, 533}, {U, 240, 533}},
         {{true, false, 200, 533}, {false, true, 240, 533}}},
        {"a double click in one slow frame: four frames",
         {{D, 5, 6}, {U, 5, 6}, {D, 5, 6}, {U, 5, 6}},
         {{true, false, 5, 6}, {false, true, 5, 6}, {true, false, 5, 6}, {false, true, 5, 6}}},
        {"a release, then a press",
         {{U, 1, 2}, {D, 3, 4}},
         {{false, true, 1, 2}, {true, false, 3, 4}}},
        {"moves alone: one frame at the last point",
         {{M, 1, 2}, {M, 3, 4}},
         {{false, false, 3, 4}}},
        {"a key's press held two frames: the release comes in the third after it",
         {{D, 7, 8}, {H, 7, 8}, {H, 7, 8}, {U, 7, 8}},
         {{true, false, 7, 8}, {false, false, 7, 8}, {false, false, 7, 8}, {false, true, 7, 8}}},
    };
    for (const auto& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.name;
}

TEST(PointerQueue, APressTakenByAnOverlayReachesTheAppAsNoPress) {
    auto overlay = [](double x, double) { return x > 400; };
    std::vector<Seen> want = {
        {false, false, 450, 30}, {false, true, 450, 30}, {true, false, 100, 30}};
    EXPECT_EQ(frames_of({{D, 450, 30}, {U, 450, 30}, {D, 100, 30}}, overlay), want);
}

// A frame's input starts afresh each frame, as a driver's does: a frame in
// which no event came is handed the point last reported, not the origin.
TEST(PointerQueue, AFrameWithoutEventsKeepsThePointerWhereItLastWas) {
    PointerQueue q;
    const std::vector<std::vector<PointerEvent>> per_frame = {
        {{D, 200, 533}}, {}, {}, {{M, 210, 533}}, {}, {{M, 220, 534}, {M, 230, 535}}, {},
        {{U, 230, 535}}, {}};
    const std::vector<Seen> want = {
        {true, false, 200, 533},  {false, false, 200, 533}, {false, false, 200, 533},
        {false, false, 210, 533}, {false, false, 210, 533}, {false, false, 230, 535},
        {false, false, 230, 535}, {false, true, 230, 535},  {false, false, 230, 535}};
    std::vector<Seen> seen;
    for (const auto& events : per_frame) {
        for (const PointerEvent& e : events) q.push(e);
        FrameInput in;
        q.take(in, {});
        seen.push_back({in.went_down, in.went_up, in.pointer_x, in.pointer_y});
    }
    EXPECT_EQ(seen, want);
}

// The host stepped as the window and the web page step it, each frame with a
// fresh input and the pointer queue: a drag of song 7's knob whose moves come
// every few frames keeps the knob under the finger and the song where the
// knob is, mid-drag and after the release.
TEST(PointerQueue, AKnobDraggedInSmallStepsThroughTheHostStaysUnderTheFinger) {
    harness::AppSession s;
    s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n" + harness::tap_on("song_7") +
          "frames 180\n");  // song 7, 3 s
    ASSERT_FALSE(harness::elements_of(s.dump(), "oPlayer_Tavlin7").empty());
    auto player = [&] { return harness::elements_of(s.dump(), "oPlayer_Tavlin7")[0]["vars"]; };
    const double x_bar = player()["x_bar"], size_bar_x = player()["size_bar_x"];
    const double length = player()["length"];
    const double y = player()["y_bar"];
    const double start = player()["btn"];
    PointerQueue q;
    auto step = [&](std::vector<PointerEvent> events, int empty_frames) {
        for (const PointerEvent& e : events) q.push(e);
        for (int f = 0; f <= empty_frames; ++f) {
            plat::StepInput in;
            in.pointer = &q;
            s.session().host().step(in, nullptr);
        }
    };
    step({{M, start, y}, {D, start, y}}, 3);
    auto at = [&](double knob) { return (knob - x_bar) / size_bar_x * length; };
    double x = start;
    for (int i = 0; i < 10; ++i) {
        x += 12;
        step({{M, x, y}}, 4);
        // A move seeks to where the knob stood before it; the song then plays
        // on through the frames without events.
        EXPECT_NEAR(double(player()["btn"]), x, 0.001) << "move " << i;
        EXPECT_NEAR(double(player()["position"]), at(x - 12) + 4.0 / 60, 0.1) << "move " << i;
    }
    step({{U, x, y}}, 60);
    EXPECT_EQ(player()["a0"], false);
    EXPECT_NEAR(double(player()["position"]), at(x - 12) + 65.0 / 60, 0.1);
}

// xdotool's "mousemove 250 533 click 1" on a song screen: the press and the
// release arrive before one frame. The release ends the drag that the press
// started, so a later move with no button down leaves the knob and the song.
TEST(PointerQueue, AClickShorterThanAFrameOnTheBarEndsItsDrag) {
    harness::AppSession s;
    s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n" + harness::tap_on("song_7") +
          "frames 10\n");
    ASSERT_FALSE(harness::elements_of(s.dump(), "oPlayer_Tavlin7").empty());
    PointerQueue q;
    q.push({M, 250, 533});
    q.push({D, 250, 533});
    q.push({U, 250, 533});
    FrameInput in;
    for (int f = 0; f < 3; ++f) {
        q.take(in, {});
        s.runtime().frame(in, nullptr);
    }
    q.push({M, 320, 533});
    q.take(in, {});
    s.runtime().frame(in, nullptr);
    harness::json player = harness::elements_of(s.dump(), "oPlayer_Tavlin7")[0]["vars"];
    EXPECT_EQ(player["a0"], false);
    EXPECT_NE(double(player["btn"]), 320.0);
}

}  // namespace
