// Sharing and the store links, driven headless.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"
#include "outreach/store_links.h"
#include "platform/grown_up_check.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::json;

// A tap in the middle of promo button i's press area on the title screen.
std::string press_promo(const json& d, int i) {
    json b = elements_of(d, "o_promo" + std::to_string(i)).at(0)["bbox"];
    return "tap " + std::to_string((double(b[0]) + double(b[2])) / 2) + " " +
           std::to_string((double(b[1]) + double(b[3])) / 2) + "\nframes 1\n";
}

// The same tap, the grown-up check answered, and the check's guard waited out.
std::string tap_promo(const json& d, int i) {
    return press_promo(d, i) + "check answer\nframes 30\n";
}

TEST(Share, HandsTheShareTextEachTime) {
    AppSession s;
    s.run("frames 1\n" + harness::tap_on("share") + "frames 1\ncheck answer\nframes 30\n" +
          harness::tap_on("share") + "frames 1\ncheck answer\nframes 1\n");
    json d = s.dump();
    const std::string want =
        "Aplikasi Rinjapel at https://play.google.com/store/apps/details?id=com.telusra.rinjapel";
    ASSERT_EQ(d["shares"].size(), 2u);
    EXPECT_EQ(d["shares"][0], want);
    EXPECT_EQ(d["shares"][1], want);
    EXPECT_EQ(std::string(d["shares"][0]).substr(want.size() - 20), "com.telusra.rinjapel");
}

TEST(Promo, EachOpensItsStoreLinkAndChangesNothingElse) {
    const char* packages[] = {"com.morvani.torvimak",  "com.morvani.pernuvi",
                              "com.morvani.gilmotra",  "com.morvani.fesrumi",
                              "com.morvani.qunitaro",  "com.morvani.zembrica",
                              "com.morvani.vostaplin", "com.morvani.yarmonek"};
    AppSession s;
    s.run("frames 1\n");
    auto& m = s.session().mixer();
    // One voice has to be sounding first, or the voice checks in the loop could not show that a
    // tap leaves it running.
    m.start(m.find_sound("sound_2"), 0, true);
    for (int i = 1; i <= 8; ++i) {
        json before = s.dump();
        s.run(tap_promo(before, i));
        json after = s.dump();
        // Links pile up over the one session: after tap i there are exactly i, the newest at i -
        // 1. A double opening fails here, before the indexing.
        ASSERT_EQ(after["links"].size(), size_t(i));
        EXPECT_EQ(after["links"][i - 1],
                  std::string("https://play.google.com/store/apps/details?id=") + packages[i - 1]);
        EXPECT_EQ(after["elements"], before["elements"]);
        ASSERT_EQ(after["voices"].size(), 1u);
        EXPECT_EQ(after["voices"][0]["paused"], false);
    }
}

TEST(Promo, StillWorksAfterAGamesMenuBuildWhileTheShareButtonIsGone) {
    AppSession s;
    s.run("frames 1\n");
    json cover = s.dump();
    s.run(harness::tap_on("title_games") + "frames 1\n" + tap_promo(cover, 5));
    json d = s.dump();
    EXPECT_TRUE(elements_of(d, "o_share").empty());
    ASSERT_EQ(d["links"].size(), 1u);
    EXPECT_EQ(d["links"][0], "https://play.google.com/store/apps/details?id=com.morvani.qunitaro");
}

