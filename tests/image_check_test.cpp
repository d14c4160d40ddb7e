// The look at an SVG's text before the rasteriser gets it: a shape painted
// while a gradient has one colour stop, the stops counted the way the
// rasteriser's reader counts them (a stop belongs to the gradient begun
// last; a tag runs from '<' to the next '>'; its name ends at the first
// space); and the work its dashed strokes ask for, in every unit.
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

// A page-sized picture with one dashed path of `lines` strokes across it and back.
std::string dashed_page(int lines, const std::string& width, const std::string& dashes,
                        const std::string& where = "") {
    std::string d = "M0 320";
    for (int i = 0; i < lines; ++i) d += " H480 H0";
    return "<svg width=\"480\" height=\"640\" viewBox=\"0 0 480 640\">" + where + "<path d=\"" + d +
           "\" stroke=\"#000\" stroke-width=\"" + width + "\" stroke-dasharray=\"" + dashes +
           "\" fill=\"none\"/>" + (where.empty() ? "" : "</g>") + "</svg>";
}

// A path across a one-unit picture and back, dashed as given.
std::string dashed_unit_square(const std::string& dashes) {
    return "<svg viewBox=\"0 0 1 1\"><path d=\"M0 0.5 H1 H0 H1 H0\" stroke=\"#000\" "
           "stroke-dasharray=\"" +
           dashes + "\" fill=\"none\"/></svg>";
}

struct DashCase {
    const char* name;
    std::string svg;
    bool refused;
};

void PrintTo(const DashCase& c, std::ostream* out) {
    *out << c.name;
}

// Each refused case took the rasteriser from seconds to most of an hour;
// each drawn one takes it a few milliseconds.
const DashCase kDashes[] = {
    // 544 bytes: 100 strokes of the page's width, 640 wide, cut every 0.1.
    {"FineDashesOnAWideLongPath", dashed_page(50, "640", "0.1"), true},
    {"CoarserDashesOnTheSamePath", dashed_page(50, "640", "12.8"), true},
    {"TheSameDashesOnAThinLine", dashed_page(50, "1", "1.6"), true},
    {"AFewDashesOnAWideLine", dashed_page(2, "640", "12.8"), false},
    {"ADoorsEdgeOfTheArt", dashed_page(1, "2", "6 5"), false},
    // A share of the viewport's diagonal, not a plain number.
    {"PercentOfAOneUnitPicture", dashed_unit_square("0.004%"), true},
    {"CoarsePercentOfAOneUnitPicture", dashed_unit_square("1%"), false},
    {"Millimetres", dashed_page(50, "640", "3mm"), true},
    {"EmOfATinyFont", dashed_page(2, "640", "1em", "<g font-size=\"0.001\">"), true},
    {"EmOfARelativeFont", dashed_page(2, "1", "1em", "<g font-size=\"50%\">"), true},
    {"EmOfThePlainFont", dashed_page(2, "1", "1em"), false},
    // A pattern on a group reaches every path inside it.
    {"OnAGroup",
     "<svg viewBox=\"0 0 480 640\"><g stroke-dasharray=\"0.1\" stroke=\"#000\">"
     "<path d=\"M0 320 H480 H0 H480\"/></g></svg>",
     true},
    {"InAStyle",
     "<svg viewBox=\"0 0 480 640\"><path d=\"M0 320 H480 H0 H480\" "
     "style=\"stroke:#000;stroke-width:640;stroke-dasharray:0.01 0.01\"/></svg>",
     true},
    // A pattern adding to nothing draws a solid line.
    {"PatternOfZeros", dashed_page(50, "640", "0 0"), false},
    {"NegativeLengths", dashed_page(50, "640", "-0.1"), true},
    // Items read as the rasteriser reads them: one that begins with no
    // number is 0, whatever numbers it holds, and items past the eighth
    // are not read (a fuzzer's find: 0.48 in all, drawn for minutes).
    {"ItemsThatBeginWithNoNumber", dashed_page(30, "640", "0.480 H0 H480 H0"), true},
    {"ItemsPastTheEighth", dashed_page(30, "640", "0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 900 900"), true},
    {"ItemsApartByCommas", dashed_page(1, "2", "6,5"), false},
};

class DashedStroke : public ::testing::TestWithParam<DashCase> {};

TEST_P(DashedStroke, IsRefusedByTheWorkItAsks) {
    const DashCase& c = GetParam();
    EXPECT_EQ(svg_refusal(c.svg), c.refused ? "has dashes too fine to draw" : "");
}

INSTANTIATE_TEST_SUITE_P(Svg, DashedStroke, ::testing::ValuesIn(kDashes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
