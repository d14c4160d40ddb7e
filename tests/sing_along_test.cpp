// Sing-along: the timing file read and what it lights at a point of the
// song, and the song page lighting the word being sung, driven headless the
// way a user listens, jumps and pauses.
#include "common/sing_along.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "log_capture.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::json;
using rinjapel::Lit;
using rinjapel::SungWord;

const std::vector<std::string> kLyrics{"Bin-tang kecil", "di langit yang tinggi"};

TEST(SingAlong, ReadsTheTimingAndLeavesOutWordsTheLyricsDoNotShow) {
    std::vector<SungWord> words;
    std::string why;
    ASSERT_TRUE(
        rinjapel::parse_sung_words("# rinjapel words 1\n"
                                   "1.0 2.0 0 0\n"
                                   "2.0 2.5 0 1\n"
                                   "\n"
                                   "3.0 3.5 1 3\n"
                                   "3.5 4.0 1 4\n"   // the line has four words
                                   "4.0 4.5 2 0\n",  // and there are two lines
                                   kLyrics, words, why))
        << why;
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].start, 2.0);
    EXPECT_EQ(words[1].end, 2.5);
    EXPECT_EQ(words[2].line, 1);
    EXPECT_EQ(words[2].word, 3);
}

TEST(SingAlong, RefusesARowThatIsNotATimedWord) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"1.0 2.0 0\n", "bad line 1"},
        {"1.0 2.0 0 0 7\n", "bad line 1"},
        {"# words\n2.0 1.0 0 0\n", "bad line 2"},
        {"nan 2.0 0 0\n", "bad line 1"},
        {"-1 2.0 0 0\n", "bad line 1"},
        {"1.0 2.0 0 0\n1.5 2.5 0 1\n", "bad line 2 (before the word before it ends)"},
        {"\x89PNG\r\n", "bad line 1"},
    };
    for (const auto& c : cases) {
        std::vector<SungWord> words;
        std::string why;
        EXPECT_FALSE(rinjapel::parse_sung_words(c.text, kLyrics, words, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

TEST(SingAlong, LightsTheWordBeingSungAndKeepsItThroughABreath) {
    const std::vector<SungWord> words{
        {1.0, 2.0, 0, 0}, {2.0, 2.5, 0, 1},  // line 0, sung straight through
        {3.0, 3.5, 1, 0}, {3.9, 4.2, 1, 1},  // line 1, a breath between its words
        {8.0, 9.0, 1, 2},                    // after a long rest
    };
    const struct {
        double at;
        Lit lit;
    } cases[] = {
        {0.0, {}},     {0.99, {}},    {1.0, {0, 0}}, {1.99, {0, 0}},
        {2.0, {0, 1}}, {2.7, {}},      // the line ends: a rest before the next lights nothing
        {3.2, {1, 0}}, {3.7, {1, 0}},  // a breath of 0.4 s keeps the word
        {4.0, {1, 1}}, {5.0, {}},      // a rest of four seconds does not
        {8.5, {1, 2}}, {9.0, {}},     {100, {}},
    };
    for (const auto& c : cases) {
        const Lit lit = rinjapel::lit_at(words, c.at);
        EXPECT_EQ(lit.line, c.lit.line) << "at " << c.at;
        EXPECT_EQ(lit.word, c.lit.word) << "at " << c.at;
    }
    EXPECT_FALSE(rinjapel::lit_at({}, 1.5).any());
}

// The page's lit line and word and the song's position, from the dump.
struct PageNow {
    int line, word;
    double position;
};

PageNow page_now(const AppSession& s, int n) {
    const json d = s.dump();
    const json page = elements_of(d, "o_" + std::to_string(n)).at(0);
    double position = -1;
    for (const json& v : d["voices"])
        if (v["sound"] == "sound_" + std::to_string(n)) position = v["position"];
    return {page["vars"]["lit_line"], page["vars"]["lit_word"], position};
}

// Song 1 at 108 beats a minute (a beat is 0.556 s), after two bars of
// chords: "Sebelum" from 4.44 s to 6.11 s, "kita" to 7.22 s, then "makan";
// line 1 "Ucapkanlah" from 8.89 s, "Bismillah" 11.11 s to 13.33 s; the B
// part, 40.0 s to 75.6 s, plays without words.
TEST(SingAlongPage, LightsTheScoresWordAsTheSongPlaysAndNothingInTheIntro) {
    AppSession s;
    s.run("frames 1\ntap 240 200\nframes 1\ntap 30 54\nframes 120\n");
    PageNow now = page_now(s, 1);
    ASSERT_GT(now.position, 1.5);
    ASSERT_LT(now.position, 2.5);
    EXPECT_EQ(now.line, -1) << "the intro";
    const struct {
        int frames;
        double from, to;
        int line, word;
    } steps[] = {
        {180, 4.6, 5.9, 0, 0},    // Sebelum
        {90, 6.2, 7.1, 0, 1},     // kita
        {60, 7.3, 8.8, 0, 2},     // makan
        {240, 11.2, 13.2, 1, 1},  // Bismillah
    };
    for (const auto& step : steps) {
        s.run("frames " + std::to_string(step.frames) + "\n");
        now = page_now(s, 1);
        ASSERT_GT(now.position, step.from);
        ASSERT_LT(now.position, step.to);
        EXPECT_EQ(now.line, step.line) << "at " << now.position;
        EXPECT_EQ(now.word, step.word) << "at " << now.position;
    }
}

TEST(SingAlongPage, FollowsAJumpAtOnceAndHoldsStillWhilePaused) {
    AppSession s;
    s.run("frames 1\ntap 240 200\nframes 1\ntap 30 54\nframes 30\n");
    // The bar runs from x 149 over 180 pixels; song 1 lasts 94.15 s.
    s.run("tap 172 533\nframes 1\n");  // 12.0 s: "Bismillah"
    PageNow now = page_now(s, 1);
    ASSERT_NEAR(now.position, 12.0, 0.2);
    EXPECT_EQ(now.line, 1);
    EXPECT_EQ(now.word, 1);
    s.run("tap 260 533\nframes 1\n");  // 58 s: the B part, no words
    now = page_now(s, 1);
    ASSERT_NEAR(now.position, 58.0, 0.2);
    EXPECT_EQ(now.line, -1);
    s.run("tap 151 533\nframes 1\n");              // 1 s: the intro, then pause there
    s.run("frames 240\ntap 435 568\nframes 1\n");  // "Sebelum", paused
    now = page_now(s, 1);
    ASSERT_GT(now.position, 4.5);
    ASSERT_LT(now.position, 5.6);
    EXPECT_EQ(now.line, 0);
    EXPECT_EQ(now.word, 0);
    s.run("frames 120\n");
    const PageNow later = page_now(s, 1);
    EXPECT_EQ(later.position, now.position);
    EXPECT_EQ(later.word, 0) << "paused, the word stays";
}

TEST(SingAlongPage, ABadTimingFileIsNamedOnceAndTheLyricsShowUnlit) {
    harness::FixtureAssets fixture;
    fixture.set_file_bytes("songs/sound_1.words", "4.4 six 0 0\n");
    testlog::start();
    AppSession s(fixture.dir());
    s.run("frames 1\ntap 240 200\nframes 1\ntap 30 54\nframes 330\n");
    const std::string err = testlog::finish();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("sound_1.words has a bad line 1"), std::string::npos) << err;
    const PageNow now = page_now(s, 1);
    EXPECT_GT(now.position, 5.0);
    EXPECT_EQ(now.line, -1);
}

}  // namespace
