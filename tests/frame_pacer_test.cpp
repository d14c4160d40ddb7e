// The pacing of a driver called back on the display's refresh: 60 frames a
// second of elapsed time on any display, a few frames of catch-up at most.
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The frames run over seconds of callbacks at hz a second, with jitter (a
// callback early or late by up to that many milliseconds, alternating).
int frames_over(double seconds, double hz, double jitter_ms = 0) {
    plat::FramePacer pacer;
    int frames = 0;
    const int callbacks = int(std::lround(seconds * hz));
    for (int i = 0; i < callbacks; ++i)
        frames += pacer.due(i / hz + (i % 2 ? jitter_ms : -jitter_ms) / 1000);
    return frames;
}

TEST(FramePacer, SixtyFramesASecondOnAnyDisplay) {
    struct Case {
        double hz, jitter_ms;
    };
    for (Case c : {Case{60, 0}, Case{60, 3}, Case{120, 0}, Case{120, 1.5}, Case{144, 0},
                   Case{90, 2}, Case{30, 0}, Case{59.94, 0}}) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz, jitter " + std::to_string(c.jitter_ms));
        EXPECT_NEAR(frames_over(10, c.hz, c.jitter_ms), 600, 2);
    }
}

TEST(FramePacer, AtSixtyHertzEachCallbackRunsOneFrameDespiteJitter) {
    plat::FramePacer pacer;
    for (int i = 0; i < 600; ++i) {
        const double jitter = (i % 3 - 1) * 0.004;
        ASSERT_EQ(pacer.due(i / 60.0 + jitter), 1) << "callback " << i;
    }
}

TEST(FramePacer, CatchesUpAFewFramesAfterAPauseAndLetsTheRestGo) {
    plat::FramePacer pacer;
    EXPECT_EQ(pacer.due(0), 1);
    EXPECT_EQ(pacer.due(0.05), 3);  // three frames late: all caught up
    EXPECT_EQ(pacer.due(2.0), plat::FramePacer::kMaxCatchUp);
    EXPECT_EQ(pacer.due(2.0 + 1 / 60.0), 1);  // and on at the normal rate
    // Frames let wait on purpose (half a second) are owed up to the wait.
    EXPECT_EQ(pacer.due(2.0 + 31 / 60.0, 32), 30);
    EXPECT_EQ(pacer.due(4.0, 32), 32);
    pacer.restart();
    EXPECT_EQ(pacer.due(100), 1);  // the time away is not owed
}

}  // namespace
