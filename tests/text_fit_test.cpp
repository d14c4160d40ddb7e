// Fitting a text to its box, with a font whose every character is 10 units
// wide and whose lines are 20 apart at its own size: the size it is set
// at, where its lines break and where it is cut.
#include "platform/text_fit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using plat::fit_text;

// Characters count once each, the ellipsis too.
double chars(std::string_view s) {
    double n = 0;
    for (unsigned char c : s) n += (c & 0xc0) != 0x80;
    return n;
}

const plat::TextMeasure kMeasure{
    [](std::string_view line, double k) { return 10 * k * chars(line); },
    [](double k) { return 20 * k; }};

struct FitCase {
    const char* name;
    std::string text;
    double w, h;
    bool wrap;
    double scale;
    std::vector<std::string> lines;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

const FitCase kFits[] = {
    {"FitsAsItIs", "Lagu 7", 100, 20, false, 1, {"Lagu 7"}},
    {"WrapsAtItsOwnSize", "aaaa bbbb cccc", 100, 40, true, 1, {"aaaa bbbb", "cccc"}},
    {"SmallerToFitTheWidth", "aaaaaaaaaaaa", 100, 20, false, 0.8, {"aaaaaaaaaaaa"}},
    {"SmallerToFitTheLines", "aaa\nbbb\nccc", 100, 50, false, 0.8, {"aaa", "bbb", "ccc"}},
    // Still too wide at the floor: broken into the lines the box holds.
    {"WrappedAtTheFloor", "aaaa bbbb cccc dddd", 60, 24, false, 0.6, {"aaaa bbbb", "cccc dddd"}},
    // More than the box holds: cut, the last line kept ending in "…".
    {"CutWithAnEllipsis",
     "aaaa bbbb cccc dddd eeee",
     60,
     24,
     false,
     0.6,
     {"aaaa bbbb", "cccc dddd\xE2\x80\xA6"}},
    {"AWordWiderThanTheBox", "abcdefghijklmnopqrstu", 60, 12, true, 0.6, {"abcdefghi\xE2\x80\xA6"}},
    {"CutBetweenCharactersNotBytes",
     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
     60,
     12,
     false,
     0.6,
     {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"}},
    {"ABoxTooLowForALineShowsOne", "aaaa bbbb cccc", 60, 5, false, 0.6, {"aaaa bbbb\xE2\x80\xA6"}},
};

class FitText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitText, SetsItWithinTheBox) {
    const FitCase& c = GetParam();
    const plat::FittedText f = fit_text(c.text, c.w, c.h, c.wrap, kMeasure);
    EXPECT_NEAR(f.scale, c.scale, 1e-9);
    EXPECT_EQ(f.lines, c.lines);
    for (const std::string& l : f.lines) EXPECT_LE(kMeasure.width(l, f.scale), c.w + 0.5) << l;
}

INSTANTIATE_TEST_SUITE_P(Text, FitText, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
