// The look at an SVG's text before the rasteriser gets it: gradients that
// end up with one colour stop, counted the way the rasteriser's reader
// counts them (a stop belongs to the gradient begun last; a tag runs from
// '<' to the next '>'; its name ends at the first space).
#include "platform/image_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using plat::svg_refusal;

// An SVG of a page's size holding `body`, its rectangle painted with #g.
std::string svg_with(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"640\">" + body +
           "<rect width=\"480\" height=\"640\" fill=\"url(#g)\"/></svg>";
}

const std::string kStop0 = "<stop offset=\"0\" stop-color=\"#f00\"/>";
const std::string kStop1 = "<stop offset=\"1\" stop-color=\"#00f\"/>";

struct GradientCase {
    const char* name;
    std::string body;
    bool refused;
};

void PrintTo(const GradientCase& c, std::ostream* out) {
    *out << c.name;
}

const GradientCase kGradients[] = {
    {"LinearOfOneStop", "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>", true},
    {"RadialOfOneStop", "<radialGradient id=\"g\">" + kStop1 + "</radialGradient>", true},
    {"OfTwoStops", "<linearGradient id=\"g\">" + kStop0 + kStop1 + "</linearGradient>", false},
    {"OfNoStops", "<linearGradient id=\"g\"/>", false},
    {"NoStopsTakingAnothersTwo",
     "<linearGradient id=\"h\">" + kStop0 + kStop1 +
         "</linearGradient><linearGradient id=\"g\" xlink:href=\"#h\"/>",
     false},
    // The first of two gradients, its second stop misspelt (as a damaged file has it).
    {"FirstLeftWithOneByAMisspeltStop",
     "<defs><linearGradient id=\"g\">" + kStop0 +
         "|stop offset=\"1\"/></linearGradient><linearGradient id=\"h\">" + kStop0 + kStop1 +
         "</linearGradient></defs>",
     true},
    // The reader takes "stop/" for the name: no stop.
    {"SecondStopWithNoSpaceBeforeTheSlash",
     "<linearGradient id=\"g\">" + kStop0 + "<stop/></linearGradient>", true},
    {"SecondStopInAComment",
     "<linearGradient id=\"g\">" + kStop0 + "<!-- " + kStop1 + " --></linearGradient>", true},
    {"NamesEndingAtANewlineOrTab",
     "<linearGradient\nid=\"g\"><stop\toffset=\"0\" stop-color=\"#f00\"/></linearGradient>", true},
    {"StopsBeforeAnyGradientBelongToNone",
     kStop0 + "<linearGradient id=\"g\">" + kStop0 + kStop1 + "</linearGradient>", false},
    // Stops after a gradient's end tag still belong to it until the next begins.
    {"StopAfterTheEndTag", "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>" + kStop1,
     false},
    {"EndTagsAreNoStops", "<linearGradient id=\"g\">" + kStop0 + "</stop></stop ></linearGradient>",
     true},
};

class OneStopGradient : public ::testing::TestWithParam<GradientCase> {};

TEST_P(OneStopGradient, IsRefusedAsTheReaderCountsIt) {
    const GradientCase& c = GetParam();
    EXPECT_EQ(svg_refusal(svg_with(c.body)), c.refused ? "has a gradient of one colour stop" : "");
}

INSTANTIATE_TEST_SUITE_P(Svg, OneStopGradient, ::testing::ValuesIn(kGradients),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
