// Fingers, screen readers and keyboards, driven headless: each screen's
// press areas act up to their edges and not beyond, and none overlaps
// another; each screen's targets carry their Indonesian names in reading
// order; Tab moves the focus, Enter and Space press, the arrows seek.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/sim_sdk.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::json;

// A screen and the script that reaches it from the start, by taps on art.
struct Screenful {
    const char* name;
    std::string script;
};
const std::string kTitle = "frames 1\n";
const std::string kFullList = kTitle + "tap 240 200\nframes 2\n";
const std::string kSong1 = kFullList + "tap 30 58\nframes 2\n";  // layout B
const std::vector<Screenful> kScreens = {
    {"title", kTitle},
    {"games menu", kTitle + "tap 240 400\nframes 2\n"},
    {"menu", kTitle + "tap 240 400\nframes 2\ntap 240 560\nframes 2\n"},
    {"full list", kFullList},
    {"song 7, layout A", kFullList + "tap 30 252\nframes 2\n"},
    {"song 1, layout B", kSong1},
    {"short list", kSong1 + "tap 148 568\nframes 2\n"},
};

constexpr double kFrameSeconds = 1.0 / 60;

std::string at(double x, double y) {
    return std::to_string(x) + " " + std::to_string(y);
}

bool pressable(const json& t) {
    return t["role"] != "text" && t["role"] != "heading";
}

// What a press did, in a form that two presses doing the same thing share:
// the screen and what stands on it, links, shares, the end, and the
// player's play, loop and the second its song reads.
std::string effect(const json& d) {
    std::string s = std::string(d["screen"]) + (d["ended"] ? " ended" : "");
    for (const json& e : d["elements"]) {
        s += " " + std::string(e["kind"]);
        if (e["vars"].contains("loop"))
            s += " play=" + e["vars"]["play"].dump() + " loop=" + e["vars"]["loop"].dump() +
                 " at=" + std::to_string(std::lround(double(e["vars"]["position"])));
    }
    // A share or a store link asks the grown-up check first: its showing is
    // what a tap there does.
    return s + " links=" + d["links"].dump() + " shares=" + d["shares"].dump() +
           " check=" + d["check"]["shown"].dump();
}

// The targets of a screen, reached afresh.
json targets_of(const Screenful& screen) {
    AppSession s(harness::built_assets(), false);
    s.run(screen.script);
    return s.dump()["targets"];
}

// What a tap at (x, y) on a screen reached afresh does.
std::string tap_effect(const Screenful& screen, double x, double y) {
    AppSession s(harness::built_assets(), false);
    s.run(screen.script + "tap " + at(x, y) + "\nframes 2\n");
    return effect(s.dump());
}

// The smallest press area each button may have, in screen pixels: a
// fingertip's 59 (48 CSS pixels) each way, but where the neighbours leave
// less: the list's rows as tall as their spacing, the home button above the
// list's first row, the promo buttons 48 pixels apart.
struct Least {
    double w, h;
};
Least least_size(const std::string& screen, const std::string& label) {
    if (screen.find("list") != std::string::npos)
        return label == "Kembali ke awal" ? Least{59, 40} : Least{236, 31.3};
    // The first and last promo buttons end at the screen's edges.
    if (label.rfind("Aplikasi ", 0) == 0) return {44, 59};
    // The seek bar's band is as tall as the player card leaves above the
    // buttons under it.
    if (label == "Posisi lagu") return {180, 35};
    return {59, 59};
}

TEST(PressAreas, ReachAFingertipWhereTheNeighboursAllowAndNeverOverlap) {
    for (const Screenful& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        json targets = targets_of(screen);
        std::vector<json> buttons;
        for (const json& t : targets)
            if (pressable(t)) buttons.push_back(t);
        ASSERT_FALSE(buttons.empty());
        for (size_t i = 0; i < buttons.size(); ++i) {
            const json& a = buttons[i]["area"];
            const std::string label = buttons[i]["label"];
            Least want = least_size(screen.name, label);
            EXPECT_GE(double(a[2]) - double(a[0]), want.w) << label;
            EXPECT_GE(double(a[3]) - double(a[1]), want.h) << label;
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const json& b = buttons[j]["area"];
                bool overlap = a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
                EXPECT_FALSE(overlap) << label << " and " << buttons[j]["label"];
            }
        }
    }
}

// Each screen on its own, so that they run side by side.
class EdgeTaps : public testing::TestWithParam<size_t> {};