TEST(Promo, TheBackKeyEndsTheAppOnlyInTheFrameTheTitleScreenStarts) {
    {
        AppSession s;
        s.run("back\nframes 1\n");
        EXPECT_EQ(s.dump()["ended"], true);
    }
    {
        AppSession s;
        s.run("frames 1\nback\nframes 3\n");
        EXPECT_EQ(s.dump()["ended"], false);
    }
    // Home from the list starts the title screen again: a back key in the
    // frame of the press on home acts on the list only; one in the title
    // screen's first frame ends the app.
    struct Case {
        const char* script;
        bool ends;
    };
    for (Case c : {Case{"back\ndown 450 10\nframes 1\nup\nframes 3\n", false},
                   Case{"down 450 10\nframes 1\nup\nback\nframes 1\n", true},
                   Case{"down 450 10\nframes 2\nup\nback\nframes 1\n", false}}) {
        AppSession s;
        s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n" + c.script);
        json d = s.dump();
        EXPECT_EQ(d["screen"], "cover") << c.script;
        EXPECT_EQ(d["ended"], c.ends) << c.script;
    }
}

// The start-up check gives the reasons of the configure-time check, from one
// table of cases (tests/store_hosts.tsv).
TEST(StoreHost, OnlyAPlainHostNameIsTaken) {
    std::ifstream table(STORE_HOSTS_TABLE);
    ASSERT_TRUE(table) << STORE_HOSTS_TABLE;
    int cases = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        // Stops at a line without a tab: npos + 1 wraps to 0, and the whole line would pass for
        // the reason.
        ASSERT_NE(tab, std::string::npos) << line;
        std::string host = line.substr(0, tab), reason = line.substr(tab + 1);
        if (host == "(empty)") host.clear();
        auto error = rinjapel::store_host_error(host);
        // An empty reason marks a host that must be accepted, since no error also reads as "".
        EXPECT_EQ(error.value_or(""), reason) << host;
        ++cases;
    }
    // Keeps an empty or cut-off table from passing with hardly a case checked.
    EXPECT_GE(cases, 10);
    EXPECT_FALSE(rinjapel::store_host_error(rinjapel::kStoreHost));
}

}  // namespace

// The grown-up check stands before the share button and every store link:
// closed (X or the back key) nothing leaves and the app hears nothing; typed
// right on its keypad the one text or link goes; turned off, it goes at once.
TEST(GrownUpCheck, StandsBeforeTheShareButtonAndEveryStoreLink) {
    AppSession s;
    s.run("frames 1\n");
    const json cover = s.dump();
    std::vector<std::string> taps = {"tap 440 40\nframes 1\n"};
    for (int i = 1; i <= 8; ++i) taps.push_back(press_promo(cover, i));
    auto key = [](int k) {
        plat::Rect r = plat::GrownUpCheck::key_rect(k);
        return "tap " + std::to_string((r.left + r.right) / 2) + " " +
               std::to_string((r.top + r.bottom) / 2) + "\n";
    };
    size_t went = 0;
    for (const std::string& tap : taps) {
        for (const char* dismiss : {"tap 410 80\n", "back\nframes 1\n"}) {
            s.run(tap);
            json d = s.dump();
            ASSERT_EQ(d["check"]["shown"], true) << tap;
            s.run(std::string(dismiss) + "frames 30\n");
            json after = s.dump();
            EXPECT_EQ(after["check"]["shown"], false);
            EXPECT_EQ(after["links"].size() + after["shares"].size(), went) << tap << dismiss;
            EXPECT_EQ(after["elements"], cover["elements"]);
            EXPECT_EQ(after["screen"], "cover");  // the back key went no further
        }
        s.run(tap);
        const int number = s.dump()["check"]["number"];
        s.run(key(number / 10) + key(number % 10) + key(plat::GrownUpCheck::Ok) + "frames 30\n");
        json d = s.dump();
        ++went;
        EXPECT_EQ(d["links"].size() + d["shares"].size(), went) << tap;
        EXPECT_EQ(d["elements"], cover["elements"]);
    }
    EXPECT_EQ(s.dump()["shares"].size(), 1u);
    s.run("check off\n" + taps[0] + taps[3]);
    json d = s.dump();
    EXPECT_EQ(d["check"]["shown"], false);
    EXPECT_EQ(d["shares"].size(), 2u);
    EXPECT_EQ(d["links"].size(), 9u);
}
