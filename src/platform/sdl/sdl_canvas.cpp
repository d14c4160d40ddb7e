#include "platform/sdl/sdl_canvas.h"

#include <SDL_image.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "platform/files.h"
#include "platform/image_check.h"
#include "platform/log.h"
#include "platform/text_fit.h"

namespace plat {

namespace {

// The texts kept: at most this many (and at most kTextCacheBytes), beyond
// those of this frame and the one before.
constexpr size_t kTextCacheSize = 256;
// A picture of this many bytes and more is large: the allocator maps it on
// its own (run_main), away from the heap.
constexpr size_t kLargePictureBytes = size_t(1) << 20;
// A text drawn with no box (a time, a label) is set up to this many characters.
constexpr size_t kMaxFreeTextChars = 200;

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A blank RGBA surface of w x h device pixels.
SDL_Surface* blank_surface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    return s;
}

// Whether every pixel of an RGBA32 surface is fully opaque.
bool opaque(SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(s)) return false;
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

// Makes every pixel of an RGBA32 surface opaque.
void set_opaque(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) row[x * 4 + 3] = 255;
    }
}

// Whether the folder that holds a file is there: where it is not, the
// start named it once and its files are not named one by one.
bool folder_of_file_exists(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    struct stat st {};
    return stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, std::string assets_dir, std::vector<FontSpec> fonts)
    : renderer_(renderer),
      assets_dir_(std::move(assets_dir)),
      fonts_(std::move(fonts)),
      art_cache_([](uintptr_t tex) { SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(tex)); }) {
    if (!TTF_WasInit()) TTF_Init();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlCanvas::~SdlCanvas() {
    drop_caches();
    close_fonts();
}

void SdlCanvas::drop_caches() {
    art_cache_.clear();
    drop_all_texts();
}

// Lets go of every text kept.
void SdlCanvas::drop_all_texts() {
    for (auto& [k, t] : text_cache_) SDL_DestroyTexture(t.tex);
    text_cache_.clear();
    text_order_.clear();
    text_bytes_ = 0;
}

// A new scale re-rasterises art and text at the new device size.
void SdlCanvas::set_view(double scale, double offset_x, double offset_y) {
    if (scale != scale_) {
        drop_caches();
        close_fonts();
    }
    scale_ = scale;
    off_x_ = offset_x;
    off_y_ = offset_y;
}

// Names a missing or broken file once, in one line on stderr.
void SdlCanvas::report_once(const std::string& what) {
    if (reported_.insert(what).second) log_line(LogCategory::App, what);
}

// The font of that name at the device scale; "" is the default font. One
// font file is open once, whatever the sizes it is used at: its size is set
// as it is asked for (a face and its tables are some 400 KB).
TTF_Font* SdlCanvas::font(const std::string& name) {
    const std::string key = name.empty() ? "default" : name;
    auto it = chosen_fonts_.find(key);
    if (it == chosen_fonts_.end()) it = chosen_fonts_.emplace(key, choose_font(key)).first;
    const ChosenFont& c = it->second;
    if (!c.file) return nullptr;
    if (c.file->size != c.size && TTF_SetFontSize(c.file->font, c.size) == 0) c.file->size = c.size;
    return c.file->font;
}

// Opens the font of that name (or the default in its place) at the scale.
SdlCanvas::ChosenFont SdlCanvas::choose_font(const std::string& key) {
    for (const FontSpec& wanted : fonts_) {
        if (wanted.name != key) continue;
        const int size = std::max(1, int(std::lround(wanted.size * scale_)));
        std::string path = assets_dir_ + "/" + wanted.file, why;
        auto open = open_files_.find(path);
        if (open != open_files_.end()) return ChosenFont{&open->second, size};
        TTF_Font* f = nullptr;
        if (check_file(path, kMaxFontBytes, why))
            f = TTF_OpenFont(path.c_str(), size);
        else if (!folder_of_file_exists(path))
            break;
        if (f) return ChosenFont{&open_files_.emplace(path, FontFile{f, size}).first->second, size};
        report_once("cannot read font " + printable(path, kWholePath) + ": " +
                    (why.empty() ? std::string(TTF_GetError()) : why));
        break;
    }
    if (key != "default") {
        font("default");
        return chosen_fonts_.at("default");
    }
    return ChosenFont{};
}

// Closes every open font file.
void SdlCanvas::close_fonts() {
    chosen_fonts_.clear();
    for (auto& [path, file] : open_files_) TTF_CloseFont(file.font);
    open_files_.clear();
}

// Loads an image file rasterised to w x h device pixels, or nullptr. A file
// refused before decoding (too large, an SVG cut short or beyond what the
// rasteriser can draw in bounded time) is named and shown as the plain shape.
SDL_Surface* SdlCanvas::load_image(const std::string& file, int w, int h) {
    const std::string path = assets_dir_ + "/" + file;
    const std::string name = "cannot read image " + printable(path, kWholePath);
    std::string bytes, why;
    if (!read_file(path, kMaxImageBytes, bytes, why)) {
        if (folder_of_file_exists(path)) report_once(name + ": " + why);
        return nullptr;
    }
    const bool svg = ends_with(file, ".svg");
    why = svg ? svg_refusal(bytes) : png_refusal(bytes);
    if (!why.empty()) {
        report_once(name + ": " + why);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* img = svg ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    if (!img || img->w <= 0 || img->h <= 0) {
        if (img) SDL_FreeSurface(img);
        report_once(name);
        return nullptr;
    }
    return img;
}

// Loads an icon as any art, then scales it down to fit side x side with
// linear filtering
SDL_Surface* SdlCanvas::load_icon(const std::string& file, int side) {
    SDL_Surface* img = load_image(file, side, side);
    if (!img || (img->w <= side && img->h <= side)) return img;
    const double k = std::min(double(side) / img->w, double(side) / img->h);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(img);
    if (!rgba) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, int(std::lround(rgba->w * k))),
                                                      std::max(1, int(std::lround(rgba->h * k))),
                                                      32, SDL_PIXELFORMAT_RGBA32);
    if (out && SDL_SoftStretchLinear(rgba, nullptr, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_FreeSurface(rgba);
    return out;
}

// Sets one text over an art's surface, fitted to its box (a smaller size,
// lines broken, the rest cut with an ellipsis: see fit_text), only as much
// of it as the box could show looked at.
void SdlCanvas::blit_text(SDL_Surface* dst, const ArtText& t) {
    TTF_Font* f = font(t.font);
    if (!f || t.text.empty()) return;
    ChosenFont& chosen = chosen_fonts_.at(t.font.empty() ? "default" : t.font);
    // The font set to a share of its size.
    auto at = [&](double k) {
        const int px = std::max(1, int(std::lround(chosen.size * k)));
        if (chosen.file->size != px && TTF_SetFontSize(f, px) == 0) chosen.file->size = px;
    };
    const double bw = t.w * scale_, bh = t.h * scale_;
    const std::string_view text = box_share(t.text, bw, bh, TTF_FontHeight(f), TTF_FontLineSkip(f));
    TextMeasure measure;
    measure.width = [&](std::string_view line, double k) {
        at(k);
        int w = 0, h = 0;
        const std::string s(line);
        return TTF_SizeUTF8(f, s.c_str(), &w, &h) == 0 ? double(w) : 0.0;
    };
    measure.line_height = [&](double k) {
        at(k);
        return double(TTF_FontLineSkip(f));
    };
    const FittedText fitted = fit_text(text, bw, bh, t.wrap, measure);
    at(fitted.scale);
    const double skip = TTF_FontLineSkip(f);
    const double block = skip * double(fitted.lines.size());
    const double bx = t.x * scale_, by = t.y * scale_;
    double py = t.valign == VAlign::Top      ? by
                : t.valign == VAlign::Middle ? by + (bh - block) / 2
                                             : by + bh - block;
    SDL_Color c{t.color.r, t.color.g, t.color.b, t.color.a};
    for (const std::string& line : fitted.lines) {
        SDL_Surface* s = line.empty() ? nullptr : TTF_RenderUTF8_Blended(f, line.c_str(), c);
        if (s) {
            double px = t.halign == HAlign::Left     ? bx
                        : t.halign == HAlign::Center ? bx + (bw - s->w) / 2
                                                     : bx + bw - s->w;
            SDL_Rect r{int(std::lround(px)), int(std::lround(py)), s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(s, nullptr, dst, &r);
            SDL_FreeSurface(s);
        }
        py += skip;
    }
}

// Rasterises one frame of an art, its texts set over it. A missing image
// gives a plain shape of the art's fill colour with its label.
SDL_Surface* SdlCanvas::compose(const Art& art, int frame) {
    int w = device_size(art.w, view());
    int h = device_size(art.h, view());
    // The image is loaded before the surface it is set on is made, so that
    // the rasteriser's own memory is given back before that surface is taken.
    SDL_Surface* img = nullptr;
    if (!art.frames.empty()) {
        size_t i = std::clamp<size_t>(size_t(std::max(0, frame)), 0, art.frames.size() - 1);
        img = load_image(art.frames[i], w, h);
    }
    SDL_Surface* out = blank_surface(w, h);
    if (!out) {
        if (img) SDL_FreeSurface(img);
        return nullptr;
    }
    if (img) {
        // Copied, not blended: blending onto the clear surface would darken
        // every part that is not opaque (a tinted lens, a soft shadow, the
        // edges) by its own transparency, drawn over the page once more.
        SDL_SetSurfaceBlendMode(img, SDL_BLENDMODE_NONE);
        SDL_Rect dst{0, 0, w, h};
        if (img->w == w && img->h == h)
            SDL_BlitSurface(img, nullptr, out, &dst);
        else
            SDL_BlitScaled(img, nullptr, out, &dst);
        SDL_FreeSurface(img);
    } else {
        Color c = art.fill;
        SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, c.r, c.g, c.b, c.a));
        if (!art.label.empty())
            blit_text(out, ArtText{art.label, "", kBlack, 0, 0, art.w, art.h, HAlign::Center,
                                   VAlign::Middle, true});
    }
    // Texts set over an opaque picture leave it opaque. SDL's blitter works
    // out the alpha only nearly (254 at the edges of a text), which would
    // let what lies under the picture show through.
    const bool opaque_image = !art.texts.empty() && opaque(out);
    for (const ArtText& t : art.texts) blit_text(out, t);
    if (opaque_image) set_opaque(out);
    return out;
}

// Rasterises one frame of an art into a texture.
CachedArt SdlCanvas::rasterise(const Art& art, int frame) {
    CachedArt e;
    SDL_Surface* s = compose(art, frame);
    if (!s) return e;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    e.opaque = tex && opaque(s);
    e.w = s->w;
    e.h = s->h;
    SDL_FreeSurface(s);
    if (!tex) return e;
    // Opaque art (backgrounds, pages) is copied without blending: much cheaper.
    SDL_SetTextureBlendMode(tex, e.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    e.handle = reinterpret_cast<uintptr_t>(tex);
    return e;
}

// Fills the screen's device rectangle, leaving a window's letterbox alone
void SdlCanvas::clear(Color c) {
    begin_frame();  // drawn without a draw list, a frame begins with its clear
    DeviceRect d = device_screen_rect(view());
    SDL_Rect screen{d.x, d.y, d.w, d.h};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &screen);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlCanvas::fill_rect(double x1, double y1, double x2, double y2) {
    DeviceRect d = device_fill_rect(view(), x1, y1, x2, y2);
    SDL_Rect r{d.x, d.y, d.w, d.h};
    SDL_SetRenderDrawColor(renderer_, color_.r, color_.g, color_.b, color_.a);
    SDL_RenderFillRect(renderer_, &r);
}

// Drawing goes only inside the rectangle, or everywhere again
void SdlCanvas::set_clip(std::optional<DeviceRect> clip) {
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
    SDL_RenderSetClipRect(renderer_, &r);
}

// A frame begins. It may begin twice (its draw list's replay, then its
// clear): the texts' frame moves on only where texts were used since.
void SdlCanvas::begin_frame() {
    art_cache_.begin_frame();
    if (texts_used_) ++frame_;
    texts_used_ = false;
}

// Lets go of the texts drawn longest ago until those kept are at most
// keep_count taking at most keep_bytes, or until the rest were used in this
// frame or the one before: a frame's texts are measured as its draw list
// records it, before the frame begins on the canvas, and drawn after
void SdlCanvas::drop_texts(size_t keep_bytes, size_t keep_count) {
    while (!text_order_.empty() && (text_bytes_ > keep_bytes || text_cache_.size() > keep_count)) {
        auto old = text_cache_.find(text_order_.front());
        if (old->second.used_in + 1 >= frame_) break;
        text_bytes_ -= old->second.bytes();
        SDL_DestroyTexture(old->second.tex);
        text_cache_.erase(old);
        text_order_.pop_front();
    }
}

// The bytes a text kept takes: its texture and its shape.
size_t SdlCanvas::Texture::bytes() const {
    return size_t(w) * size_t(h) * 4 + shape.size();
}

// Renders a text in a colour into a texture that can be written to (made
// where t has none), and keeps its shape where asked: the font renders a
// text in one colour with its shape in the alpha alone
void SdlCanvas::render_text(TTF_Font* f, const std::string& text, Color c, Texture& t,
                            bool keep_shape) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{c.r, c.g, c.b, c.a});
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = argb;
    }
    ++text_rendered_;
    if (!s) return;
    if (t.tex && (t.w != s->w || t.h != s->h)) {
        SDL_DestroyTexture(t.tex);
        t.tex = nullptr;
    }
    if (!t.tex)
        t.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  s->w, s->h);
    if (t.tex && SDL_UpdateTexture(t.tex, nullptr, s->pixels, s->pitch) == 0) {
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        t.w = s->w;
        t.h = s->h;
        t.color = c;
        t.shape.resize(keep_shape ? size_t(t.w) * size_t(t.h) : 0);
        for (int y = 0; keep_shape && y < t.h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < t.w; ++x)
                t.shape[size_t(y) * size_t(t.w) + size_t(x)] = uint8_t(row[x] >> 24);
        }
    } else if (t.tex) {
        SDL_DestroyTexture(t.tex);
        t.tex = nullptr;
    }
    SDL_FreeSurface(s);
}

