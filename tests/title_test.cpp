// The title screen, the games menu and the menu, driven headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "harness.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::has_element;
using harness::json;

const std::string kTapStart = harness::tap_on("start") + "frames 1\n";  // o_main
const std::string kTapGames =
    harness::tap_on("title_games") + "frames 1\n";  // ogame on the title screen
const std::string kTapBackPoint =
    harness::tap_on("list_button") + "frames 1\n";  // object109 / exitgame

int count(const json& d, const std::string& kind) {
    return int(elements_of(d, kind).size());
}

void play_something(AppSession& s) {
    auto& m = s.session().mixer();
    m.start(m.find_sound("sound_5"), 0, true);
}

TEST(TitleScreen, HoldsItsButtonsWithoutOverlapAboveTheBannerStrip) {
    AppSession s;
    s.run("frames 1\n");
    json d = s.dump();
    EXPECT_EQ(d["screen"], "cover");
    std::vector<json> buttons;
    for (const json& e : d["elements"]) {
        std::string k = e["kind"];
        if (k == "o_main" || k == "ogame" || k == "exit_game" || k == "o_share" ||
            k.rfind("o_promo", 0) == 0)
            buttons.push_back(e);
    }
    ASSERT_EQ(buttons.size(), 12u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const json& a = buttons[i]["bbox"];
        EXPECT_LE(double(a[3]), 640 - 60) << buttons[i]["kind"];
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const json& b = buttons[j]["bbox"];
            bool overlap = a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
            EXPECT_FALSE(overlap) << buttons[i]["kind"] << " and " << buttons[j]["kind"];
        }
    }
}

TEST(Menus, OnePressOnTheGamesBackButtonBuildsTheMenuAndStopsThere) {
    AppSession s;
    s.run(std::string("frames 1\n") + kTapGames);
    json games = s.dump();
    EXPECT_TRUE(has_element(games, "o_backgr1", 0, 0));
    EXPECT_TRUE(has_element(games, "olevel1", 17, 130));
    EXPECT_TRUE(has_element(games, "olevel2", 17, 258));
    EXPECT_TRUE(has_element(games, "olevel3", 17, 387));
    EXPECT_TRUE(has_element(games, "object112", 17, 410));
    EXPECT_TRUE(has_element(games, "object109", 210, 540));
    for (const char* gone : {"o_main", "o_share", "ogame", "o_backgr3", "bintang"})
        EXPECT_EQ(count(games, gone), 0) << gone;
    EXPECT_EQ(count(games, "exit_game"), 1);
    EXPECT_EQ(count(games, "o_promo1"), 1);

    s.run(kTapBackPoint);
    json menu = s.dump();
    EXPECT_EQ(menu["screen"], "cover");
    EXPECT_TRUE(has_element(menu, "o_backgr2", 0, 0));
    EXPECT_TRUE(has_element(menu, "olagu", 131, 25));
    EXPECT_TRUE(has_element(menu, "ogame", 131, 285));
    EXPECT_TRUE(has_element(menu, "exitgame", 210, 540));
    EXPECT_EQ(count(menu, "object109"), 0);
    EXPECT_EQ(count(menu, "o_backgr1"), 0);

    s.run(kTapBackPoint);  // now exitgame at the same point: back to the title screen
    json cover = s.dump();
    EXPECT_EQ(cover["screen"], "cover");
    EXPECT_EQ(count(cover, "o_main"), 1);
    EXPECT_EQ(count(cover, "exitgame"), 0);
}

// How far apart two press areas are: the widest gap along either axis
// (negative where they overlap).
double gap(const json& a, const json& b) {
    return std::max({double(b[0]) - double(a[2]), double(a[0]) - double(b[2]),
                     double(b[1]) - double(a[3]), double(a[1]) - double(b[3])});
}

// The promo buttons stay through the menus: a slightly-off tap meant for a
// button of the title screen or a menu must not open a store page, so every
// promo button stands 24 pixels from every such button and 8 from the other
// promo buttons, and on no card.
TEST(Menus, PromoButtonsStandClearOfEveryMenusButtonsAndCards) {
    AppSession s;
    s.run("frames 1\n");
    json title = s.dump();
    s.run(kTapGames);
    json games = s.dump();
    s.run(kTapBackPoint);
    json menu = s.dump();
    const std::set<std::string> buttons = {"o_main", "ogame",    "exit_game", "o_share",
                                           "olagu",  "exitgame", "object109"};
    for (const json* d : {&title, &games, &menu}) {
        std::vector<json> promos, others;
        for (const json& e : (*d)["elements"]) {
            if (!e.contains("bbox")) continue;
            std::string k = e["kind"];
            if (k.rfind("o_promo", 0) == 0)
                promos.push_back(e);
            else if (k.rfind("o_backgr", 0) != 0)
                others.push_back(e);
        }
        ASSERT_EQ(promos.size(), 8u);
        for (const json& p : promos) {
            for (const json& o : others) {
                double want = buttons.count(o["kind"]) ? 24 : 0;
                EXPECT_GE(gap(p["bbox"], o["bbox"]), want) << p["kind"] << " and " << o["kind"];
            }
            for (const json& q : promos) {
                if (&q == &p) continue;
                EXPECT_GE(gap(p["bbox"], q["bbox"]), 8) << p["kind"] << q["kind"];
            }
        }
    }
}

