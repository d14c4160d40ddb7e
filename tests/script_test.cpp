// The headless driver's script language: what it takes and what it refuses.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "platform/number.h"

namespace {

TEST(Script, ParsesEveryCommand) {
    std::string error;
    auto s = plat::parse_script(
        "# a comment\n\nframes 3\ndown 1 2\nmove 3.5 4\nup\ntap 5 6\nback\n"
        "display-height 700\nsdk new consent_information_updated a=b\nsdk old interstitial_load "
        "loaded=1\nsdk old-status ready\nsdk loaded true\nsdk consent 2 1\ndump\n"
        "screenshot /tmp/x.png\nquit\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->size(), 15u);
    EXPECT_EQ((*s)[0].count, 3);
    EXPECT_EQ((*s)[0].line, 3);
    EXPECT_EQ((*s)[2].x, 3.5);
    EXPECT_EQ((*s)[6].a, 700);
    EXPECT_EQ((*s)[7].text, "consent_information_updated");
    ASSERT_EQ((*s)[7].entries.size(), 1u);
    EXPECT_EQ((*s)[7].entries[0].first, "a");
    EXPECT_EQ((*s)[11].a, 2);
    EXPECT_EQ((*s)[11].b, 1);
    EXPECT_EQ((*s)[13].text, "/tmp/x.png");
}

TEST(Script, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"jump", "line 1: unknown command 'jump'"},
        {"frames\n", "line 1: 'frames' takes 1 argument(s)"},
        {"\nframes -1", "line 2: 'frames' needs a whole number from 0"},
        {"frames 2.5", "line 1: 'frames' needs a whole number from 0"},
        {"tap 1", "line 1: 'tap' takes 2 argument(s)"},
        {"down x 1", "line 1: 'down' needs two numbers"},
        {"move nan 1", "line 1: 'move' needs two numbers"},
        {"display-height 0", "line 1: 'display-height' needs a whole number of pixels from 1"},
        {"sdk", "line 1: 'sdk' needs a subcommand: new, old, old-status, loaded or consent"},
        {"sdk new", "line 1: 'sdk new' needs a notification type"},
        {"sdk new x novalue", "line 1: 'novalue' is not key=value"},
        {"sdk loaded maybe", "line 1: 'sdk loaded' takes true or false"},
        {"sdk consent 4 0", "line 1: 'sdk consent' takes two codes from 0 to 3"},
        {"sdk fly", "line 1: unknown sdk subcommand 'fly'"},
        {"up now", "line 1: 'up' takes 0 argument(s)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(plat::parse_script(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

}  // namespace

// The numbers of scripts and notifications are read alike on every
// toolchain: as from_chars reads a double, where that exists.
TEST(Script, NumbersReadAsFromCharsReadsThem) {
    const char* cases[] = {"0",   "12",    "-3.5", "1e3",   "2.5E-2", ".5",  "5.", "inf",
                           "nan", "-inf",  "",     "-",     "+1",     " 1",  "1 ", "0x10",
                           "1e",  "1.2.3", "abc",  "1e400", "--1",    "1,5", "e5", "-.5e1"};
    for (const char* text : cases) {
        const std::string s = text;
        double want = 42, got = 42;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), want);
        const bool want_ok = ec == std::errc() && p == s.data() + s.size();
        EXPECT_EQ(plat::parse_double(s, got), want_ok) << "'" << s << "'";
        if (want_ok && !std::isnan(want)) {
            EXPECT_EQ(got, want) << "'" << s << "'";
        }
        if (!want_ok) {
            EXPECT_EQ(got, 42) << "'" << s << "'";
        }
    }
}