// A text's pixels in another colour: one of the same alpha is written from
// its shape, the same pixels the font would render. The first time (the
// shape is kept only of a text drawn in more than one colour), or in
// another alpha, it is rendered again.
void SdlCanvas::color_text(Texture& t, Color c) {
    if (!t.tex || t.color == c) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (!t.shape.empty() && t.color.a == c.a &&
        SDL_LockTexture(t.tex, nullptr, &pixels, &pitch) == 0) {
        const uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        for (int y = 0; y < t.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            const uint8_t* shape = t.shape.data() + size_t(y) * size_t(t.w);
            for (int x = 0; x < t.w; ++x) row[x] = (uint32_t(shape[x]) << 24) | rgb;
        }
        SDL_UnlockTexture(t.tex);
        t.color = c;
        return;
    }
    const auto& [fname, text] = *t.in_order;
    const size_t before = t.bytes();
    if (TTF_Font* f = font(fname)) render_text(f, text, c, t, true);
    text_bytes_ = text_bytes_ - before + t.bytes();
}

// A text's texture in the current scale, kept in a small cache from which
// the text drawn longest ago goes first (never one of this frame or the one
// before); one found there is looked up without copying its text. A new
// one is rendered in the current colour.
SdlCanvas::Texture& SdlCanvas::text_texture(const std::string& fname, std::string_view text) {
    auto it = text_cache_.find(TextView{fname, text});
    if (it != text_cache_.end()) {
        text_order_.splice(text_order_.end(), text_order_, it->second.in_order);
        it->second.used_in = frame_;
        texts_used_ = true;
        return it->second;
    }
    TextKey key{fname, std::string(text)};
    Texture t;
    t.used_in = frame_;
    texts_used_ = true;
    if (TTF_Font* f = font(fname)) render_text(f, key.second, color_, t, false);
    const size_t bytes = t.bytes();
    drop_texts(kTextCacheBytes - std::min(bytes, kTextCacheBytes), kTextCacheSize - 1);
    text_bytes_ += bytes;
    t.in_order = text_order_.insert(text_order_.end(), key);
    return text_cache_.emplace(std::move(key), std::move(t)).first->second;
}

