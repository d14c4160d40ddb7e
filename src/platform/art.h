// Art: what a kind or a sprite looks like.
//
// An art is one image file a frame (SVG or PNG, rasterised at the window's
// real scale), a size in screen pixels and an origin. Texts from data (a
// song's title, a number) may be set over the image; they are rendered with
// the app's fonts when the art is first drawn, never baked into the files.
// Where an image cannot be loaded the art is drawn as a plain rounded shape
// of its fill colour, with its label.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A text set over an art's image, in the art's own pixel coordinates.
struct ArtText {
    std::string text;  // UTF-8
    std::string font;  // a registered font's name
    Color color = kBlack;
    double x = 0, y = 0, w = 0, h = 0;  // the box the text is laid out in
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;  // break lines at the box's width ("\n" always breaks)
};

struct Art {
    std::vector<std::string> frames;  // image files, relative to the assets folder
    double w = 0, h = 0;              // size in screen pixels
    double ox = 0, oy = 0;            // origin: offset from the top-left corner
    std::vector<ArtText> texts;       // drawn over every frame
    Color fill{200, 200, 200, 255};   // the plain shape's colour, where an image is missing
    std::string label;                // the plain shape's label

    bool empty() const { return w <= 0 || h <= 0; }
};

// A font the app draws with: a TrueType file and a size in screen pixels.
struct FontSpec {
    std::string name;
    std::string file;  // relative to the assets folder
    double size = 16;
};

}  // namespace plat
