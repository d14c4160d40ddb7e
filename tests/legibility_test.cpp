// Legibility measured on the headless screenshots: each song page's number
// and title reach a contrast of 4.5:1 against what is behind them (WCAG
// relative luminance), at scale 1 and 2.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/looks.h"
#include "common/song_count.h"
#include "harness.h"
#include "screens/song_screen.h"
#include "temp_dir.h"

namespace {

using harness::AppSession;
using testing_support::TempDir;

// WCAG relative luminance of an sRGB colour.
double luminance(double r, double g, double b) {
    auto lin = [](double c) {
        c /= 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double contrast(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A screenshot's pixels, RGBA.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[size_t(y * w + x) * 4]; }
};

Picture load(const std::string& file) {
    Picture p;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> raw(IMG_Load(file.c_str()),
                                                             SDL_FreeSurface);
    if (!raw) return p;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
        SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    p.w = s->w;
    p.h = s->h;
    p.px.resize(size_t(p.w * p.h) * 4);
    for (int y = 0; y < p.h; ++y)
        std::copy_n(static_cast<uint8_t*>(s->pixels) + y * s->pitch, p.w * 4,
                    &p.px[size_t(y * p.w) * 4]);
    return p;
}

// The lowest contrast between a text of colour `ink` drawn in the box (screen
// pixels) and the pixels around its letters: the text is the pixels near its
// colour; what lies within 2 pixels of them is their own soft edge; the rest
// of the letters' bounding box, widened by 3 pixels, is what is behind them.
// Pixels inside `skip` (the decorations drawn in front of the page, which
// are not behind the text) count as neither. 0 when no text shows in the box.
double text_contrast(const Picture& p, double scale, plat::Rect box, plat::Color ink,
                     const std::vector<plat::Rect>& skip) {
    int x0 = int(box.left * scale), y0 = int(box.top * scale);
    int x1 = int(box.right * scale), y1 = int(box.bottom * scale);
    int w = x1 - x0, h = y1 - y0;
    auto skipped = [&](int x, int y) {
        for (const plat::Rect& r : skip)
            if (r.contains((x0 + x + 0.5) / scale, (y0 + y + 0.5) / scale)) return true;
        return false;
    };
    // Pixels near the text's colour, then kept as the text only in pieces
    // that could be letters: none touching the box's edge (a pale stretch of
    // the page below the band is near white too).
    std::vector<char> near(size_t(w * h), 0), text(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = p.at(x0 + x, y0 + y);
            near[size_t(y * w + x)] =
                !skipped(x, y) && std::hypot(c[0] - ink.r, c[1] - ink.g, c[2] - ink.b) <= 30;
        }
    int left = w, right = -1, top = h, bottom = -1;
    std::vector<char> seen(size_t(w * h), 0);
    for (int start = 0; start < w * h; ++start) {
        if (!near[size_t(start)] || seen[size_t(start)]) continue;
        std::vector<int> piece{start}, todo{start};
        seen[size_t(start)] = 1;
        bool at_edge = false;
        while (!todo.empty()) {
            int i = todo.back();
            todo.pop_back();
            int x = i % w, y = i / w;
            at_edge = at_edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= w || v >= h) continue;
                size_t j = size_t(v * w + u);
                if (near[j] && !seen[j]) {
                    seen[j] = 1;
                    piece.push_back(int(j));
                    todo.push_back(int(j));
                }
            }
        }
        if (at_edge) continue;
        for (int i : piece) {
            text[size_t(i)] = 1;
            left = std::min(left, i % w), right = std::max(right, i % w);
            top = std::min(top, i / w), bottom = std::max(bottom, i / w);
        }
    }
    if (right < 0) return 0;
    const int edge = int(std::ceil(2 * scale)), margin = int(std::ceil(3 * scale));
    auto near_text = [&](int x, int y) {
        for (int dy = -edge; dy <= edge; ++dy)
            for (int dx = -edge; dx <= edge; ++dx) {
                int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < w && v < h && text[size_t(v * w + u)]) return true;
            }
        return false;
    };
    const double l_ink = luminance(ink.r, ink.g, ink.b);
    double lowest = 21;
    for (int y = std::max(0, top - margin); y <= std::min(h - 1, bottom + margin); ++y)
        for (int x = std::max(0, left - margin); x <= std::min(w - 1, right + margin); ++x) {
            if (near_text(x, y) || skipped(x, y)) continue;
            const uint8_t* c = p.at(x0 + x, y0 + y);
            lowest = std::min(lowest, contrast(l_ink, luminance(c[0], c[1], c[2])));
        }
    return lowest;
}

// Opens song n's screen from the full list that s shows.
void open_song(AppSession& s, int n) {
    std::vector<rinjapel::EntryAt> list = rinjapel::full_list_entries();
    auto entry = std::find_if(list.begin(), list.end(),
                              [&](const rinjapel::EntryAt& e) { return e.song == n; });
    ASSERT_NE(entry, list.end());
    s.run("tap " + std::to_string(entry->x + 20) + " " + std::to_string(entry->y + 10) +
          "\nframes 1\n");
}

// The press areas of what stands in front of the page (the decorations):
// they are not behind the page's texts.
std::vector<plat::Rect> in_front_of_the_page(AppSession& s) {
    std::vector<plat::Rect> out;
    for (const plat::Element* e : s.runtime().elements())
        if (e->kind().depth < rinjapel::kDepthPage && e->kind().name.rfind("o_", 0) != 0)
            out.push_back(e->bbox());
    return out;
}

