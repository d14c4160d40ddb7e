// The headless driver's script language: what it takes and what it refuses.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/number.h"
#include "temp_dir.h"

namespace {

TEST(Script, ParsesEveryCommand) {
    std::string error;
    // The literal is one script with one command per line. Two commands follow quit on purpose:
    // parsing goes through to the end of the text, and stopping there is left to whoever runs the
    // commands.
    auto s = plat::parse_script(
        "# a comment\n\nframes 3\ndown 1 2\nmove 3.5 4\nup\ntap 5 6\nback\n"
        "display-height 700\nsdk new consent_information_updated a=b\nsdk old interstitial_load "
        "loaded=1\nsdk old-status ready\nsdk loaded true\nsdk consent 2 1\ndump\n"
        "screenshot /tmp/x.png\nquit\nsdk cap off\nsdk cap 30 5\n",
        error);
    ASSERT_TRUE(s) << error;
    // The 17 counts commands, not lines: the comment and the blank line at the top give none. It
    // is an ASSERT because the checks below index up to 16, which would read past the end of a
    // shorter result.
    ASSERT_EQ(s->size(), 17u);
    EXPECT_EQ((*s)[15].op, plat::Command::Op::SdkCap);
    // The flag tells the two forms of sdk cap apart: "off" leaves it false, while two numbers set
    // it and fill a and b in the order written.
    EXPECT_FALSE((*s)[15].flag);
    EXPECT_TRUE((*s)[16].flag);
    EXPECT_EQ((*s)[16].a, 30);
    EXPECT_EQ((*s)[16].b, 5);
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
    // Shared by the six sdk cap cases: no argument, a word other than off, one number, a negative
    // one, one above the range (90000 against 86400), and a word after off.
    const char* kBadCap =
        "line 1: 'sdk cap' takes off, or two whole numbers of seconds from 0 to 86400";
    struct Case {
        const char* script;
        const char* error;
    };
    // Some literals are split after a hex escape because \x takes in every hex digit that follows:
    // "\x07ey" in one piece would read the e as part of the number. Keep the split when editing
    // such a case.
    const Case cases[] = {
        {"jump", "line 1: unknown command 'jump'"},
        {"frames\n", "line 1: 'frames' takes 1 argument(s)"},
        {"\nframes -1", "line 2: 'frames' needs a whole number from 0"},
        {"frames 2.5", "line 1: 'frames' needs a whole number from 0"},
        {"tap 1", "line 1: 'tap' takes 2 argument(s)"},
        {"down x 1", "line 1: 'down' needs two numbers"},
        {"move nan 1", "line 1: 'move' needs two numbers"},
        {"display-height 0", "line 1: 'display-height' needs a whole number of pixels from 1"},
        {"sdk", "line 1: 'sdk' needs a subcommand: new, old, old-status, loaded, consent or cap"},
        {"sdk new", "line 1: 'sdk new' needs a notification type"},
        {"sdk new x novalue", "line 1: 'novalue' is not key=value"},
        {"sdk loaded maybe", "line 1: 'sdk loaded' takes true or false"},
        {"sdk consent 4 0", "line 1: 'sdk consent' takes two codes from 0 to 3"},
        {"sdk fly", "line 1: unknown sdk subcommand 'fly'"},
        {"sdk cap", kBadCap},
        {"sdk cap on", kBadCap},
        {"sdk cap 120", kBadCap},
        {"sdk cap 120 -1", kBadCap},
        {"sdk cap 90000 0", kBadCap},
        {"sdk cap off now", kBadCap},
        {"up now", "line 1: 'up' takes 0 argument(s)"},
        // What is echoed is cut short and shows control bytes escaped.
        {"jump\x1b[2J", "line 1: unknown command 'jump\\x1b[2J'"},
        {"sdk new x \tkey", "line 1: 'key' is not key=value"},
        {"sdk new x k\x07"
         "ey",
         "line 1: 'k\\x07ey' is not key=value"},
        // A byte-order mark is skipped at the start only; a second one is
        // shown escaped, as are bytes that are no UTF-8 and a mark turning
        // the text's direction; a real character is shown as it is.
        {"\xEF\xBB\xBF"
         "frames 1\n\xEF\xBB\xBF"
         "up",
         "line 2: unknown command '\\xef\\xbb\\xbfup'"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "frames 1",
         "line 1: unknown command '\\xef\\xbb\\xbfframes'"},
        {"fr\xff\xc0\xafm", "line 1: unknown command 'fr\\xff\\xc0\\xafm'"},
        {"cut\xe2\x82", "line 1: unknown command 'cut\\xe2\\x82'"},
        {"sur\xed\xa0\x80", "line 1: unknown command 'sur\\xed\\xa0\\x80'"},
        {"ab\xe2\x80\xae"
         "cd",
         "line 1: unknown command 'ab\\xe2\\x80\\xae"
         "cd'"},
        {"c1\xc2\x9b"
         "2J",
         "line 1: unknown command 'c1\\xc2\\x9b"
         "2J'"},
        {"lagu\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5",
         "line 1: unknown command 'lagu\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(plat::parse_script(c.script, error)) << c.script;
        // The whole message is compared, so a change of wording or of the line number in the
        // parser has to be matched in the table.
        EXPECT_EQ(error, c.error) << c.script;
    }
}

TEST(Script, EchoesAtMostEightyCharactersOfAnUnknownWord) {
    std::string error;
    // 20 << 20 is 20971520 bytes in a single word, yet the message stays short: 80 characters and
    // then three dots.
    EXPECT_FALSE(plat::parse_script(std::string(20 << 20, 'x'), error));
    EXPECT_EQ(error, "line 1: unknown command '" + std::string(80, 'x') + "...'");
}

TEST(Script, SkipsAByteOrderMarkAtTheStart) {
    std::string error;
    // Unless the three bytes of the mark are dropped they stick to the first word, and frames
    // becomes an unknown command, as the doubled mark shows in the cases above.
    auto s = plat::parse_script(
        "\xEF\xBB\xBF"
        "frames 2\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->size(), 1u);
    EXPECT_EQ((*s)[0].count, 2);
}

// A script file read in two passes: the whole script is checked before a
// command is handed out, and a line beyond the longest allowed is refused.
TEST(ScriptReader, ChecksTheWholeFileBeforeHandingOutCommands) {
    testing_support::TempDir dir("script_test");
    struct Case {
        std::string text;
        std::string error;  // "" for a good script
    };
    // The overlong line holds only spaces, 65537 of them, so its length is the only thing there to
    // refuse. In both bad scripts the lines before the fault are good.
    const Case cases[] = {
        {"frames 1\n# note\n\ntap 3 4\nscreenshot x.png\n", ""},
        {"frames 1\nscreenshot x.png\njump\n", "line 3: unknown command 'jump'"},
        {"frames 1\n" + std::string(plat::kMaxScriptLineBytes + 1, ' ') + "\n",
         "line 2: longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("s.txt");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the reader opens it. Opening truncates, so each case replaces the one before; binary
        // mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << c.text;
        plat::ScriptReader reader;
        std::string error;
        // The fault must already show here, before any call of next. The script is cut to 40
        // characters so that a failure doesn't print 65 KB of spaces.
        EXPECT_EQ(reader.open(path, error), c.error.empty()) << c.text.substr(0, 40);
        EXPECT_EQ(error, c.error);
        if (!c.error.empty()) continue;
        std::vector<int> lines;
        plat::Command cmd;
        while (reader.next(cmd)) lines.push_back(cmd.line);
        EXPECT_EQ(lines, (std::vector<int>{1, 4, 5}));
        // The tap's last frame is drawn: the screenshot shows it.
        EXPECT_TRUE(reader.screenshots().drawn(4));
        // The only screenshot comes after the tap, so this early frame isn't marked as one to
        // draw.
        EXPECT_FALSE(reader.screenshots().drawn(1));
    }
}

TEST(ScriptReader, ReadsOnlyARegularFile) {
    testing_support::TempDir dir("script_test");
    std::string error;
    plat::ScriptReader folder, missing;
    // Both failures write to the same string, and the exact comparisons show that the second
    // message replaces the first instead of being added to it.
    EXPECT_FALSE(folder.open(dir.path().string(), error));
    EXPECT_EQ(error, "script " + dir.path().string() + " is a directory");
    EXPECT_FALSE(missing.open(dir.file("none.txt"), error));
    EXPECT_EQ(error,
              "script " + dir.file("none.txt") + " cannot be opened: No such file or directory");
}

}  // namespace

// The numbers of scripts and notifications are read alike on every
// toolchain: as from_chars reads a double, where that exists.
TEST(Script, NumbersReadAsFromCharsReadsThem) {
    // from_chars takes no leading plus sign or space and no 0x prefix, but does take ".5", "5.",
    // inf and nan; 1e400 is out of range and fails. That nan passes here doesn't make it a
    // coordinate: "move nan 1" is refused above.
    const char* cases[] = {"0",   "12",    "-3.5", "1e3",   "2.5E-2", ".5",  "5.", "inf",
                           "nan", "-inf",  "",     "-",     "+1",     " 1",  "1 ", "0x10",
                           "1e",  "1.2.3", "abc",  "1e400", "--1",    "1,5", "e5", "-.5e1"};
    for (const char* text : cases) {
        const std::string s = text;
        // 42 is the value of none of the cases, so finding it afterwards shows that nothing was
        // written.
        double want = 42, got = 42;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), want);
        // from_chars succeeds on a good beginning alone: for "1e" it reads 1 and stops at the e.
        // Only when it has also reached the end does the whole text count as a number.
        const bool want_ok = ec == std::errc() && p == s.data() + s.size();
        EXPECT_EQ(plat::parse_double(s, got), want_ok) << "'" << s << "'";
        // nan is equal to nothing, itself included, so for it only the acceptance is compared.
        if (want_ok && !std::isnan(want)) {
            EXPECT_EQ(got, want) << "'" << s << "'";
        }
        if (!want_ok) {
            // Compared with 42 and not with want, which a partial read may have changed: "1.2.3"
            // leaves 1.2 there. A refused text must leave the caller's value alone.
            EXPECT_EQ(got, 42) << "'" << s << "'";
        }
    }
}
