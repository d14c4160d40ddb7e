// The canvas on an SDL renderer: a window's, or a software renderer on an
// offscreen surface for headless runs.
//
// Screen pixels (480 x 640) map to device pixels by a scale and an offset,
// so the window letterboxes. Art is rasterised at the device scale when first
// drawn (SVG stays crisp at 2x and 3x) and kept until the scale changes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/art_cache.h"
#include "platform/canvas.h"

namespace plat {

class SdlCanvas : public Canvas {
public:
    // The bytes the texts kept may take (their device pixels, and the shape
    // of a text drawn in more than one colour), beyond the texts of this
    // frame and the one before: those are kept whatever their bytes, so
    // that a frame never renders again what the frame before it used. At a
    // large scale a text is large (a time at 1620 x 2160 is 39 KB, a lyric
    // word several times that).
    static constexpr size_t kTextCacheBytes = size_t(1) << 20;

    SdlCanvas(SDL_Renderer* renderer, std::string assets_dir, std::vector<FontSpec> fonts);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // Maps screen pixels to device pixels: device = offset + screen * scale.
    void set_view(double scale, double offset_x, double offset_y);
    double scale() const { return scale_; }

    void set_color(Color c) override { color_ = c; }
    void set_font(const std::string& font) override { font_ = font; }
    void set_valign(VAlign v) override { valign_ = v; }
    void clear(Color c) override;
    void fill_rect(double x1, double y1, double x2, double y2) override;
    void draw_text(double x, double y, const std::string& text) override;
    void draw_art(const Art& art, int frame, double x, double y) override;
    double text_width(const std::string& text) override;
    View view() const override { return View{scale_, off_x_, off_y_}; }
    DeviceRect text_rect(double x, double y, const std::string& text) override;
    void set_clip(std::optional<DeviceRect> clip) override;
    void continue_edges(const Art& art, int frame) override;
    bool art_opaque(const Art& art, int frame) override;
    void prepare_art(const Art& art, int frame) override;
    void begin_frame() override;
    // Bytes of the texts held (textures and shapes), and how many texts
    // were rendered.
    size_t text_bytes() const { return text_bytes_; }
    uint64_t text_rendered() const { return text_rendered_; }

    // An image file of the assets as a window's icon: through the same
    // checks as any art, scaled down to fit side x side pixels; null (named
    // once on stderr) where it cannot be read. The caller frees it.
    SDL_Surface* load_icon(const std::string& file, int side);

private:
    // A text is kept once, whatever colours it is drawn in: drawn in
    // another colour, its texture is written over in that colour from the
    // shape kept beside it (a lit word is not rendered anew, and no texture
    // is made for it).
    using TextKey = std::pair<std::string, std::string>;  // font, text
    using TextView = std::pair<std::string_view, std::string_view>;
    // Orders the texts kept by font and text, and finds one by views of
    // them, with no strings made
    struct TextOrder {
        using is_transparent = void;
        static TextView view(const TextKey& k) { return {k.first, k.second}; }
        static const TextView& view(const TextView& v) { return v; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
    };
    struct Texture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;                       // device pixels
        Color color;                            // the colour its pixels are in
        std::vector<uint8_t> shape;             // the alpha of each pixel, row by row, or none
        uint64_t used_in = 0;                   // the frame that used it last
        std::list<TextKey>::iterator in_order;  // its place in text_order_
        size_t bytes() const;
    };

    struct FontFile {
        TTF_Font* font = nullptr;
        int size = 0;  // the size it is set to now
    };
    struct ChosenFont {
        FontFile* file = nullptr;  // null where neither it nor the default can be read
        int size = 0;
    };

    TTF_Font* font(const std::string& name);
    ChosenFont choose_font(const std::string& key);
    void close_fonts();
    SDL_Surface* load_image(const std::string& file, int w, int h);
    SDL_Surface* compose(const Art& art, int frame);
    CachedArt rasterise(const Art& art, int frame);
    CachedArt& cached_art(const Art& art, int frame);
    void blit_text(SDL_Surface* dst, const ArtText& t);
    Texture& text_texture(const std::string& font, std::string_view text);
    Texture& free_text_texture(const std::string& text);
    void render_text(TTF_Font* f, const std::string& text, Color c, Texture& t, bool keep_shape);
    void color_text(Texture& t, Color c);
    void drop_texts(size_t keep_bytes, size_t keep_count);
    void drop_caches();
    void drop_all_texts();
    void report_once(const std::string& what);

    SDL_Renderer* renderer_;
    std::string assets_dir_;
    std::vector<FontSpec> fonts_;
    double scale_ = 1, off_x_ = 0, off_y_ = 0;
    Color color_ = kBlack;
    std::string font_;
    VAlign valign_ = VAlign::Top;

    std::map<std::string, FontFile> open_files_;      // by path
    std::map<std::string, ChosenFont> chosen_fonts_;  // by font name

    ArtCache art_cache_;  // handles are SDL_Texture pointers
    std::map<TextKey, Texture, TextOrder> text_cache_;
    std::list<TextKey> text_order_;  // drawn longest ago first, to bound the text cache
    size_t text_bytes_ = 0;
    uint64_t text_rendered_ = 0;
    uint64_t frame_ = 0;       // frames begun that used texts
    bool texts_used_ = false;  // since the frame began
    std::set<std::string> reported_;
};

}  // namespace plat