TEST(Legibility, EveryPagesNumberAndTitleReachFourAndAHalfToOne) {
    TempDir dir("rinjapel-legibility");
    for (double scale : {1.0, 2.0}) {
        AppSession s(harness::built_assets(), false, scale);
        s.run("frames 1\ntap 240 200\nframes 1\n");
        for (int n = 1; n <= rinjapel::kSongCount; ++n) {
            std::string file = (dir.path() / ("page" + std::to_string(n) + ".png")).string();
            open_song(s, n);
            s.run("frames 1\nscreenshot " + file + "\n");
            Picture p = load(file);
            ASSERT_EQ(p.w, int(480 * scale));
            const std::vector<plat::Rect> decorations = in_front_of_the_page(s);
            const plat::Kind* page = s.runtime().find_kind("o_" + std::to_string(n));
            ASSERT_NE(page, nullptr);
            const plat::Art& art = page->art;
            for (const plat::ArtText& t : art.texts) {
                if (t.font != "number" && t.font != "title") continue;
                double c =
                    text_contrast(p, scale, {t.x, t.y, t.x + t.w, t.y + t.h}, t.color, decorations);
                EXPECT_GE(c, 4.5) << "song " << n << " " << t.font << " \"" << t.text
                                  << "\" at scale " << scale;
            }
            s.run("tap 245 567\nframes 1\n");  // the list button
        }
    }
}

// Where the lyrics' lines stand on the card.
constexpr plat::Rect kLyricsRows{60, 355, 420, 475};

// The lowest contrast between texts of colour `ink` in the box and the
// flat ground they are set on: the pixels whose neighbours within 2 pixels
// all have their colour (the card, not a letter or its soft edge). Texts of
// several colours set side by side are measured so, each against the
// ground and not against each other. 0 when no text of that colour shows.
double ground_contrast(const Picture& p, double scale, plat::Rect box, plat::Color ink,
                       const std::vector<plat::Rect>& skip) {
    const int x0 = int(box.left * scale), y0 = int(box.top * scale);
    const int x1 = int(box.right * scale), y1 = int(box.bottom * scale);
    const int r = int(std::ceil(2 * scale));
    auto skipped = [&](int x, int y) {
        for (const plat::Rect& s : skip)
            if (s.contains((x + 0.5) / scale, (y + 0.5) / scale)) return true;
        return false;
    };
    int inked = 0;
    const double l_ink = luminance(ink.r, ink.g, ink.b);
    double lowest = 21;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (skipped(x, y)) continue;
            const uint8_t* c = p.at(x, y);
            if (std::hypot(c[0] - ink.r, c[1] - ink.g, c[2] - ink.b) <= 30) ++inked;
            bool flat = true;
            for (int dy = -r; dy <= r && flat; ++dy)
                for (int dx = -r; dx <= r && flat; ++dx) {
                    const uint8_t* o = p.at(x + dx, y + dy);
                    flat =
                        std::abs(o[0] - c[0]) + std::abs(o[1] - c[1]) + std::abs(o[2] - c[2]) <= 9;
                }
            if (flat) lowest = std::min(lowest, contrast(l_ink, luminance(c[0], c[1], c[2])));
        }
    return inked >= 10 ? lowest : 0;
}

// The lyrics while a word is sung: the lit word, the rest of its line and
// the other lines each reach 4.5:1 on the card, on a page of every theme,
// at scale 1 and 2.
TEST(Legibility, TheLyricsLitAndUnlitReachFourAndAHalfToOne) {
    TempDir dir("rinjapel-legibility-lyrics");
    for (double scale : {1.0, 2.0}) {
        AppSession s(harness::built_assets(), false, scale);
        s.run("frames 1\ntap 240 200\nframes 1\n");
        std::vector<std::string> themes;
        for (int n = 1; n <= rinjapel::kSongCount; ++n) {
            const std::string& theme = s.app().catalogue.song(n).theme;
            if (std::find(themes.begin(), themes.end(), theme) != themes.end()) continue;
            themes.push_back(theme);
            open_song(s, n);
            // On until a word is lit, a second at a time.
            auto lit_line = [&] {
                for (const harness::json& e :
                     harness::elements_of(s.dump(), "o_" + std::to_string(n)))
                    return int(e["vars"]["lit_line"]);
                return -1;
            };
            for (int i = 0; i < 40 && lit_line() < 0; ++i) s.run("frames 60\n");
            ASSERT_GE(lit_line(), 0) << "song " << n;
            std::string file = (dir.path() / ("lyrics" + std::to_string(n) + ".png")).string();
            s.run("frames 1\nscreenshot " + file + "\n");
            Picture p = load(file);
            const std::vector<plat::Rect> decorations = in_front_of_the_page(s);
            for (const plat::Color& ink :
                 {rinjapel::kSungWord, rinjapel::kInk, rinjapel::kUnsungInk}) {
                const double c = ground_contrast(p, scale, kLyricsRows, ink, decorations);
                EXPECT_GE(c, 4.5) << "song " << n << " ink " << int(ink.r) << "," << int(ink.g)
                                  << "," << int(ink.b) << " at scale " << scale;
            }
            s.run("tap 245 567\nframes 1\n");  // the list button
        }
    }
}

}  // namespace
