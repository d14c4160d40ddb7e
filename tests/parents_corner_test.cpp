// The parent's corner, driven headless: the icon's two-second hold, the
// grown-up check before it, its page, the sleep timer's fade and pause on
// the virtual clock, and the volume ceiling measured on a recording.
#include "platform/parents_corner.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness.h"
#include "temp_dir.h"

namespace {

using harness::AppSession;
using harness::json;
using plat::ParentsCorner;
using plat::Rect;

std::string tap_at(const Rect& r) {
    return "tap " + std::to_string((r.left + r.right) / 2) + " " +
           std::to_string((r.top + r.bottom) / 2) + "\n";
}

// Held on the icon for two seconds, the check answered, its guard waited out.
const std::string kOpenCorner = "down 446 492\nframes 120\nup\nframes 1\ncheck answer\nframes 30\n";
// From the title screen to song 7's screen.
const std::string kSong7 =
    harness::tap_on("start") + "frames 1\n" + harness::tap_on("song_7") + "frames 2\n";

TEST(ParentsCorner, OnlyATwoSecondHoldOnTheIconAsksTheCheck) {
    struct Case {
        const char* script;
        bool asks;
    };
    for (Case c : {Case{"tap 446 492\nframes 200\n", false},
                   Case{"down 446 492\nframes 119\nup\nframes 60\n", false},
                   Case{"down 446 492\nframes 60\nmove 300 492\nframes 100\nup\nframes 1\n", false},
                   // Under the consent form the icon is hidden and the press is the form's.
                   Case{"sdk consent 2 0\nsdk new consent_information_updated\nframes 1\n"
                        "sdk new consent_form_loaded\nframes 3\ndown 446 492\nframes 130\n",
                        false},
                   Case{"down 446 492\nframes 120\n", true},
                   Case{"down 446 492\nframes 120\nup\nframes 1\n", true}}) {
        AppSession s;
        s.run(std::string("frames 1\n") + c.script);
        json d = s.dump();
        EXPECT_EQ(d["check"]["shown"], c.asks) << c.script;
        EXPECT_EQ(d["corner"]["open"], false) << c.script;
        EXPECT_EQ(d["screen"], "cover") << c.script;
    }
}

TEST(ParentsCorner, OpensOnlyPastTheCheckAndTheAppHearsNothing) {
    AppSession s;
    s.run("frames 1\n");
    const json cover = s.dump();
    // Closed, the check opens nothing.
    s.run("down 446 492\nframes 120\nup\nframes 1\nback\nframes 30\n");
    EXPECT_EQ(s.dump()["corner"]["open"], false);
    s.run(kOpenCorner);
    json d = s.dump();
    EXPECT_EQ(d["corner"]["open"], true);
    EXPECT_EQ(d["elements"], cover["elements"]);
    // The page takes every press: a tap where the start button lies under it.
    s.run("tap 240 180\nframes 2\n");
    EXPECT_EQ(s.dump()["screen"], "cover");
    EXPECT_EQ(s.dump()["elements"], cover["elements"]);
    // The about page, then back to the page, then the back key closes it and
    // goes no further (on the title screen it would end nothing, but the
    // app never sees it).
    s.run(tap_at(ParentsCorner::kAbout) + "frames 1\n");
    EXPECT_EQ(s.dump()["corner"]["about"], true);
    s.run("back\nframes 1\n");
    EXPECT_EQ(s.dump()["corner"]["about"], false);
    EXPECT_EQ(s.dump()["corner"]["open"], true);
    s.run(tap_at(ParentsCorner::kClose) + "frames 30\n");
    EXPECT_EQ(s.dump()["corner"]["open"], false);
    EXPECT_EQ(s.dump()["elements"], cover["elements"]);
}

TEST(ParentsCorner, TheIconIsOnlyOnTheTitleScreen) {
    AppSession s;
    s.run("frames 1\n" + kSong7 + "down 446 492\nframes 130\nup\nframes 1\n");
    json d = s.dump();
    EXPECT_EQ(d["screen"], "rm_main");
    EXPECT_EQ(d["check"]["shown"], false);
    EXPECT_EQ(d["corner"]["hold_seconds"], 0);
}

// Fifteen minutes: full level until the last ten seconds, half way down
// five seconds before the end, then the sound held with the song screen
// standing as it was, until a tap; the timer is off and the level is back.
TEST(ParentsCorner, TheSleepTimerFadesOverTenSecondsThenHoldsTheSoundAndTheScreenStays) {
    AppSession s;
    s.run("frames 1\n" + kOpenCorner + tap_at(ParentsCorner::sleep_button(1)) +
          tap_at(ParentsCorner::kClose) + "frames 30\n" + kSong7);
    json d = s.dump();
    EXPECT_EQ(d["corner"]["sleep_minutes"], 15);
    ASSERT_EQ(d["voices"].size(), 1u);
    const double left = d["corner"]["sleep_seconds_left"];
    EXPECT_NEAR(left, 15 * 60 - 36 / 60.0, 0.2);
    const long long to_fade = std::llround((left - 10) * 60);
    s.run("frames " + std::to_string(to_fade - 1) + "\n");
    d = s.dump();
    EXPECT_EQ(d["corner"]["gain"], 1);
    EXPECT_EQ(d["voices"][0]["paused"], false);
    const json song_screen = d["elements"];
    s.run("frames 301\n");
    EXPECT_NEAR(double(s.dump()["corner"]["gain"]), 0.5, 0.01);
    s.run("frames 299\n");
    EXPECT_LT(s.last_frame_peak(), 0.01);
    s.run("frames 1\n");
    d = s.dump();
    EXPECT_EQ(d["corner"]["asleep"], true);
    EXPECT_EQ(d["corner"]["sleep_minutes"], 0);
    EXPECT_EQ(d["corner"]["sleep_seconds_left"], 0);
    EXPECT_EQ(d["corner"]["gain"], 1);
    EXPECT_EQ(d["screen"], "rm_main");
    ASSERT_EQ(d["elements"].size(), song_screen.size());
    for (size_t i = 0; i < song_screen.size(); ++i)
        EXPECT_EQ(d["elements"][i]["kind"], song_screen[i]["kind"]);
    // Held: silent, and the song stands still.
    const double held_at = d["voices"][0]["position"];
    s.run("frames 600\n");
    EXPECT_EQ(s.last_frame_peak(), 0);
    EXPECT_EQ(s.dump()["voices"][0]["position"], held_at);
    // A tap wakes it where it stood; the tap goes no further.
    const json before = s.dump()["elements"];
    s.run("tap 240 300\nframes 60\n");
    d = s.dump();
    EXPECT_EQ(d["corner"]["asleep"], false);
    EXPECT_NEAR(double(d["voices"][0]["position"]), held_at + 61 / 60.0, 0.05);
    EXPECT_GT(s.last_frame_peak(), 0.01);
    EXPECT_EQ(d["elements"].size(), before.size());
}

// RMS and peak of a 16-bit WAV file.
struct Level {
    double rms = 0, peak = 0;
};
Level level_of(const std::string& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << file;
    Level l;
    if (!f) return l;
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    double sum = 0;
    for (float v : samples) {
        sum += double(v) * v;
        l.peak = std::max(l.peak, double(std::fabs(v)));
    }
    l.rms = std::sqrt(sum / double(samples.size()));
    return l;
}

// Song 7 recorded for ten seconds under each ceiling: its RMS and its peak
// scale by the ceiling, and the effects of the buttons do too.
TEST(ParentsCorner, TheVolumeCeilingScalesTheRecordedRmsAndPeak) {
    testing_support::TempDir dir;
    Level full;
    for (int i = 0; i < 4; ++i) {
        const int percent = ParentsCorner::kVolumeChoices[i];
        AppSession s;
        s.run("frames 1\n" + kOpenCorner + tap_at(ParentsCorner::volume_button(i)) +
              tap_at(ParentsCorner::kClose) + "frames 30\n");
        EXPECT_EQ(s.dump()["corner"]["volume_percent"], percent);
        const std::string file = dir.file("v" + std::to_string(percent) + ".wav");
        std::string why;
        ASSERT_TRUE(s.session().open_record(file, why)) << why;
        s.run(kSong7 + "frames 600\n");
        ASSERT_TRUE(s.session().finish_record(why)) << why;
        Level l = level_of(file);
        if (percent == 100) {
            full = l;
            EXPECT_GT(full.rms, 0.02);
            continue;
        }
        EXPECT_NEAR(l.rms / full.rms, percent / 100.0, 0.005) << percent;
        EXPECT_NEAR(l.peak / full.peak, percent / 100.0, 0.005) << percent;
    }
}

TEST(ParentsCorner, PrivacyOptionsShowTheConsentFormAgain) {
    AppSession s;
    s.run("frames 1\n" + kOpenCorner + tap_at(ParentsCorner::kPrivacy) + "frames 1\n");
    json d = s.dump();
    EXPECT_EQ(d["corner"]["open"], false);
    EXPECT_TRUE(s.session().sdk().consent_form_shown());
}

}  // namespace

