// The canvas on a page's 2D canvas: rectangles and texts are drawn by the
// browser, art is composed once at the device scale from its SVG file
// (drawn by the browser's SVG renderer, so it stays crisp at 3x) with its
// texts set over it, and kept until the scale changes.
//
// Texts are laid out as on the desktop: one line sits in a box of the font's
// height; a wrapped text breaks at spaces within its box's width (a word
// wider than the box within the word), every line one font height below the
// last, each aligned on its own; the block is aligned in the box.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/art_cache.h"
#include "platform/canvas.h"

namespace plat {

class WebCanvas : public Canvas {
public:
    // surface: 0 the page's canvas, 1 the offscreen picture.
    WebCanvas(int surface, std::string assets_dir, std::vector<FontSpec> fonts);
    ~WebCanvas() override;
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Maps screen pixels to device pixels: device = offset + screen * scale.
    void set_view(double scale, double offset_x, double offset_y);

    void set_color(Color c) override { color_ = c; }
    void set_font(const std::string& font) override { font_ = font; }
    void set_valign(VAlign v) override { valign_ = v; }
    void clear(Color c) override;
    void fill_rect(double x1, double y1, double x2, double y2) override;
    void draw_text(double x, double y, const std::string& text) override;
    void draw_art(const Art& art, int frame, double x, double y) override;
    double text_width(const std::string& text) override;
    View view() const override { return View{scale_, off_x_, off_y_}; }
    void begin_frame() override { art_.begin_frame(); }
    DeviceRect text_rect(double x, double y, const std::string& text) override;
    void set_clip(std::optional<DeviceRect> clip) override;
    void continue_edges(const Art& art, int frame) override;
    bool art_opaque(const Art& art, int frame) override;
    // Forgets every composed art, composed again when next drawn (with the
    // image files that have come since).
    void drop_art();

private:
    struct FontCss {
        std::string css;  // e.g. 28px "rj-Andika-Bold"
        double ascent = 0, height = 0;
    };
    // A text's measures in a font, in device pixels from its pen position.
    struct TextExtent {
        double advance = 0, left = 0, right = 0, above = 0, below = 0;
    };

    const FontCss& font(const std::string& name);
    std::string css_at(const std::string& name, double k);
    std::string css_of(const FontSpec& font, double k) const;
    const TextExtent& extent(const FontCss& f, const std::string& text);
    double text_top(double y, const FontCss& f) const;
    void compose(int id, int w, int h, const Art& art, int frame);
    CachedArt& composed(const Art& art, int frame);
    void set_text(int id, const ArtText& t);
    void report_once(const std::string& what);

    int surface_;
    std::string assets_dir_;
    std::vector<FontSpec> fonts_;
    double scale_ = 1, off_x_ = 0, off_y_ = 0;
    Color color_ = kBlack;
    std::string font_;
    VAlign valign_ = VAlign::Top;
    std::map<std::string, FontCss> css_;
    std::map<std::pair<std::string, std::string>, TextExtent> extents_;  // css font, text
    ArtCache art_;  // handles are the page's art ids
    int next_id_;
    std::set<std::string> reported_;
};

}  // namespace plat
