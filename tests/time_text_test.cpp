// The player's time texts: minutes ":" seconds, each padded to two
// characters only when it is one.
#include <gtest/gtest.h>

#include "audio/player.h"

namespace {

// Pairs a time in seconds with the exact text expected for it; the single test body below runs
// once per pair, so covering another time takes only one more entry in the list.
struct TimeCase {
    double seconds;
    const char* text;
};

class TimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeText, ShowsMinutesAndSeconds) {
    EXPECT_EQ(rinjapel::time_text(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, TimeText,
                         testing::Values(TimeCase{0, "00:00"}, TimeCase{0.99, "00:00"},
                                         TimeCase{9.5, "00:09"}, TimeCase{10, "00:10"},
                                         TimeCase{59.999, "00:59"}, TimeCase{60, "01:00"},
                                         TimeCase{65.9, "01:05"}, TimeCase{143.52, "02:23"},
                                         TimeCase{599.9, "09:59"}, TimeCase{600, "10:00"},
                                         TimeCase{754.2, "12:34"}, TimeCase{5999.5, "99:59"},
                                         TimeCase{6005, "100:05"}, TimeCase{36000, "600:00"}));

}  // namespace
