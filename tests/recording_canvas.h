// Test support: a canvas that writes down each call it gets, one line a
// call, in the screen pixels it was given:
//   the drawing state  "color R G B", "font 'NAME'", "valign top|middle|bottom"
//   the drawing        "clear", "rect X1 Y1 X2 Y2", "text X Y TEXT", "art NAME X Y",
//                      "clip X,Y WxH" (device pixels), "unclip", "edges NAME" (the
//                      letterbox continuing an art)
// An art's NAME is the file of its frame, or, for an art without files, its
// label ("knob") with the frame after a '#' when it is not 0 ("knob#1").
// It stands at a view of its own, knows the arts a test calls opaque, and
// keeps the names of the arts rasterised ahead of drawing.
#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace testcanvas {

class RecordingCanvas : public plat::Canvas {
public:
    enum class Keep {
        Everything,  // the drawing state's calls and the drawing
        Drawing,     // the drawing alone
        Nothing,     // nothing (a canvas that must not allocate)
    };
    explicit RecordingCanvas(Keep keep = Keep::Everything) : keep_(keep) {}

    std::vector<std::string> calls;     // one line a call, as above
    std::vector<std::string> prepared;  // the names of the arts rasterised ahead
    plat::View view_at;                 // the view it stands at
    // Labels of arts that hide what lies under them, and of those known to
    // only once rasterised (ahead, or named in `rasterised`).
    std::set<std::string> opaque, opaque_once_rasterised, rasterised;
    // Texts cover 8 x 16 pixels a character from where they are drawn.
    bool texts_measured = false;

    // The texts drawn, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.rfind("text ", 0) != 0) continue;
            const size_t x_end = c.find(' ', 5);
            out.push_back(c.substr(c.find(' ', x_end + 1) + 1));
        }
        return out;
    }
    // The name an art's frame is written down by.
    static std::string name_of(const plat::Art& art, int frame) {
        if (size_t(frame) < art.frames.size()) return art.frames[size_t(frame)];
        return frame == 0 ? art.label : art.label + "#" + std::to_string(frame);
    }

    void set_color(plat::Color c) override {
        if (keep_ != Keep::Everything) return;
        state("color " + std::to_string(c.r) + " " + std::to_string(c.g) + " " +
              std::to_string(c.b));
    }
    void set_font(const std::string& font) override {
        if (keep_ == Keep::Everything) state("font '" + font + "'");
    }
    void set_valign(plat::VAlign v) override {
        state(v == plat::VAlign::Top      ? "valign top"
              : v == plat::VAlign::Middle ? "valign middle"
                                          : "valign bottom");
    }
    void clear(plat::Color) override { draw("clear"); }
    void fill_rect(double x1, double y1, double x2, double y2) override {
        if (keep_ != Keep::Nothing)
            draw("rect " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2));
    }
    void draw_text(double x, double y, const std::string& text) override {
        if (keep_ != Keep::Nothing) draw("text " + num(x) + " " + num(y) + " " + text);
    }
    void draw_art(const plat::Art& art, int frame, double x, double y) override {
        if (keep_ != Keep::Nothing)
            draw("art " + name_of(art, frame) + " " + num(x) + " " + num(y));
    }
    void set_clip(std::optional<plat::DeviceRect> r) override {
        if (keep_ == Keep::Nothing) return;
        draw(r ? "clip " + std::to_string(r->x) + "," + std::to_string(r->y) + " " +
                     std::to_string(r->w) + "x" + std::to_string(r->h)
               : "unclip");
    }
    void continue_edges(const plat::Art& art, int frame) override {
        draw("edges " + name_of(art, frame));
    }
    plat::View view() const override { return view_at; }
    plat::DeviceRect text_rect(double x, double y, const std::string& text) override {
        if (!texts_measured) return Canvas::text_rect(x, y, text);
        return plat::DeviceRect{int(x), int(y), int(text.size()) * 8, 16};
    }
    bool art_opaque(const plat::Art& art, int) override {
        return opaque.count(art.label) ||
               (opaque_once_rasterised.count(art.label) && rasterised.count(art.label));
    }
    void prepare_art(const plat::Art& art, int frame) override {
        if (keep_ == Keep::Nothing) return;
        prepared.push_back(name_of(art, frame));
        rasterised.insert(art.label);
    }

private:
    void state(std::string line) {
        if (keep_ == Keep::Everything) calls.push_back(std::move(line));
    }
    void draw(std::string line) {
        if (keep_ != Keep::Nothing) calls.push_back(std::move(line));
    }
    static std::string num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

    Keep keep_;
};

}  // namespace testcanvas