namespace {

// A headless run of the app on a store file, as `--store FILE` makes one.
std::unique_ptr<plat::HeadlessSession> on_store(const std::string& store) {
    plat::Options o;
    o.headless = true;
    o.assets = harness::built_assets();
    o.store = store;
    return std::make_unique<plat::HeadlessSession>(o, rinjapel::make_app(true),
                                                   plat::desktop_headless_backend());
}

json dump_of(plat::HeadlessSession& s, const std::string& script) {
    std::string error;
    auto c = plat::parse_script(script, error);
    EXPECT_TRUE(c) << error;
    if (c) s.run(*c);
    return json::parse(s.dump_json());
}

// The ceiling chosen is there at the next start, on the mix at once; a
// store damaged, or holding a value no button gives, starts at the defaults.
TEST(ParentsCorner, TheVolumeCeilingSurvivesARestartAndADamagedStoreGivesTheDefaults) {
    testing_support::TempDir dir;
    const std::string store = dir.file("device-store");
    {
        auto s = on_store(store);
        dump_of(*s, "frames 1\n" + kOpenCorner + tap_at(ParentsCorner::volume_button(2)));
    }
    {
        auto s = on_store(store);
        json d = dump_of(*s, "frames 1\n");
        EXPECT_EQ(d["corner"]["volume_percent"], 60);
        EXPECT_NEAR(s->mixer().output_gain(), 0.6, 1e-6);
    }
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    for (const Case& c : {Case{"garbage", [&] { std::ofstream(store) << "\x01\x02 not a store"; }},
                          Case{"a value no button gives",
                               [&] {
                                   plat::DeviceStore st(plat::file_medium(store));
                                   st.write("parents.volume_percent", "55");
                                   st.write("parents.wifi_only", "maybe");
                               }},
                          Case{"no file", [&] { std::filesystem::remove(store); }}}) {
        c.spoil();
        auto s = on_store(store);
        json d = dump_of(*s, "frames 1\n");
        EXPECT_EQ(d["corner"]["volume_percent"], 100) << c.what;
        EXPECT_EQ(d["corner"]["wifi_only"], false) << c.what;
        EXPECT_EQ(s->mixer().output_gain(), 1) << c.what;
    }
}

}  // namespace

