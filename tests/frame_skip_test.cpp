// Frames drawn through the draw list look exactly as frames drawn whole: a
// screenshot after frames redrawn in part, or skipped, or with piles of
// alike elements left out, is the same file as one drawn once from scratch.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "temp_dir.h"

namespace {

using harness::AppSession;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kOpenSong7 =
    "frames 1\n" + harness::tap_on("start") + "frames 1\n" + harness::tap_on("song_7");
const std::string kGamesMenu = "frames 1\n" + harness::tap_on("title_games") + "frames 1\n";
const std::string kGamesCycle =
    harness::tap_on("list_button") + "frames 1\ntap 240 375\nframes 1\n";
constexpr const char* kConsentForm =
    "sdk consent 2 0\nsdk new consent_information_updated\nframes 2\n"
    "sdk new consent_form_loaded\nframes 2\n";

struct Case {
    const char* name;
    std::string before;                  // brings the app to where frames are looked at
    std::vector<std::string> stretches;  // stretches of frames, the last of each drawn
    double scale;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The same stretch n times.
std::vector<std::string> times(int n, const std::string& stretch) {
    return std::vector<std::string>(size_t(n), stretch);
}

class FrameSkip : public testing::TestWithParam<Case> {};

// Drawing after every stretch (each frame compared with the one before,
// redrawn in part or not at all) ends on the same picture as drawing only
// the last frame, whole.
TEST_P(FrameSkip, AScreenshotIsTheSameAsOneDrawnWhole) {
    const Case& c = GetParam();
    testing_support::TempDir dir("frame_skip_test");
    std::string stepwise = c.before, once = c.before;
    for (const std::string& stretch : c.stretches) {
        stepwise += stretch + "screenshot " + dir.file("step.png") + "\n";
        once += stretch;
    }
    once += "screenshot " + dir.file("once.png") + "\n";
    AppSession a(harness::built_assets(), true, c.scale), b(harness::built_assets(), true, c.scale);
    a.run(stepwise);
    b.run(once);
    const std::string step_png = file_bytes(dir.file("step.png"));
    ASSERT_FALSE(step_png.empty());
    EXPECT_TRUE(step_png == file_bytes(dir.file("once.png")));
    const plat::DrawList::Stats& st = a.session().host().draw_list().stats();
    EXPECT_EQ(st.frames, c.stretches.size());  // only frames a screenshot shows are drawn
    EXPECT_LE(st.drawn, st.frames);
    const std::string name = c.name;
    if (name.find("playing") != std::string::npos) {
        EXPECT_LT(st.drawn, st.frames) << "unchanged frames are skipped";
    }
    if (name.find("song") != std::string::npos) {
        EXPECT_GT(st.partial, 0u) << "a moving knob is redrawn in part";
        EXPECT_GT(st.hidden, 0u) << "the backdrop under the opaque page is left out";
    }
}

const Case kCases[] = {
    {"a_song_playing", kOpenSong7, times(40, "frames 20\n"), 1},
    {"a_song_playing_at_scale_2", kOpenSong7, times(40, "frames 20\n"), 2},
    {"a_song_dragged",
     std::string(kOpenSong7) + "frames 60\ndown 149 533\n",
     {"move 150 533\nframes 2\n", "move 151 533\nframes 2\n", "move 153 533\nframes 2\n",
      "move 250 533\nframes 2\n", "move 100 533\nframes 2\n", "up\nframes 30\n"},
     1},
    {"the_consent_form", std::string("frames 1\n") + kConsentForm, times(10, "frames 30\n"), 1},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameSkip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Going to the games menu and back many times leaves as many sets of level
// cards, one over the other: they draw as one set, and look like it.
TEST(FrameSkipPiles, ManySetsOfCardsLookLikeOneAndDrawAsOne) {
    testing_support::TempDir dir("frame_skip_test");
    AppSession one, many;
    one.run(std::string(kGamesMenu) + kGamesCycle + "frames 3\nscreenshot " + dir.file("1.png"));
    std::string cycles;
    for (int i = 0; i < 30; ++i) cycles += kGamesCycle;
    many.run(std::string(kGamesMenu) + cycles + "frames 3\nscreenshot " + dir.file("30.png"));
    EXPECT_EQ(harness::elements_of(many.dump(), "olevel1").size(), 31u);
    EXPECT_TRUE(file_bytes(dir.file("1.png")) == file_bytes(dir.file("30.png")));
    const auto& ops = many.session().host().draw_list().ops();
    EXPECT_GT(ops.size(), 10u);
    EXPECT_EQ(ops.size(), one.session().host().draw_list().ops().size());
    EXPECT_GE(many.session().host().draw_list().stats().dropped, 30u * 4);
}

// A song page is an opaque picture with its texts set on it, and stays
// opaque once they are: the backdrop under it is neither drawn nor kept,
// at any scale (the texts' edges used to come out a little translucent).
TEST(FrameSkipPage, TheSongPageHidesTheBackdropUnderIt) {
    for (double scale : {1.0, 2.0, 3.375}) {
        SCOPED_TRACE(scale);
        testing_support::TempDir dir("frame_skip_test");
        AppSession a(harness::built_assets(), true, scale);
        a.run(std::string(kOpenSong7) + "frames 10\nscreenshot " + dir.file("1.png") +
              "\nframes 10\nscreenshot " + dir.file("2.png") + "\n");
        const plat::DrawList& list = a.session().host().draw_list();
        const plat::DeviceRect screen = plat::device_screen_rect(list.view());
        int whole_screen_arts = 0;
        for (const plat::DrawOp& op : list.ops())
            if (op.type == plat::DrawOp::Type::Art && op.at.x <= screen.x && op.at.y <= screen.y &&
                op.at.x + op.at.w >= screen.x + screen.w &&
                op.at.y + op.at.h >= screen.y + screen.h)
                ++whole_screen_arts;
        EXPECT_EQ(whole_screen_arts, 1) << "the page alone, not the backdrop under it";
        EXPECT_GT(list.stats().hidden, 0u);
    }
}

}  // namespace