TEST_P(EdgeTaps, ATapJustInsideAnEdgeActsAndOneJustOutsideDoesNot) {
    constexpr double kIn = 0.25, kOut = 0.75;
    const Screenful& screen = kScreens[GetParam()];
    {
        SCOPED_TRACE(screen.name);
        // On the lists, every other button: the rows between them are each
        // other's neighbours, so every gap between two rows is tried.
        const bool list = std::string(screen.name).find("list") != std::string::npos;
        int index = 0;
        for (const json& t : targets_of(screen)) {
            // A target held for a time (the parent's corner) does nothing on a tap.
            if (!pressable(t) || t.contains("hold") || (list && index++ % 2 == 1)) continue;
            const std::string label = t["label"];
            SCOPED_TRACE(label);
            const double l = t["area"][0], tp = t["area"][1], r = t["area"][2], b = t["area"][3];
            const double cx = (l + r) / 2, cy = (tp + b) / 2;
            const std::string centre = tap_effect(screen, cx, cy);
            EXPECT_NE(centre, tap_effect(screen, 240, -5)) << "the centre does nothing";
            struct Edge {
                double in_x, in_y, out_x, out_y;
                bool at_screen_edge;
            };
            std::vector<Edge> edges = {
                {cx, tp + kIn, cx, tp - kOut, tp <= 0},
                {cx, b - kIn, cx, b + kOut, b >= 640},
            };
            // A press on the seek bar goes to where it lands along it.
            if (t["role"] != "slider") {
                edges.push_back({l + kIn, cy, l - kOut, cy, l <= 0});
                edges.push_back({r - kIn, cy, r + kOut, cy, r >= 480});
            }
            for (const Edge& e : edges) {
                EXPECT_EQ(tap_effect(screen, e.in_x, e.in_y), centre) << at(e.in_x, e.in_y);
                // Where the area meets the screen's edge the press area may go
                // on beyond it (the play button's does).
                if (!e.at_screen_edge) {
                    EXPECT_NE(tap_effect(screen, e.out_x, e.out_y), centre) << at(e.out_x, e.out_y);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachScreen, EdgeTaps, testing::Range(size_t(0), kScreens.size()));

TEST(Targets, NameEveryButtonInIndonesianInReadingOrder) {
    struct Want {
        const char* screen;
        std::vector<std::string> first;  // the first targets' labels, in order
    };
    const Want wants[] = {
        {"title", {"Keluar", "Bagikan aplikasi ini", "Mulai", "Permainan", "Aplikasi Torvimak"}},
        // The exit and promo buttons stay through the menus; the menus' back
        // buttons stand in the promo buttons' row, between its halves.
        {"menu",
         {"Keluar", "Daftar lagu", "Permainan", "Aplikasi Torvimak", "Aplikasi Pernuvi",
          "Aplikasi Gilmotra", "Aplikasi Fesrumi", "Kembali ke awal", "Aplikasi Qunitaro"}},
        {"games menu",
         {"Keluar", "Aplikasi Torvimak", "Aplikasi Pernuvi", "Aplikasi Gilmotra",
          "Aplikasi Fesrumi", "Kembali", "Aplikasi Qunitaro"}},
        {"full list",
         {"Kembali ke awal", "Bismillah Dulu", "Kitab Suciku", "Bulan Sabit Tersenyum"}},
        {"song 7, layout A",
         {"Lagu 7: Ka'bah Rumah Allah", "00:00 dari 02:07", "Posisi lagu", "Ulangi lagu",
          "Lagu sebelumnya", "Daftar lagu", "Lagu berikutnya", "Jeda"}},
        {"song 1, layout B", {"Lagu 1: Bismillah Dulu"}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.screen);
        const Screenful* screen = nullptr;
        for (const Screenful& s : kScreens)
            if (std::string(s.name) == w.screen) screen = &s;
        ASSERT_NE(screen, nullptr);
        json targets = targets_of(*screen);
        ASSERT_GE(targets.size(), w.first.size());
        for (size_t i = 0; i < w.first.size(); ++i) EXPECT_EQ(targets[i]["label"], w.first[i]);
    }
    // Every song of the list by its title, and every element that takes
    // presses has a named target.
    json list = targets_of(kScreens[3]);
    EXPECT_EQ(list.size(), 35u);
    for (const Screenful& s : kScreens) {
        AppSession app(harness::built_assets(), false);
        app.run(s.script);
        json d = app.dump();
        for (const json& t : d["targets"]) EXPECT_FALSE(std::string(t["label"]).empty()) << s.name;
    }
}

// The player of song 7's screen in a dump.
json player7(const json& d) {
    return elements_of(d, "oPlayer_Tavlin7").at(0)["vars"];
}

TEST(Keyboard, TabMovesTheFocusInReadingOrderRoundTheEndsAndShiftTabBack) {
    AppSession s(harness::built_assets(), false);
    s.run(kScreens[4].script);
    json d = s.dump();
    EXPECT_EQ(d["focus"], 0);
    std::vector<long long> order;
    for (const json& t : d["targets"])
        if (pressable(t)) order.push_back(t["id"]);
    ASSERT_EQ(order.size(), 6u);
    for (size_t i = 0; i <= order.size(); ++i) {
        s.run("key tab\nframes 1\n");
        EXPECT_EQ(s.dump()["focus"], order[i % order.size()]) << i;
    }
    s.run("key shift-tab\nframes 1\n");
    EXPECT_EQ(s.dump()["focus"], order.back());  // Jeda
    // Lagu berikutnya; then a new screen: the focus is gone with its element.
    s.run("key shift-tab\nframes 1\nkey enter\nframes 3\n");
    d = s.dump();
    EXPECT_EQ(elements_of(d, "o_8").size(), 1u);  // Lagu berikutnya
    EXPECT_EQ(d["focus"], 0);
}

TEST(Keyboard, EnterPressesOnceAtTheCentreAndTheOverlayTakesItAsATap) {
    // On the song screen the next button is replaced by the next song's at
    // the same spot: one key press moves one song on.
    AppSession s(harness::built_assets(), false);
    s.run(kScreens[4].script + "key shift-tab\nkey shift-tab\nframes 1\nkey enter\nframes 4\n");
    EXPECT_EQ(elements_of(s.dump(), "o_8").size(), 1u);
    // The key's press is in one frame and its release in the next.
    AppSession t(harness::built_assets(), false);
    t.run(kTitle + "key tab\nkey tab\nkey tab\nframes 1\nkey enter\nframes 1\n");
    EXPECT_EQ(t.dump()["screen"], "rm_main");
    // The SDK's consent form, over the app, takes the press as it takes a tap.
    AppSession ad(harness::built_assets(), true);
    ad.run(kTitle + "key tab\nkey tab\nkey tab\nframes 1\n");
    ad.session().sdk().new_api().show_consent_form();
    ad.run("key enter\nframes 3\n");
    EXPECT_EQ(ad.dump()["screen"], "cover");
}

TEST(Keyboard, ArrowsSeekFiveSecondsAndSpaceWithNoFocusPlaysAndPauses) {
    AppSession s(harness::built_assets(), false);
    s.run(kScreens[4].script + "frames 600\n");  // 10 s in
    const double before = player7(s.dump())["position"];
    s.run("key right\nframes 2\n");
    EXPECT_NEAR(double(player7(s.dump())["position"]), before + 5, 0.2);
    s.run("key left\nkey left\nframes 4\n");
    EXPECT_NEAR(double(player7(s.dump())["position"]), before - 5, 0.2);
    s.run("key space\nframes 2\n");
    EXPECT_EQ(player7(s.dump())["play"], false);
    s.run("key space\nframes 2\n");
    EXPECT_EQ(player7(s.dump())["play"], true);
    // Enter on the focused seek bar does not seek; Space there plays and pauses.
    const double at = player7(s.dump())["position"];
    s.run("key tab\nkey enter\nframes 2\n");
    EXPECT_NEAR(double(player7(s.dump())["position"]), at + 2 * kFrameSeconds, 0.05);
    s.run("key space\nframes 2\n");
    EXPECT_EQ(player7(s.dump())["play"], false);
    s.run("key space\nframes 2\n");
    // Near the start a step back goes to the beginning.
    s.run("key left\nkey left\nkey left\nframes 6\n");
    EXPECT_LT(double(player7(s.dump())["position"]), 0.2);
}

TEST(Keyboard, ReachesTheInterstitialsCloseButtonWhileItCoversTheApp) {
    AppSession s(harness::built_assets(), true);
    s.run(kTitle);
    s.session().sdk().set_loaded(true);
    s.session().sdk().new_api().show_interstitial();
    s.run("key tab\nframes 1\n");
    const json d = s.dump();
    EXPECT_EQ(d["focus"], 3);  // "Tutup iklan", the only button shown
    s.run("key enter\nframes 2\n");
    EXPECT_FALSE(s.session().sdk().interstitial_shown());
    EXPECT_EQ(s.dump()["screen"], "cover");
}

TEST(Keyboard, APointerPressTakesTheFocusAway) {
    // Focus on the next button, a tap on the page, then Space plays and
    // pauses rather than pressing the button the focus was on.
    AppSession s(harness::built_assets(), false);
    s.run(kScreens[4].script + "key shift-tab\nkey shift-tab\nframes 1\ntap 240 420\nframes 1\n");
    EXPECT_EQ(s.dump()["focus"], 0);
    s.run("key space\nframes 2\n");
    const json d = s.dump();
    EXPECT_EQ(elements_of(d, "o_7").size(), 1u);
    EXPECT_EQ(player7(d)["play"], false);
}

TEST(Keyboard, KeysWithNothingToPressDoNothing) {
    AppSession s(harness::built_assets(), false);
    s.run(kTitle + "key left\nkey right\nkey space\nkey enter\nframes 4\n");
    json d = s.dump();
    EXPECT_EQ(d["screen"], "cover");
    EXPECT_EQ(d["focus"], 0);
    EXPECT_TRUE(d["links"].empty());
}

}  // namespace

// Tab until the target with this label has the focus; fails the test when
// no target on the screen carries it.
void focus_on(AppSession& s, const std::string& label) {
    for (int i = 0; i < 40; ++i) {
        const json d = s.dump();
        for (const json& t : d["targets"])
            if (t["label"] == label && t["id"] == d["focus"]) return;
        s.run("key tab\nframes 1\n");
    }
    ADD_FAILURE() << "no target \"" << label << "\" reached by Tab";
}

// The consent form asks for a press held a second, and then the grown-up
// check: a keyboard (and a screen reader's activation, which presses the
// same way) holds the choice as long, and reaches every key of the check.
TEST(Keyboard, AnswersTheConsentFormAndTheGrownUpCheckWithKeysAlone) {
    AppSession s(harness::built_assets(), true);
    s.run(kTitle);
    plat::SimSdk& sdk = s.session().sdk();
    sdk.new_api().show_consent_form();
    focus_on(s, "Tidak setuju");
    s.run("key enter\nframes 30\n");
    EXPECT_NEAR(sdk.hold_fraction(), 0.5, 0.05);  // the choice fills as under a finger
    EXPECT_FALSE(s.dump()["check"]["shown"]);
    s.run("frames 31\n");
    json d = s.dump();
    ASSERT_TRUE(d["check"]["shown"]);
    // The check reads its question with the number in words.
    const std::string words = d["check"]["words"];
    bool question_read = false;
    for (const json& t : d["targets"])
        question_read |= std::string(t["label"]).find(words) != std::string::npos;
    EXPECT_TRUE(question_read);
    for (char digit : std::to_string(int(d["check"]["number"]))) {
        focus_on(s, std::string(1, digit));
        s.run("key enter\nframes 2\n");
    }
    EXPECT_EQ(s.dump()["check"]["entered"], std::to_string(int(d["check"]["number"])));
    focus_on(s, "OK");
    s.run("key enter\nframes 2\n");
    EXPECT_FALSE(sdk.consent_form_shown());
    EXPECT_EQ(s.dump()["globals"]["ConsentType"], 3);  // declined
}

// The parent's corner: its icon on the title is found and held by a key for
// its two seconds, then the check; its page's choices are toggles that
// keys reach and press.
TEST(Keyboard, OpensTheParentsCornerAndChoosesASetting) {
    AppSession s(harness::built_assets(), false);
    s.run(kTitle);
    focus_on(s, "Pojok Orang Tua");
    s.run("key enter\nframes 60\n");
    EXPECT_FALSE(s.dump()["check"]["shown"]);  // a second is not enough
    // Passed, the check takes every press for a moment (a storm of taps
    // after it goes nowhere).
    s.run("frames 62\ncheck answer\nframes 30\n");
    ASSERT_TRUE(s.session().host().corner().open());
    focus_on(s, "Batas volume 60%");
    s.run("key enter\nframes 2\n");
    EXPECT_EQ(s.session().host().corner().settings().volume_percent, 60);
    bool chosen_said = false;
    const json d = s.dump();
    for (const json& t : d["targets"])
        if (t["label"] == "Batas volume 60%") chosen_said = t["on"] == true;
    EXPECT_TRUE(chosen_said);
    focus_on(s, "Tutup");
    s.run("key enter\nframes 2\n");
    EXPECT_FALSE(s.session().host().corner().open());
}