// Where a text's texture lands, by the current font and alignment
DeviceRect SdlCanvas::text_rect(double x, double y, const std::string& text) {
    if (text.empty()) return DeviceRect{};
    const Texture& t = free_text_texture(text);
    if (!t.tex) return DeviceRect{};
    double top = off_y_ + y * scale_;
    if (valign_ == VAlign::Middle) top -= t.h / 2.0;
    if (valign_ == VAlign::Bottom) top -= t.h;
    return DeviceRect{device_round(off_x_ + x * scale_), device_round(top), t.w, t.h};
}

// A text drawn with no box, cut to its longest, in the current font and colour
SdlCanvas::Texture& SdlCanvas::free_text_texture(const std::string& text) {
    return text_texture(
        font_, std::string_view(text).substr(0, fitting_bytes(text, kMaxFreeTextChars, 1)));
}

void SdlCanvas::draw_text(double x, double y, const std::string& text) {
    DeviceRect d = text_rect(x, y, text);
    if (d.empty()) return;
    Texture& t = free_text_texture(text);
    color_text(t, color_);
    SDL_Rect dst{d.x, d.y, d.w, d.h};
    SDL_RenderCopy(renderer_, t.tex, nullptr, &dst);
}

double SdlCanvas::text_width(const std::string& text) {
    if (text.empty()) return 0;
    const Texture& t = free_text_texture(text);  // the width of what is drawn
    return t.tex ? t.w / scale_ : 0;
}

