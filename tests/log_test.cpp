// The program's log: one line a message, its category's prefix first, to a
// sink a test can put in place of standard error.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"

namespace {

using plat::LogCategory;

// Each case gets its own capture, so its line is compared alone. A newline inside a message comes
// out as a space, and an empty message still gives its prefix and a newline.
TEST(Log, EachMessageIsOneLineAfterItsCategorysPrefix) {
    struct Case {
        LogCategory category;
        std::string text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {LogCategory::App, "cannot write x.png", "rinjapel: cannot write x.png\n"},
        {LogCategory::Audio, "output device lost", "audio: output device lost\n"},
        {LogCategory::App, "two\nlines", "rinjapel: two lines\n"},
        {LogCategory::Audio, "", "audio: \n"},
    };
    for (const Case& c : cases) {
        testlog::start();
        plat::log_line(c.category, c.text);
        EXPECT_EQ(testlog::finish(), c.line) << c.text;
    }
}

TEST(Log, FormatsAsPrintfDoes) {
    testlog::start();
    plat::log_format(LogCategory::App, "line %d: cannot write %s", 3, "x.png");
    // 2.25 is exact in binary, so one decimal is a true tie, which rounds to the even digit: 2.2,
    // not 2.3.
    plat::log_format(LogCategory::Audio, "woken %.1f ms after the wake", 2.25);
    // The closing "!" after 5000 characters shows that a long message is not cut short.
    std::string long_text(5000, 'a');
    plat::log_format(LogCategory::App, "%s!", long_text.c_str());
    EXPECT_EQ(testlog::finish(),
              "rinjapel: line 3: cannot write x.png\n"
              "audio: woken 2.2 ms after the wake\n"
              "rinjapel: " +
                  long_text + "!\n");
}

TEST(Log, ASinkSeesTheCategoryAndGivesWayToTheOneBefore) {
    std::vector<std::pair<LogCategory, std::string>> outer;
    // The sink holds outer by reference, so it must be replaced before outer is destroyed.
    plat::LogSink before = plat::set_log_sink(
        [&outer](LogCategory c, const std::string& line) { outer.emplace_back(c, line); });
    testlog::start();
    plat::log_line(LogCategory::Audio, "kept by the capture");
    EXPECT_EQ(testlog::finish(), "audio: kept by the capture\n");
    plat::log_line(LogCategory::Audio, "back to the first sink");
    // Restored ahead of the ASSERT, which leaves the test at once when it fails.
    plat::set_log_sink(before);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].first, LogCategory::Audio);
    // No newline here: a sink gets the bare line, and the capture adds its own.
    EXPECT_EQ(outer[0].second, "audio: back to the first sink");
}

}  // namespace