namespace {

// The lock screen's buttons press the player's own: play/pause, a point of
// the bar, the next and previous songs; where no song plays they do nothing.
TEST(MediaButtons, PressThePlayersOwnButtons) {
    AppSession s;
    s.run("frames 1\nmedia play\nmedia next\nframes 4\n");
    json d = s.dump();
    EXPECT_EQ(d["screen"], "cover");
    EXPECT_TRUE(d["voices"].empty());
    s.run(kSong7 + "frames 30\n");
    struct Case {
        const char* line;
        const char* player;
        bool paused;
        double at_least, at_most;
    };
    for (Case c : {Case{"media play", "oPlayer_Tavlin7", true, 0.4, 0.7},
                   Case{"media play", "oPlayer_Tavlin7", false, 0.4, 0.8},
                   Case{"media seek 60", "oPlayer_Tavlin7", false, 59.9, 60.3},
                   Case{"media next", "oPlayer_Tavlin8", false, 0, 0.3},
                   Case{"media previous", "oPlayer_Tavlin7", false, 0, 0.3}}) {
        s.run(std::string(c.line) + "\nframes 4\n");
        d = s.dump();
        EXPECT_EQ(harness::elements_of(d, c.player).size(), 1u) << c.line;
        ASSERT_EQ(d["voices"].size(), 1u) << c.line;
        EXPECT_EQ(d["voices"][0]["paused"], c.paused) << c.line;
        EXPECT_GE(double(d["voices"][0]["position"]), c.at_least) << c.line;
        EXPECT_LE(double(d["voices"][0]["position"]), c.at_most) << c.line;
    }
}

}  // namespace

namespace {

// The named points the shell and browser tests tap lie on the controls.
TEST(ScreenPoints, TheChecksAndTheCornersPointsLieOnTheirControls) {
    auto on = [](const std::string& name, const Rect& r) {
        double x = 0, y = 0;
        EXPECT_EQ(std::sscanf(harness::tap_on(name).c_str(), "tap %lf %lf", &x, &y), 2) << name;
        EXPECT_TRUE(r.contains(x, y)) << name;
    };
    for (int k = 0; k <= 9; ++k) on("check_" + std::to_string(k), plat::GrownUpCheck::key_rect(k));
    on("check_delete", plat::GrownUpCheck::key_rect(plat::GrownUpCheck::Delete));
    on("check_ok", plat::GrownUpCheck::key_rect(plat::GrownUpCheck::Ok));
    on("check_close", plat::GrownUpCheck::kCloseButton);
    on("corner_icon", ParentsCorner::kIcon);
    on("corner_close", ParentsCorner::kClose);
    on("corner_keep_playing", ParentsCorner::kKeepPlaying);
}

}  // namespace
