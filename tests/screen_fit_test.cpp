// The drivers' display helpers: the screen letterboxed on a display, a
// device point back on the screen, the frame rate, a colour packed.
#include "platform/screen_fit.h"

#include <gtest/gtest.h>

namespace {

using plat::ScreenFit;
using plat::View;

TEST(ScreenFit, TheScreenFillsTheDisplayCentredAtWholePixels) {
    struct Case {
        int width, height;
        View view;
    } cases[] = {
        {480, 640, {1, 0, 0}},           // the screen's own size
        {960, 1280, {2, 0, 0}},          // twice it
        {1024, 900, {1.40625, 174, 0}},  // a wide window: bars left and right
        {1170, 2532, {2.4375, 0, 486}},  // a tall phone: bars above and below
        {0, 0, {1, -240, -320}},         // nothing to fit in: scale 1, centred on the point
    };
    for (const Case& c : cases) {
        ScreenFit fit;
        fit.fit(c.width, c.height);
        EXPECT_EQ(fit.view(), c.view) << c.width << " x " << c.height;
    }
}

TEST(ScreenFit, ANewSizeOrPlaceIsAChangeAndTheSameIsNot) {
    ScreenFit fit;
    EXPECT_TRUE(fit.fit(480, 640)) << "the first fit";
    EXPECT_FALSE(fit.fit(480, 640));
    EXPECT_TRUE(fit.fit(480, 700)) << "taller: the same scale and place, another size";
    EXPECT_TRUE(fit.fit(960, 1280));
    EXPECT_EQ(fit.width(), 960);
    EXPECT_EQ(fit.height(), 1280);
}

TEST(ScreenFit, ADevicePointComesBackToTheScreenPointDrawnThere) {
    ScreenFit fit;
    fit.fit(1024, 900);  // scale 1.40625, 174 pixels of bar on the left
    const View& v = fit.view();
    for (double x : {0.0, 240.0, 479.5}) EXPECT_DOUBLE_EQ(fit.screen_x(v.off_x + x * v.scale), x);
    for (double y : {0.0, 200.0, 639.0}) EXPECT_DOUBLE_EQ(fit.screen_y(v.off_y + y * v.scale), y);
    EXPECT_LT(fit.screen_x(100), 0) << "on the bar: left of the screen";
}

TEST(FrameRateMeter, MeasuresEachSecondFromItsStartOrItsFirstFrame) {
    plat::FrameRateMeter started;
    started.start(10);
    for (int i = 1; i <= 30; ++i) started.count(10 + i / 30.0);
    EXPECT_DOUBLE_EQ(started.rate(), 30) << "30 frames in the second from the start";

    plat::FrameRateMeter first;
    EXPECT_EQ(first.rate(), 0);
    for (int i = 0; i <= 60; ++i) first.count(5 + i / 60.0);
    EXPECT_DOUBLE_EQ(first.rate(), 61) << "the first frame counts, at the second's start";
    for (int i = 1; i <= 50; ++i) first.count(6 + i / 50.0);
    EXPECT_DOUBLE_EQ(first.rate(), 50) << "the next second is measured afresh";
}

TEST(PackRgba, PutsRedFirstAndAlphaLast) {
    EXPECT_EQ(plat::pack_rgba(plat::Color{0x12, 0x34, 0x56, 0x78}), 0x12345678u);
    EXPECT_EQ(plat::pack_rgba(plat::kWhite), 0xffffffffu);
}

}  // namespace