// The cached frame of an art, rasterised now if it is not there. Before a
// large picture (a page, a background: 14 MB at 1620 x 2160, made twice
// over while it is rasterised) the texts kept go, rendered again as they are
// drawn, and the heap's free pages are given back: texts are small blocks
// in the heap, and the pages of those let go stay resident until given back.
CachedArt& SdlCanvas::cached_art(const Art& art, int frame) {
    if (CachedArt* e = art_cache_.find(art, frame)) return *e;
    const size_t bytes =
        size_t(device_size(art.w, view())) * size_t(device_size(art.h, view())) * 4;
    art_cache_.make_room(bytes, art_spare_bytes(view()));
    if (bytes >= kLargePictureBytes) {
        drop_all_texts();
        malloc_trim(0);
    }
    return art_cache_.insert(art, frame, rasterise(art, frame));
}

// Known once the art has been rasterised at this scale
bool SdlCanvas::art_opaque(const Art& art, int frame) {
    const CachedArt* e = art_cache_.find(art, frame);
    return e && e->opaque;
}

// Rasterised now unless it is already there
void SdlCanvas::prepare_art(const Art& art, int frame) {
    if (art.empty() || art_cache_.find(art, frame)) return;
    art_cache_.begin_ahead();
    art_cache_.use_ahead(cached_art(art, frame));
}

