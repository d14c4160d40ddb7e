// The look at an SVG's text before the rasteriser gets it: a shape painted
// while a gradient has one colour stop, the stops counted the way the
// rasteriser's reader counts them (a stop belongs to the gradient begun
// last; a tag runs from '<' to the next '>'; its name ends at the first
// space).
#include "platform/image_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using plat::svg_refusal;

// An SVG of a page's size holding `body`.
std::string svg_with(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"640\">" + body +
           "</svg>";
}

const std::string kStop0 = "<stop offset=\"0\" stop-color=\"#f00\"/>";
const std::string kStop1 = "<stop offset=\"1\" stop-color=\"#00f\"/>";
const std::string kRect = "<rect width=\"480\" height=\"640\" fill=\"url(#g)\"/>";
const std::string kCircle = "<circle cx=\"9\" cy=\"9\" r=\"5\" stroke=\"url(#g)\"/>";

struct GradientCase {
    const char* name;
    std::string body;
    bool refused;
};

void PrintTo(const GradientCase& c, std::ostream* out) {
    *out << c.name;
}

const GradientCase kGradients[] = {
    {"LinearOfOneStop", "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>" + kRect, true},
    {"RadialOfOneStopOnAStroke",
     "<radialGradient id=\"g\">" + kStop1 + "</radialGradient>" + kCircle, true},
    {"OfTwoStops", "<linearGradient id=\"g\">" + kStop0 + kStop1 + "</linearGradient>" + kRect,
     false},
    {"OfNoStops", "<linearGradient id=\"g\"/>" + kRect, false},
    {"NoStopsTakingAnothersTwo",
     "<linearGradient id=\"h\">" + kStop0 + kStop1 +
         "</linearGradient><linearGradient id=\"g\" xlink:href=\"#h\"/>" + kRect,
     false},
    // No shape is painted after it: nothing reads its colours.
    {"OfOneStopAfterEveryShape", kRect + "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>",
     false},
    // The shape takes the gradient as it is then; the second stop comes too late.
    {"PaintedBeforeItsSecondStop",
     "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>" + kRect + kStop1, true},
    // Stops after a gradient's end tag still belong to it until the next begins.
    {"SecondStopAfterTheEndTag",
     "<linearGradient id=\"g\">" + kStop0 + "</linearGradient>" + kStop1 + kRect, false},
    // The first of two gradients, its second stop misspelt (as a damaged file has it).
    {"FirstLeftWithOneByAMisspeltStop",
     "<defs><linearGradient id=\"g\">" + kStop0 +
         "|stop offset=\"1\"/></linearGradient><linearGradient id=\"h\">" + kStop0 + kStop1 +
         "</linearGradient></defs>" + kRect,
     true},
    // The reader takes "stop/" for the name: no stop.
    {"SecondStopWithNoSpaceBeforeTheSlash",
     "<linearGradient id=\"g\">" + kStop0 + "<stop/></linearGradient>" + kRect, true},
    {"SecondStopInAComment",
     "<linearGradient id=\"g\">" + kStop0 + "<!-- " + kStop1 + " --></linearGradient>" + kRect,
     true},
    {"NamesEndingAtANewlineOrTab",
     "<linearGradient\nid=\"g\"><stop\toffset=\"0\" stop-color=\"#f00\"/></linearGradient>"
     "<rect\nwidth=\"9\" height=\"9\" fill=\"url(#g)\"/>",
     true},
    // Nor is "rect/" a shape.
    {"ShapeWithNoSpaceBeforeTheSlash",
     "<linearGradient id=\"g\">" + kStop0 + "</linearGradient><rect/>", false},
    {"StopsBeforeAnyGradientBelongToNone",
     kStop0 + "<linearGradient id=\"g\">" + kStop0 + kStop1 + "</linearGradient>" + kRect, false},
    {"EndTagsAreNoStops",
     "<linearGradient id=\"g\">" + kStop0 + "</stop></stop ></linearGradient>" + kRect, true},
};

class OneStopGradient : public ::testing::TestWithParam<GradientCase> {};

TEST_P(OneStopGradient, IsRefusedAsTheReaderCountsIt) {
    const GradientCase& c = GetParam();
    EXPECT_EQ(svg_refusal(svg_with(c.body)),
              c.refused ? "paints with a gradient of one colour stop" : "");
}

INSTANTIATE_TEST_SUITE_P(Svg, OneStopGradient, ::testing::ValuesIn(kGradients),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
