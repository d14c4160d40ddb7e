// The song lists, the song screens and the moves between them, driven
// headless through taps the way a user makes them.
#include "screens/song_screen.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "common/clearing.h"
#include "common/song_count.h"
#include "common/sounds.h"
#include "harness.h"
#include "platform/host.h"
#include "platform/sndfile/sndfile_decoder.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::has_element;
using harness::json;

// Where a tap lands inside the list entry of song n as the screen shows it:
// the middle of its press area in the dump.
struct At {
    double x, y;
};
At entry_on_screen(AppSession& s, int n) {
    for (const json& e : elements_of(s.dump(), "j" + std::to_string(n))) {
        const json& b = e["bbox"];
        return {(b[0].get<double>() + b[2].get<double>()) / 2,
                (b[1].get<double>() + b[3].get<double>()) / 2};
    }
    ADD_FAILURE() << "no entry for song " << n << " on the screen";
    return {0, 0};
}

std::string tap(At a) {
    return "tap " + std::to_string(a.x) + " " + std::to_string(a.y) + "\n";
}

// From the title screen to the full list.
void to_list(AppSession& s) {
    s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n");
}

int count_kind(const json& d, const std::string& kind) {
    return int(elements_of(d, kind).size());
}

// The song whose page stands, or 0.
int song_shown(const json& d) {
    int song = 0;
    for (const json& e : d["elements"]) {
        std::string k = e["kind"];
        if (k.rfind("o_", 0) == 0 && k.size() <= 4 && isdigit(k[2])) song = std::stoi(k.substr(2));
    }
    return song;
}

TEST(SongScreens, TheSongsScreenStartsWithTheFullList) {
    AppSession s;
    to_list(s);
    json d = s.dump();
    EXPECT_EQ(d["screen"], "rm_main");
    ASSERT_TRUE(has_element(d, "object34", 437, 1));
    // The entries stand at the full list's positions, made in reading order:
    // down the left column, then down the right.
    std::vector<int> order;
    for (const json& e : d["elements"]) {
        std::string k = e["kind"];
        if (k[0] == 'j') order.push_back(std::stoi(k.substr(1)));
    }
    const std::vector<int> reading = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 22, 21,
                                      26, 27, 29, 28, 31, 32, 11, 12, 13, 14, 15, 33,
                                      16, 17, 18, 19, 23, 24, 25, 20, 30, 34};
    EXPECT_EQ(order, reading);
    EXPECT_TRUE(has_element(d, "j1", 10, 44));
    EXPECT_TRUE(has_element(d, "j32", 247, 44));
    EXPECT_TRUE(has_element(d, "j22", 10, 366));
    EXPECT_TRUE(has_element(d, "j34", 247, 559));
    EXPECT_TRUE(has_element(d, "j31", 10, 559));
    // An entry's press area is its cell.
    json j7 = elements_of(d, "j7").at(0);
    EXPECT_EQ(j7["bbox"], json::parse("[10, 238, 235, 266]"));
}

TEST(SongScreens, EveryEntryOpensItsSongScreenWithOneVoiceOfItsSong) {
    AppSession s;
    to_list(s);
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        s.run(tap(entry_on_screen(s, n)) + "frames 2\n");
        json d = s.dump();
        std::string N = std::to_string(n);
        bool b = n == 1;
        EXPECT_TRUE(has_element(d, "object7", 217, 545));
        EXPECT_TRUE(has_element(d, "obintang", 40, 0));
        EXPECT_TRUE(has_element(d, "obunga", 40, 330));
        EXPECT_TRUE(has_element(d, "rame", 17, 497));
        EXPECT_TRUE(has_element(d, "kacamata", 395, 491));
        EXPECT_TRUE(has_element(d, "oPlayer_Tavlin" + N, 369, 533));
        EXPECT_TRUE(has_element(d, "o_back" + N, b ? 120 : 105, b ? 545 : 540));
        EXPECT_TRUE(has_element(d, "o_next" + N, 310, b ? 545 : 540));
        EXPECT_TRUE(has_element(d, "o_" + N, 0, 0));
        EXPECT_EQ(elements_of(d, "oPlayer_Tavlin" + N).at(0)["depth"], -10000);
        EXPECT_EQ(elements_of(d, "o_" + N).at(0)["vars"]["sound1check"], true);
        EXPECT_EQ(count_kind(d, "j" + N), 0);
        ASSERT_EQ(d["voices"].size(), 1u);
        EXPECT_EQ(d["voices"][0]["sound"], "sound_" + N);
        s.run(harness::tap_on("list_button") + "frames 1\n");  // back to the full list
    }
}

TEST(SongScreens, ASongSoundsInTheVeryFrameOfTheTap) {
    for (int n : {1, 7, rinjapel::kSongCount}) {
        AppSession s;
        to_list(s);
        At at = entry_on_screen(s, n);
        s.run("down " + std::to_string(at.x) + " " + std::to_string(at.y) + "\nframes 1\n");
        EXPECT_GT(s.last_frame_peak(), 0.001) << "song " << n;
    }
}

