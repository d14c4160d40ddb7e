#include "platform/web/web_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/log.h"
#include "platform/screen_fit.h"
#include "platform/text_fit.h"
#include "platform/web/web_js.h"

namespace plat {

namespace {

// Texts measured kept: a screen's texts, with room to spare; beyond it all
// are measured again.
constexpr size_t kTextExtents = 256;

// The page's font family of a font file: "fonts/Andika-Bold.ttf" is
// rj-Andika-Bold (the page loads every font under such a name).
std::string family_of(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
    return "rj-" + base.substr(0, base.find_last_of('.'));
}

}  // namespace

// Each canvas numbers its art apart: the page's from 1, the offscreen's
// from a million.
WebCanvas::WebCanvas(int surface, std::string assets_dir, std::vector<FontSpec> fonts)
    : surface_(surface),
      assets_dir_(std::move(assets_dir)),
      fonts_(std::move(fonts)),
      art_([](uintptr_t id) { rj_art_drop(int(id)); }),
      next_id_(1 + surface * 1000000) {}

WebCanvas::~WebCanvas() {
    drop_art();
}

void WebCanvas::drop_art() {
    art_.clear();
}

// A new scale composes art and sets text again at the new device size.
void WebCanvas::set_view(double scale, double offset_x, double offset_y) {
    if (scale != scale_) {
        drop_art();
        css_.clear();
    }
    scale_ = scale;
    off_x_ = offset_x;
    off_y_ = offset_y;
}

// Names a missing file once, in one line on stderr.
void WebCanvas::report_once(const std::string& what) {
    if (reported_.insert(what).second) log_line(LogCategory::App, what);
}

// The font of that name at the device scale, in CSS; "" is the default font.
const WebCanvas::FontCss& WebCanvas::font(const std::string& name) {
    const std::string key = name.empty() ? "default" : name;
    auto it = css_.find(key);
    if (it != css_.end()) return it->second;
    const FontSpec* wanted = nullptr;
    for (const FontSpec& f : fonts_)
        if (f.name == key) wanted = &f;
    if (!wanted) {
        if (key != "default") return css_[key] = font("default");
        static const FontCss none{"16px sans-serif", 13, 16};
        return none;
    }
    FontCss f;
    f.css = css_of(*wanted, 1);
    f.ascent = rj_font_ascent(f.css.c_str());
    f.height = rj_font_height(f.css.c_str());
    return css_[key] = f;
}

// Fills the screen's device rectangle, leaving the letterbox alone
void WebCanvas::clear(Color c) {
    begin_frame();  // drawn without a draw list, a frame begins with its clear
    const DeviceRect d = device_screen_rect(view());
    rj_clear(surface_, d.x, d.y, d.w, d.h, pack_rgba(c));
}

void WebCanvas::fill_rect(double x1, double y1, double x2, double y2) {
    double left = off_x_ + std::min(x1, x2) * scale_, right = off_x_ + std::max(x1, x2) * scale_;
    double top = off_y_ + std::min(y1, y2) * scale_, bottom = off_y_ + std::max(y1, y2) * scale_;
    // Thinner than a device pixel: one whole device pixel on the centre line.
    if (bottom - top < 1) {
        top = std::floor((top + bottom) / 2);
        bottom = top + 1;
    }
    if (right - left < 1) {
        left = std::floor((left + right) / 2);
        right = left + 1;
    }
    double l = std::lround(left), t = std::lround(top);
    rj_fill(surface_, l, t, std::lround(right - left), std::lround(bottom - top),
            pack_rgba(color_));
}

// The device row a text's box starts on, by the current alignment
double WebCanvas::text_top(double y, const FontCss& f) const {
    double top = off_y_ + y * scale_;
    if (valign_ == VAlign::Middle) top -= f.height / 2;
    if (valign_ == VAlign::Bottom) top -= f.height;
    return double(std::lround(top));
}

// A text's measures in a font, asked of the page once and kept
const WebCanvas::TextExtent& WebCanvas::extent(const FontCss& f, const std::string& text) {
    auto key = std::make_pair(f.css, text);
    auto it = extents_.find(key);
    if (it != extents_.end()) return it->second;
    if (extents_.size() >= kTextExtents) extents_.clear();
    double m[5] = {};
    rj_text_extent(f.css.c_str(), text.c_str(), m);
    return extents_[key] = TextExtent{m[0], m[1], m[2], m[3], m[4]};
}

void WebCanvas::draw_text(double x, double y, const std::string& text) {
    if (text.empty()) return;
    const FontCss& f = font(font_);
    rj_text(surface_, f.css.c_str(), text.c_str(), double(std::lround(off_x_ + x * scale_)),
            text_top(y, f) + f.ascent, pack_rgba(color_));
}

// The text's box (its advance by the font's height) and its ink, with a
// device pixel round the ink for its smoothed edges
DeviceRect WebCanvas::text_rect(double x, double y, const std::string& text) {
    if (text.empty()) return DeviceRect{};
    const FontCss& f = font(font_);
    const TextExtent& e = extent(f, text);
    const double left = double(std::lround(off_x_ + x * scale_)), top = text_top(y, f);
    const double baseline = top + f.ascent;
    const int l = int(std::floor(std::min(left, left - e.left - 1)));
    const int t = int(std::floor(std::min(top, baseline - e.above - 1)));
    const int r = int(std::ceil(std::max(left + e.advance, left + e.right + 1)));
    const int b = int(std::ceil(std::max(top + f.height, baseline + e.below + 1)));
    return DeviceRect{l, t, r - l, b - t};
}

double WebCanvas::text_width(const std::string& text) {
    if (text.empty()) return 0;
    const FontCss& f = font(font_);
    return std::round(extent(f, text).advance) / scale_;
}

// Drawing goes only inside the rectangle, or everywhere again
void WebCanvas::set_clip(std::optional<DeviceRect> clip) {
    if (clip)
        rj_clip(surface_, 1, clip->x, clip->y, clip->w, clip->h);
    else
        rj_clip(surface_, 0, 0, 0, 0, 0);
}

// Known once the art has been composed at this scale and the page has
// looked at its pixels: at once on the offscreen picture, on the page just
// after the frame that composed it (so that no frame waits for it)
bool WebCanvas::art_opaque(const Art& art, int frame) {
    CachedArt* e = art_.find(art, frame);
    if (!e) return false;
    if (!e->opaque_known) {
        const int looked = rj_art_opaque(int(e->handle), surface_ == 1);
        e->opaque_known = looked >= 0;
        e->opaque = looked == 1;
    }
    return e->opaque;
}

// Sets one text over a composed art, in device pixels, fitted to its box
// (a smaller size, lines broken, the rest cut with an ellipsis: see
// fit_text); the page draws the lines as given.
void WebCanvas::set_text(int id, const ArtText& t) {
    if (t.text.empty()) return;
    const FontCss& f = font(t.font);
    const double bw = t.w * scale_, bh = t.h * scale_;
    const std::string_view text = box_share(t.text, bw, bh, f.height, f.height);
    TextMeasure measure;
    measure.width = [&](std::string_view line, double k) {
        double out[5] = {0, 0, 0, 0, 0};
        rj_text_extent(css_at(t.font, k).c_str(), std::string(line).c_str(), out);
        return out[0];
    };
    measure.line_height = [&](double k) { return rj_font_height(css_at(t.font, k).c_str()); };
    const FittedText fitted = fit_text(text, bw, bh, t.wrap, measure);
    std::string lines;
    for (const std::string& l : fitted.lines) lines += (lines.empty() ? "" : "\n") + l;
    rj_art_text(id, lines.c_str(), css_at(t.font, fitted.scale).c_str(), pack_rgba(t.color),
                t.x * scale_, t.y * scale_, bw, bh, int(t.halign), int(t.valign), 0);
}

// The CSS of a font at a share of its size on this scale.
std::string WebCanvas::css_at(const std::string& name, double k) {
    const std::string key = name.empty() ? "default" : name;
    for (const FontSpec& f : fonts_)
        if (f.name == key) return css_of(f, k);
    if (key != "default") return css_at("default", k);
    return std::to_string(std::max(1, int(std::lround(16 * k)))) + "px sans-serif";
}

// A font's CSS at a share of its size (a font the page could not load
// falls back to the browser's own sans-serif).
std::string WebCanvas::css_of(const FontSpec& font, double k) const {
    const int px = std::max(1, int(std::lround(font.size * scale_ * k)));
    return std::to_string(px) + "px \"" + family_of(font.file) + "\", sans-serif";
}

// Composes one frame of an art with its texts; a missing image gives a plain
// shape of the art's fill colour with its label.
void WebCanvas::compose(int id, int w, int h, const Art& art, int frame) {
    rj_art_begin(id, w, h);
    bool drawn = false;
    if (!art.frames.empty()) {
        size_t i = std::clamp<size_t>(size_t(std::max(0, frame)), 0, art.frames.size() - 1);
        drawn = rj_art_image(id, art.frames[i].c_str()) != 0;
        if (!drawn) report_once("cannot read image " + assets_dir_ + "/" + art.frames[i]);
    }
    if (!drawn) {
        rj_art_fill(id, pack_rgba(art.fill));
        if (!art.label.empty())
            set_text(id, ArtText{art.label, "", kBlack, 0, 0, art.w, art.h, HAlign::Center,
                                 VAlign::Middle, true});
    }
    for (const ArtText& t : art.texts) set_text(id, t);
}

// The art composed at this scale: found in the cache or composed now.
CachedArt& WebCanvas::composed(const Art& art, int frame) {
    CachedArt* e = art_.find(art, frame);
    if (!e) {
        CachedArt c;
        c.handle = uintptr_t(next_id_++);
        c.opaque_known = false;  // looked at when first asked
        c.w = std::max(1, int(std::lround(art.w * scale_)));
        c.h = std::max(1, int(std::lround(art.h * scale_)));
        art_.make_room(c.bytes(), art_spare_bytes(view()));
        compose(int(c.handle), c.w, c.h, art, frame);
        e = &art_.insert(art, frame, c);
    }
    art_.use(*e);
    return *e;
}

void WebCanvas::draw_art(const Art& art, int frame, double x, double y) {
    if (art.empty()) return;
    CachedArt* e = &composed(art, frame);
    rj_art_draw(surface_, int(e->handle), double(std::lround(off_x_ + (x - art.ox) * scale_)),
                double(std::lround(off_y_ + (y - art.oy) * scale_)));
}

// The composed art's edge rows and columns stretched over the page's
// canvas around the screen.
void WebCanvas::continue_edges(const Art& art, int frame) {
    if (art.empty()) return;
    const CachedArt& e = composed(art, frame);
    set_clip(std::nullopt);
    rj_art_edges(surface_, int(e.handle), double(std::lround(off_x_)), double(std::lround(off_y_)));
}

}  // namespace plat
