// Drawing what the platform shows over the app (the ad SDK's overlays, the
// grown-up check, the parent's corner): a few plain shapes and the colours
// they share, dark ink on light faces, every text at least 4.5:1.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/types.h"

namespace plat::overlay {

inline constexpr Color kInk{33, 33, 33, 255};
inline constexpr Color kDim{0, 0, 0, 180};
inline constexpr Color kPaper{255, 250, 238, 255};
inline constexpr Color kKey{222, 236, 250, 255};
inline constexpr Color kGo{30, 110, 60, 255};
inline constexpr Color kAlert{170, 30, 30, 255};
inline constexpr Color kLockedKey{200, 200, 200, 255};
inline constexpr Color kLockedInk{70, 70, 70, 255};

// A rectangle in one colour.
inline void fill(Canvas& c, Color color, const Rect& r) {
    c.set_color(color);
    c.fill_rect(r.left, r.top, r.right, r.bottom);
}

// A rectangle with a border of width b in another colour.
inline void framed(Canvas& c, Color border, Color inside, const Rect& r, double b) {
    fill(c, border, r);
    fill(c, inside, Rect{r.left + b, r.top + b, r.right - b, r.bottom - b});
}

// Text in font and colour, its left edge at x, centred vertically on y; the
// drawing state goes back to the default font, black, top-aligned.
inline void text(Canvas& c, const std::string& font, Color color, double x, double y,
                 const std::string& s) {
    c.set_font(font);
    c.set_color(color);
    c.set_valign(VAlign::Middle);
    c.draw_text(x, y, s);
    c.set_font("");
    c.set_color(kBlack);
    c.set_valign(VAlign::Top);
}

// Text centred across the screen on y.
inline void centred(Canvas& c, const std::string& font, Color color, double y,
                    const std::string& s) {
    c.set_font(font);
    text(c, font, color, kScreenWidth / 2.0 - c.text_width(s) / 2, y, s);
}

// The light card the check and the corner are drawn on.
inline void card(Canvas& c, const Rect& r) {
    framed(c, kInk, kPaper, r, 3);
}

// A square close button with an X.
inline void close_button(Canvas& c, const Rect& r) {
    framed(c, kInk, kWhite, r, 3);
    c.set_font("title");
    const double w = c.text_width("X");
    text(c, "title", kInk, (r.left + r.right) / 2 - w / 2, (r.top + r.bottom) / 2, "X");
}

}  // namespace plat::overlay