TEST(SongScreens, PreviousAndNextFollowTheFullListsReadingOrder) {
    struct Case {
        int from;
        const char* button;  // "next" or "back"
        int to;
        bool layout_b;
    };
    const Case cases[] = {
        {20, "next", 30, false}, {30, "next", 34, false}, {31, "next", 32, false},
        {34, "next", 1, true},   {2, "back", 1, true},    {10, "next", 22, false},
        {22, "back", 10, false}, {11, "back", 32, false}, {5, "next", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.button);
        AppSession s;
        to_list(s);
        s.run(tap(entry_on_screen(s, c.from)) + "frames 1\n");
        bool from_b = c.from == 1;
        double y = from_b ? 545 : 540;
        double x = std::string(c.button) == "next" ? 310 : (from_b ? 120 : 105);
        s.run(tap({x + 20, y + 20}) + "frames 1\n");
        json d = s.dump();
        EXPECT_EQ(song_shown(d), c.to);
        std::string T = std::to_string(c.to);
        EXPECT_TRUE(has_element(d, "o_back" + T, c.layout_b ? 120 : 105, c.layout_b ? 545 : 540));
        EXPECT_TRUE(has_element(d, "o_next" + T, 310, c.layout_b ? 545 : 540));
        // One tap opens exactly one screen: one page, one player.
        int pages = 0;
        for (const json& e : d["elements"]) {
            std::string k = e["kind"];
            pages += k.rfind("oPlayer_Tavlin", 0) == 0;
        }
        EXPECT_EQ(pages, 1);
    }
}

TEST(SongScreens, PreviousOfSongOneShowsTheShortList) {
    AppSession s;
    to_list(s);
    s.run(tap(entry_on_screen(s, 1)) + "frames 1\n" + harness::tap_on("previous") + "frames 1\n");
    json d = s.dump();
    EXPECT_TRUE(has_element(d, "object34", 442, 1));
    int entries = 0;
    for (const json& e : d["elements"]) entries += std::string(e["kind"])[0] == 'j';
    EXPECT_EQ(entries, 30);
    for (int n : {31, 32, 33, 34}) EXPECT_EQ(count_kind(d, "j" + std::to_string(n)), 0);
    EXPECT_TRUE(has_element(d, "j23", 247, 374));
    EXPECT_TRUE(has_element(d, "j28", 247, 556));
    EXPECT_EQ(d["voices"].size(), 0u);
    EXPECT_EQ(count_kind(d, "rame"), 0);
}

// Every button and entry of both lists and of a song screen lies wholly on
// the screen.
TEST(SongScreens, TheListsAndASongScreenStandWithinTheScreen) {
    AppSession s;
    to_list(s);
    json full = s.dump();
    s.run(tap(entry_on_screen(s, 1)) + "frames 1\n");
    json song = s.dump();
    s.run(harness::tap_on("previous") + "frames 1\n");
    json short_list = s.dump();
    for (const json* d : {&full, &song, &short_list})
        for (const json& e : (*d)["elements"]) {
            if (!e.contains("bbox")) continue;
            const json& b = e["bbox"];
            EXPECT_TRUE(b[0] >= 0 && b[1] >= 0 && b[2] <= 480 && b[3] <= 640)
                << e["kind"] << " " << b;
        }
}

TEST(SongScreens, TheListButtonShowsTheFullListSilentWithoutDecorations) {
    AppSession s;
    to_list(s);
    s.run(tap(entry_on_screen(s, 7)) + "frames 30\n" + harness::tap_on("list_button") +
          "frames 1\n");
    json d = s.dump();
    EXPECT_TRUE(has_element(d, "object34", 437, 1));
    EXPECT_EQ(d["voices"].size(), 0u);
    for (const char* k :
         {"rame", "kacamata", "obintang", "obunga", "object7", "o_7", "oPlayer_Tavlin7"})
        EXPECT_EQ(count_kind(d, k), 0) << k;
}

TEST(SongScreens, HomeStopsEverySoundAndGoesToTheTitleScreen) {
    AppSession s;
    to_list(s);
    s.run(tap(entry_on_screen(s, 7)) + "frames 5\n" + harness::tap_on("list_button") +
          "frames 1\n");
    // A song playing on the list: started through the mixer behind the app's back.
    s.session().mixer().start(s.session().mixer().find_sound("sound_3"), 0, true);
    s.run(harness::tap_on("list_home") + "frames 1\n");
    json d = s.dump();
    EXPECT_EQ(d["screen"], "cover");
    EXPECT_EQ(d["voices"].size(), 0u);
}