void SdlCanvas::draw_art(const Art& art, int frame, double x, double y) {
    if (art.empty()) return;
    CachedArt& e = cached_art(art, frame);
    art_cache_.use(e);
    if (!e.handle) return;
    DeviceRect d = device_art_rect(view(), art, x, y);
    SDL_Rect dst{d.x, d.y, e.w, e.h};
    SDL_RenderCopy(renderer_, reinterpret_cast<SDL_Texture*>(e.handle), nullptr, &dst);
}

// The art's texture, its edge rows and columns stretched over the window
// around the screen.
void SdlCanvas::continue_edges(const Art& art, int frame) {
    CachedArt& e = cached_art(art, frame);
    art_cache_.use(e);
    if (!e.handle) return;
    auto* tex = reinterpret_cast<SDL_Texture*>(e.handle);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    set_clip(std::nullopt);
    const DeviceRect d = device_art_rect(view(), art, art.ox, art.oy);
    const int below = d.y + e.h, right = d.x + e.w;
    const struct {
        SDL_Rect src, dst;
    } edges[] = {
        {{0, 0, e.w, 1}, {d.x, 0, e.w, d.y}},                      // above
        {{0, e.h - 1, e.w, 1}, {d.x, below, e.w, out_h - below}},  // below
        {{0, 0, 1, e.h}, {0, d.y, d.x, e.h}},                      // left
        {{e.w - 1, 0, 1, e.h}, {right, d.y, out_w - right, e.h}},  // right
    };
    for (const auto& edge : edges)
        if (edge.dst.w > 0 && edge.dst.h > 0) SDL_RenderCopy(renderer_, tex, &edge.src, &edge.dst);
}

}  // namespace plat