// The menu's background hides the games menu's cards and mascot, which the
// clearing leaves standing, and stays behind the menu's own buttons; every
// other background stands behind everything.
TEST(Menus, TheMenusBackgroundHidesTheCardsLeftStanding) {
    AppSession s;
    s.run(std::string("frames 1\n") + kTapGames);
    json games = s.dump();
    s.run(kTapBackPoint);
    json menu = s.dump();
    ASSERT_EQ(count(menu, "o_backgr2"), 1);
    int background = elements_of(menu, "o_backgr2")[0]["depth"];
    for (const char* hidden : {"olevel1", "olevel2", "olevel3", "object112"}) {
        ASSERT_EQ(count(menu, hidden), 1) << hidden;
        EXPECT_GT(int(elements_of(menu, hidden)[0]["depth"]), background) << hidden;
    }
    for (const char* shown : {"olagu", "ogame", "exitgame", "exit_game", "o_promo1", "o_promo8"})
        EXPECT_LT(int(elements_of(menu, shown)[0]["depth"]), background) << shown;
    // The title screen's and the games menu's backgrounds are behind all.
    AppSession t;
    t.run("frames 1\n");
    json title = t.dump();
    for (auto [d, kind] : {std::pair{&title, "o_backgr3"}, {&games, "o_backgr1"}}) {
        int depth = elements_of(*d, kind)[0]["depth"];
        for (const json& e : (*d)["elements"]) {
            if (e["kind"] == kind) continue;
            EXPECT_GT(depth, int(e["depth"])) << kind << " " << e["kind"];
        }
    }
}

TEST(Menus, LevelEntriesPileUpUntilTheScreenChanges) {
    AppSession s;
    s.run(std::string("frames 1\n") + kTapGames + kTapBackPoint + "tap 240 375\nframes 1\n");
    json d = s.dump();
    for (const char* k : {"olevel1", "olevel2", "olevel3", "object112"})
        EXPECT_EQ(count(d, k), 2) << k;
    EXPECT_EQ(count(d, "o_backgr1"), 1);
    s.run(kTapBackPoint);              // object109: the menu
    s.run("tap 240 115\nframes 1\n");  // olagu: to the songs
    d = s.dump();
    EXPECT_EQ(d["screen"], "rm_main");
    for (const char* k : {"olevel1", "olevel2", "olevel3", "object112"})
        EXPECT_EQ(count(d, k), 0) << k;
}

TEST(Menus, BuildingAMenuStopsWhateverPlays) {
    AppSession s;
    s.run("frames 1\n");
    play_something(s);
    s.run(kTapGames);
    EXPECT_EQ(s.dump()["voices"].size(), 0u);
    play_something(s);
    s.run(kTapBackPoint);
    EXPECT_EQ(s.dump()["voices"].size(), 0u);
}

TEST(Menus, ScreenButtonsStopNoSoundThemselves) {
    AppSession s;
    s.run(std::string("frames 1\n") + kTapGames + kTapBackPoint);
    play_something(s);
    s.run(kTapBackPoint);  // exitgame: to the title screen, still playing
    json d = s.dump();
    EXPECT_EQ(d["screen"], "cover");
    EXPECT_EQ(d["voices"].size(), 1u);
    // o_main and olagu go to the songs; the list's first entry silences what plays.
    s.run(kTapStart);
    EXPECT_EQ(s.dump()["screen"], "rm_main");
}

TEST(TitleScreen, TheExitButtonEndsTheAppAtOnce) {
    AppSession s;
    s.run("frames 1\n");
    play_something(s);
    s.run(harness::tap_on("title_exit") + "frames 5\n");
    json d = s.dump();
    EXPECT_EQ(d["ended"], true);
    EXPECT_EQ(d["voices"].size(), 1u);  // nothing was stopped first
}

TEST(TitleScreen, PowerSavingStaysOffOnceTheStartButtonHasBeenUpdated) {
    AppSession s;
    json start = s.dump();
    EXPECT_EQ(start["power_saving"], true);
    s.run("frames 1\n");
    EXPECT_EQ(s.dump()["power_saving"], false);
    s.run(std::string(kTapGames) + kTapBackPoint + kTapBackPoint + kTapStart + "frames 3\n");
    EXPECT_EQ(s.dump()["power_saving"], false);
}

}  // namespace