TEST(SongScreens, TheBackKeyCountsOnlyWhileSongTwoIsBuilt) {
    {
        AppSession s;
        to_list(s);
        s.run("back\n" + tap(entry_on_screen(s, 2)) + "frames 1\n");
        json d = s.dump();
        // To the title screen, which stays: one back key acts on one screen.
        EXPECT_EQ(d["screen"], "cover");
        EXPECT_EQ(d["ended"], false);
        EXPECT_EQ(elements_of(d, "o_promo2").size(), 1u);
    }
    for (int n : {3, 1}) {
        AppSession s;
        to_list(s);
        s.run("back\n" + tap(entry_on_screen(s, n)) + "frames 1\nback\nframes 2\n");
        json d = s.dump();
        EXPECT_EQ(d["screen"], "rm_main") << n;
        EXPECT_EQ(song_shown(d), n);
    }
    {
        AppSession s;
        to_list(s);
        s.run(tap(entry_on_screen(s, 2)) + "frames 1\nback\nframes 2\n");
        EXPECT_EQ(song_shown(s.dump()), 2);
    }
}

// The clearing scripts, run on what the screens built.
TEST(ClearingScripts, HapusObjekLeavesOnlyTheTwoDecorationsOfASongScreen) {
    AppSession s;
    to_list(s);
    s.run(tap(entry_on_screen(s, 7)) + "frames 2\n");
    json before = s.dump();
    rinjapel::hapus_objek(s.runtime(), s.app().clearing);
    json d = s.dump();
    std::set<std::string> left;
    for (const json& e : d["elements"]) left.insert(e["kind"]);
    std::set<std::string> before_kinds;
    for (const json& e : before["elements"]) before_kinds.insert(e["kind"]);
    // The ad elements stay; of the song screen only rame and kacamata.
    for (const std::string& k : before_kinds)
        if (k.rfind("o_ad", 0) != 0) {
            EXPECT_EQ(left.count(k), k == "rame" || k == "kacamata") << k;
        }
    EXPECT_EQ(d["voices"].size(), 0u);  // the player's destroy handler stopped its song
}

TEST(ClearingScripts, BungaStopsEverySoundEvenWithoutDecorations) {
    AppSession s;
    to_list(s);
    auto& m = s.session().mixer();
    m.start(m.find_sound("sound_4"), 0, true);
    m.start(m.find_sound("sound_9"), 10, false);
    json before = s.dump();
    rinjapel::bunga(s.runtime(), s.app().clearing);
    json d = s.dump();
    EXPECT_EQ(d["voices"].size(), 0u);
    EXPECT_EQ(d["elements"].size(), before["elements"].size());
}

TEST(ClearingScripts, HapusObjekWithoutItsKindsChangesNothingAndStopsNoSound) {
    AppSession s;
    s.run("frames 1\n");
    rinjapel::hapus_objek(s.runtime(),
                          s.app().clearing);  // on the title screen: takes o_main, o_share, ogame
    rinjapel::backgr(s.runtime(), s.app().clearing);
    json bare = s.dump();
    auto& m = s.session().mixer();
    m.start(m.find_sound("sound_4"), 0, true);
    rinjapel::hapus_objek(s.runtime(), s.app().clearing);
    json d = s.dump();
    EXPECT_EQ(d["elements"], bare["elements"]);
    EXPECT_EQ(d["voices"].size(), 1u);
}

}  // namespace

namespace {

// A host whose song files come later, as a web page fetches them, their
// lengths announced: a song's screen shows at once, its voice waits at 0
// until the file is there, and the song then starts from its beginning.
TEST(SongScreens, ASongWhoseFileComesLaterStartsOnceItIsThere) {
    plat::HostSetup setup;
    setup.decoder = plat::make_sndfile_decoder;
    setup.sounds_arrive_later = [](const std::string& path) {
        auto d = plat::make_sndfile_decoder();
        return d->open(path) ? d->info() : plat::SoundInfo{};
    };
    plat::Host host(rinjapel::make_app(true), harness::built_assets(), setup);
    host.start();
    plat::StepInput input;
    input.frame.display_width = plat::kScreenWidth;
    input.frame.display_height = plat::kScreenHeight;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            host.step(input, nullptr);
            input.frame.went_down = input.frame.went_up = false;
        }
    };
    auto tap = [&](At at) {
        input.frame.pointer_x = at.x;
        input.frame.pointer_y = at.y;
        input.frame.went_down = true;
        frames(1);
        input.frame.went_up = true;
        frames(1);
    };
    frames(1);
    tap({harness::screen_point("start").x, harness::screen_point("start").y});
    frames(1);
    EXPECT_TRUE(host.mixer().take_wanted().empty());  // no song wanted on the way in
    tap({harness::screen_point("song_7").x, harness::screen_point("song_7").y});
    frames(30);
    std::vector<plat::Mixer::Wanted> wanted = host.mixer().take_wanted();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0].path, harness::built_assets() + "/songs/sound_7.ogg");
    std::vector<plat::VoiceInfo> voices = host.mixer().voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].sound_name, "sound_7");
    EXPECT_DOUBLE_EQ(voices[0].position, 0);
    EXPECT_GT(voices[0].length, 60);

    ASSERT_TRUE(host.mixer().sound_arrived(wanted[0].sound));
    frames(60);
    voices = host.mixer().voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FALSE(voices[0].paused);
    EXPECT_NEAR(voices[0].position, 1.0, 0.02);  // from its first sample, a second ago
}

}  // namespace
