// Drawing: filled rectangles, text and art, in screen pixels.
//
// The canvas keeps a small drawing state (colour, font, vertical alignment)
// that draw handlers change and put back, as on the phone's runtime.
//
// A backend implements the drawing calls and, so that frames are compared
// and redrawn in part at device-pixel precision, three small queries and
// two operations: view() (how screen pixels map to device pixels),
// text_rect() (where a text lands), art_opaque() (whether an art hides what
// lies under it), begin_frame() (a frame's drawing begins) and set_clip()
// (drawing limited to a device rectangle). The mapping functions in
// view.h give the device rectangles of a fill and an art, so every backend rounds them alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "platform/art.h"
#include "platform/types.h"
#include "platform/view.h"

namespace plat {

// One draw_art call: a frame of an art with its origin at (x, y). It has no
// padding, so that runs of calls compare as bytes.
struct ArtCall {
    const Art* art = nullptr;
    double x = 0, y = 0;
    int32_t frame = 0;
    int32_t zero = 0;
};
static_assert(sizeof(ArtCall) == 32);

class Canvas {
public:
    virtual ~Canvas() = default;

    // Drawing state.
    virtual void set_color(Color c) = 0;
    virtual void set_font(const std::string& font) = 0;  // "" is the default font
    virtual void set_valign(VAlign v) = 0;

    // Clears the whole screen (480 x 640 screen pixels) to a colour; what
    // lies around it on the device, such as a letterbox, stays as it is.
    virtual void clear(Color c) = 0;
    // Fills the rectangle from (x1, y1) to (x2, y2) in the current colour. A
    // rectangle thinner than one device pixel shows as a line one device pixel
    // thick, so a half-pixel bar stays a thin, even line at every scale.
    virtual void fill_rect(double x1, double y1, double x2, double y2) = 0;
    // Draws text with its left edge at x, aligned vertically on y by the
    // current alignment, in the current font and colour.
    virtual void draw_text(double x, double y, const std::string& text) = 0;
    // Draws frame `frame` of an art with its origin at (x, y).
    virtual void draw_art(const Art& art, int frame, double x, double y) = 0;
    // A run of draw_art calls, in order (the elements drawn by their kind's
    // art alone); a canvas may take them faster than one by one.
    virtual void draw_arts(std::span<const ArtCall> calls) {
        for (const ArtCall& c : calls) draw_art(*c.art, c.frame, c.x, c.y);
    }
    // The width of a text in the current font, in screen pixels; 0 where the
    // canvas sets no text.
    virtual double text_width(const std::string&) { return 0; }

    // How screen pixels map to this canvas's device pixels.
    virtual View view() const { return View{}; }
    // The device rectangle a draw_text at (x, y) covers in the current font
    // and alignment; empty where the canvas sets no text.
    virtual DeviceRect text_rect(double x, double y, const std::string& text) {
        (void)text;
        return DeviceRect{device_round(view().off_x + x * view().scale),
                          device_round(view().off_y + y * view().scale), 0, 0};
    }
    // Whether every pixel of a frame of an art is opaque, as far as the
    // canvas knows (it may know only once it has drawn it); false if unsure.
    virtual bool art_opaque(const Art&, int) { return false; }
    // Rasterises a frame of an art ahead of drawing it, where the canvas
    // keeps rasterised art, so that art_opaque() knows it before what lies
    // under it is drawn; it counts as art of the next frame drawn.
    virtual void prepare_art(const Art&, int) {}
    // A frame's drawing begins, whole or in part (a canvas may keep what the
    // frame draws in its caches, and let go of the rest).
    virtual void begin_frame() {}
    // Limits every drawing call, clear() included, to a device rectangle;
    // nullopt draws everywhere again. What lies outside keeps its pixels.
    virtual void set_clip(std::optional<DeviceRect>) {}
    // Continues a frame of a full-screen art (the screen's backdrop, drawn
    // at the origin) into what lies around the screen on the device: its
    // top and bottom rows stretched up and down, then its left and right
    // columns stretched sideways. A canvas with no letterbox does nothing.
    virtual void continue_edges(const Art&, int) {}
};

// Where the screen stands on a device of width x height pixels: the largest
// scale at which it fits, centred (letterboxed) at whole device pixels.
using ScreenView = View;
inline ScreenView letterbox(double width, double height) {
    ScreenView v;
    v.scale = std::min(width / kScreenWidth, height / kScreenHeight);
    if (v.scale <= 0) v.scale = 1;
    v.off_x = std::floor((width - kScreenWidth * v.scale) / 2);
    v.off_y = std::floor((height - kScreenHeight * v.scale) / 2);
    return v;
}

// A canvas that draws nothing: frames run without drawing (benchmarks).
class NullCanvas : public Canvas {
public:
    void set_color(Color) override {}
    void set_font(const std::string&) override {}
    void set_valign(VAlign) override {}
    void clear(Color) override {}
    void fill_rect(double, double, double, double) override {}
    void draw_text(double, double, const std::string&) override {}
    void draw_art(const Art&, int, double, double) override {}
};

}  // namespace plat
