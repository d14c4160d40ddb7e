// Legibility measured on the headless screenshots: each song page's number
// and title reach a contrast of 4.5:1 against what is behind them (WCAG
// relative luminance), at scale 1 and 2; the player's buttons stand inside
// its card, clear of the card's border; art partly transparent keeps its
// colour.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/player.h"
#include "common/looks.h"
#include "common/song_count.h"
#include "harness.h"
#include "platform/grown_up_check.h"
#include "platform/overlay_draw.h"
#include "platform/parents_corner.h"
#include "platform/sim_sdk.h"
#include "screens/song_screen.h"
#include "temp_dir.h"

namespace {

using harness::AppSession;
using harness::json;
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
// With share above 0, the contrast that all but that share of what is
// behind the letters reaches (a pill's coloured rim near a descender is not
// what the text is read on).
double text_contrast(const Picture& p, double scale, plat::Rect box, plat::Color ink,
                     const std::vector<plat::Rect>& skip, double share = 0) {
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
    std::vector<double> behind;
    for (int y = std::max(0, top - margin); y <= std::min(h - 1, bottom + margin); ++y)
        for (int x = std::max(0, left - margin); x <= std::min(w - 1, right + margin); ++x) {
            if (near_text(x, y) || skipped(x, y)) continue;
            const uint8_t* c = p.at(x0 + x, y0 + y);
            behind.push_back(contrast(l_ink, luminance(c[0], c[1], c[2])));
        }
    if (behind.empty()) return 21;
    auto nth = behind.begin() + long(double(behind.size() - 1) * share);
    std::nth_element(behind.begin(), nth, behind.end());
    return *nth;
}

// Opens each song's screen from the full list in turn (ads off) and hands
// its screenshot to look, then goes back to the list.
void each_song_screen(double scale,
                      const std::function<void(AppSession&, int n, const Picture&)>& look) {
    TempDir dir("rinjapel-pages");
    AppSession s(harness::built_assets(), false, scale);
    s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n");
    std::vector<rinjapel::EntryAt> list = rinjapel::full_list_entries();
    for (int n = 1; n <= rinjapel::kSongCount; ++n) {
        auto entry = std::find_if(list.begin(), list.end(),
                                  [&](const rinjapel::EntryAt& e) { return e.song == n; });
        ASSERT_NE(entry, list.end());
        std::string file = (dir.path() / ("page" + std::to_string(n) + ".png")).string();
        s.run("tap " + std::to_string(entry->x + 20) + " " + std::to_string(entry->y + 10) +
              "\nframes 2\nscreenshot " + file + "\n");
        Picture p = load(file);
        ASSERT_EQ(p.w, int(480 * scale));
        look(s, n, p);
        s.run(harness::tap_on("list_button") + "frames 1\n");
    }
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
    for (double scale : {1.0, 2.0}) {
        each_song_screen(scale, [&](AppSession& s, int n, const Picture& p) {
            std::vector<plat::Rect> decorations;
            for (const plat::Element* e : s.runtime().elements())
                if (e->kind().depth < rinjapel::kDepthPage && e->kind().name.rfind("o_", 0) != 0)
                    decorations.push_back(e->bbox());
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
        });
    }
}

// Below the lowest of the player's buttons (loop, play, previous, list,
// next) each page's card goes on in its own white before its border: no
// button sits on the border or hangs over the card's edge.
TEST(Looks, ThePlayersButtonsStandInsideItsCardOnEveryPage) {
    each_song_screen(1, [](AppSession& s, int n, const Picture& p) {
        std::vector<plat::Rect> buttons;
        const std::string num = std::to_string(n);
        for (const plat::Element* e : s.runtime().elements()) {
            const std::string& kind = e->kind().name;
            if (kind == "o_back" + num || kind == "o_next" + num || kind == "object7")
                buttons.push_back(e->bbox());
        }
        json player = harness::elements_of(s.dump(), "oPlayer_Tavlin" + num).at(0)["vars"];
        for (auto [sprite, x, y] : {std::tuple{"spr_loop", "x_loop_button", "y_loop_button"},
                                    {"spr_play", "x_play_button", "y_play_button"}}) {
            const plat::Art& art = s.runtime().sprite(player[sprite].get<std::string>());
            const double cx = player[x], cy = player[y];
            buttons.push_back(
                plat::Rect{cx - art.ox, cy - art.oy, cx - art.ox + art.w, cy - art.oy + art.h});
        }
        ASSERT_EQ(buttons.size(), 5u) << "song " << n;
        for (const plat::Rect& b : buttons) {
            // Under the middle half of each (round) button.
            const int below = int(std::ceil(b.bottom)) + 2;
            const double quarter = (b.right - b.left) / 4;
            for (int x = int(b.left + quarter); x < int(b.right - quarter); x += 2) {
                const uint8_t* c = p.at(x, below);
                EXPECT_TRUE(c[0] >= 250 && c[1] >= 250 && c[2] >= 250)
                    << "song " << n << ": below a button at (" << x << ", " << below << ") "
                    << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
            }
        }
    });
}

// Art that is partly transparent keeps its own colour on the desktop, as a
// browser draws it: the glasses' lenses, light blue at 0.8 over the white
// card, are light blue, not darkened to grey by their own transparency.
TEST(Looks, AGlassesLensIsTheLightBlueItIsDrawnIn) {
    TempDir dir("rinjapel-lens");
    AppSession s(harness::built_assets(), false);
    const std::string file = (dir.path() / "song7.png").string();
    s.run("frames 1\n" + harness::tap_on("start") + "frames 1\n" + harness::tap_on("song_7") +
          "frames 2\nscreenshot " + file + "\n");
    Picture p = load(file);
    ASSERT_EQ(p.w, 480);
    std::vector<json> glasses = harness::elements_of(s.dump(), "kacamata");
    ASSERT_EQ(glasses.size(), 1u);
    // Below the shine of the left lens (#cfeeff at 0.8, centred at 15, 16).
    const uint8_t* c = p.at(int(glasses[0]["x"]) + 17, int(glasses[0]["y"]) + 21);
    const double want[] = {0.8 * 0xcf + 0.2 * 255, 0.8 * 0xee + 0.2 * 255, 0.8 * 0xff + 0.2 * 255};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], want[i], 6) << "channel " << i;
}

// Every screen: what reaches it from the start (taps on art), without ads.
struct Scene {
    const char* name;
    const char* script;
};
constexpr Scene kScenes[] = {
    {"title", "frames 2\n"},
    {"games menu", "frames 1\ntap 240 400\nframes 2\n"},
    {"menu", "frames 1\ntap 240 400\nframes 2\ntap 240 560\nframes 2\n"},
    {"full list", "frames 1\ntap 240 200\nframes 2\n"},
    {"song 7", "frames 1\ntap 240 200\nframes 2\ntap 30 252\nframes 130\n"},
    {"short list", "frames 1\ntap 240 200\nframes 2\ntap 30 58\nframes 2\ntap 148 568\nframes 2\n"},
};

// The median luminance of the ring of pixels 2 to 4 screen pixels outside r.
double around(const Picture& p, double scale, plat::Rect r) {
    std::vector<double> ring;
    for (int y = int((r.top - 4) * scale); y <= int((r.bottom + 4) * scale); ++y)
        for (int x = int((r.left - 4) * scale); x <= int((r.right + 4) * scale); ++x) {
            double sx = x / scale, sy = y / scale;
            bool inner = sx > r.left - 2 && sx < r.right + 2 && sy > r.top - 2 && sy < r.bottom + 2;
            if (inner || x < 0 || y < 0 || x >= p.w || y >= p.h) continue;
            const uint8_t* c = p.at(x, y);
            ring.push_back(luminance(c[0], c[1], c[2]));
        }
    if (ring.empty()) return 1;
    std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
    return ring[ring.size() / 2];
}

// Whether an element is covered whole by a screen-sized art in front of it
// (the games menu's cards, which stay behind the menu's background).
bool hidden(const plat::Runtime& rt, const plat::Element& e) {
    for (const plat::Element* o : rt.elements()) {
        const plat::Rect r = o->bbox();
        if (o != &e && o->depth() < e.depth() && !o->kind().art.empty() && r.left <= 0 &&
            r.top <= 0 && r.right >= 480 && r.bottom >= 640)
            return true;
    }
    return false;
}

// How much of a control's outline stands at 3:1 against what surrounds it:
// each row and column of its rectangle is walked in from both ends to where
// the control's shape begins (the first pixel that differs from the
// surroundings); the walk counts when a pixel at 3:1 follows within a fifth
// of the way across. The share of the walks that count.
double outline_share(const Picture& p, plat::Rect r) {
    const double bg = around(p, 1, r);
    auto lum = [&](int x, int y) {
        const uint8_t* c = p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
        return luminance(c[0], c[1], c[2]);
    };
    int met = 0, strong = 0;
    auto walk = [&](int x, int y, int dx, int dy, int steps) {
        // Within a fifth of the way across: the rim, or the lip and shadow
        // under it and the rim.
        const int within = std::max(5, steps / 5);
        for (int i = 0; i < steps; ++i, x += dx, y += dy) {
            if (contrast(bg, lum(x, y)) < 1.15) continue;
            ++met;
            for (int j = 0; j < within && i + j < steps; ++j)
                if (contrast(bg, lum(x + j * dx, y + j * dy)) >= 3) {
                    ++strong;
                    break;
                }
            return;
        }
    };
    const int l = int(r.left), t = int(r.top), w = int(r.right) - l, h = int(r.bottom) - t;
    for (int y = t + 2; y < t + h - 2; ++y) {
        walk(l, y, 1, 0, w);
        walk(l + w - 1, y, -1, 0, w);
    }
    for (int x = l + 2; x < l + w - 2; ++x) {
        walk(x, t, 0, 1, h);
        walk(x, t + h - 1, 0, -1, h);
    }
    return met ? double(strong) / met : 0;
}

// The screen a scene reaches, as the session shows it.
Picture shoot(AppSession& s, const Scene& scene, const TempDir& dir) {
    const std::string file = (dir.path() / "screen.png").string();
    s.run(std::string(scene.script) + "screenshot " + file + "\n");
    return load(file);
}

TEST(Legibility, EveryTextOnEveryScreenReachesFourAndAHalfToOne) {
    TempDir dir("rinjapel-legibility-all");
    int all_texts = 0;
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        AppSession s(harness::built_assets(), false);
        Picture p = shoot(s, scene, dir);
        ASSERT_EQ(p.w, 480);
        std::vector<plat::Rect> in_front;  // decorations, in front of what they cover
        for (const plat::Element* e : s.runtime().elements())
            if (e->kind().depth <= rinjapel::kDepthDecoration && !e->kind().art.empty())
                in_front.push_back(e->bbox());
        int texts = 0;
        for (const plat::Element* e : s.runtime().elements()) {
            if (hidden(s.runtime(), *e)) continue;
            const plat::Rect at = e->bbox();
            for (const plat::ArtText& t : e->kind().art.texts) {
                // A page's number and title: EveryPagesNumberAndTitle..., at two scales.
                if (t.font == "number" && e->kind().depth == rinjapel::kDepthPage) continue;
                const plat::Rect box{at.left + t.x, at.top + t.y, at.left + t.x + t.w,
                                     at.top + t.y + t.h};
                const double c = text_contrast(p, 1, box, t.color, in_front, 0.5);
                ++texts;
                EXPECT_GE(c, 4.5) << e->kind().name << " \"" << t.text << "\"";
            }
        }
        all_texts += texts;
        // The player's two times, either side of its bar.
        for (const plat::Element* e : s.runtime().elements()) {
            if (e->kind().name != "oPlayer_Tavlin7") continue;
            const plat::Rect played{99, 523, 145, 543}, total{338, 523, 384, 543};
            EXPECT_GE(text_contrast(p, 1, played, rinjapel::kPlayedTimeColor, in_front, 0.5), 4.5);
            EXPECT_GE(text_contrast(p, 1, total, rinjapel::kTotalTimeColor, in_front, 0.5), 4.5);
        }
    }
    // The logo, the cards' numbers, the lists' numbers and titles, the lyrics.
    EXPECT_GT(all_texts, 120);
}

TEST(Legibility, EveryButtonStandsOutAtThreeToOne) {
    TempDir dir("rinjapel-legibility-controls");
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        AppSession s(harness::built_assets(), false);
        Picture p = shoot(s, scene, dir);
        std::vector<std::pair<std::string, plat::Rect>> controls;
        for (const plat::Element* e : s.runtime().elements())
            if (e->kind().has(plat::kOnPress) && !e->kind().art.empty() && !hidden(s.runtime(), *e))
                controls.push_back({e->kind().name, e->bbox()});
        if (std::string(scene.name) == "song 7") {
            // The player's loop and play buttons and its knob.
            controls.push_back({"loop", {21, 545, 69, 593}});
            controls.push_back({"play", {411, 544, 459, 592}});
        }
        for (const auto& [name, r] : controls) {
            EXPECT_GE(outline_share(p, r), 0.8) << name;
        }
    }
}

TEST(Legibility, TheFocusRingStandsOutAtThreeToOneRoundWhatItFocuses) {
    TempDir dir("rinjapel-legibility-ring");
    const struct {
        const char* scene;
        const char* keys;
    } cases[] = {
        {"frames 2\n", "key tab\nkey tab\nkey tab\n"},  // Mulai, on the title screen
        {"frames 1\ntap 240 200\nframes 2\ntap 30 252\nframes 10\n", "key shift-tab\n"},  // Jeda
    };
    for (const auto& c : cases) {
        AppSession s(harness::built_assets(), false);
        const std::string file = (dir.path() / "ring.png").string();
        s.run(std::string(c.scene) + c.keys + "frames 1\nscreenshot " + file + "\n");
        const harness::json d = s.dump();
        const harness::json* focused = nullptr;
        for (const harness::json& t : d["targets"])
            if (t["id"] == d["focus"]) focused = &t;
        ASSERT_NE(focused, nullptr) << c.keys;
        const harness::json& a = (*focused)["area"];
        Picture p = load(file);
        EXPECT_GE(outline_share(p, {a[0], a[1], a[2], a[3]}), 0.95) << (*focused)["label"];
    }
}

}  // namespace

namespace {

// What the platform draws over the app (the grown-up check, the parent's
// corner): every pair of text and face colours it uses reaches 4.5:1, and
// every control is at least 48 CSS pixels each way on a phone 390 CSS
// pixels wide, where the 480-pixel screen is shown 390 wide.
// A text colour on the face it is set on, named for the message.
struct ColourPair {
    const char* what;
    plat::Color text, face;
};

// Every pair reads at 4.5:1 or more.
void expect_readable(std::initializer_list<ColourPair> pairs) {
    for (const ColourPair& p : pairs) {
        const double c = contrast(luminance(p.text.r, p.text.g, p.text.b),
                                  luminance(p.face.r, p.face.g, p.face.b));
        EXPECT_GE(c, 4.5) << p.what;
    }
}

// What the ad SDK draws over the app (the banner, the test interstitial,
// the consent form): every pair of text and face colours reaches 4.5:1.
TEST(Legibility, TheAdSdksTextsReachFourAndAHalfToOne) {
    namespace a = plat::sdk_look;
    expect_readable({{"the banner's label", a::kAdYellow, a::kAdInk},
                     {"the banner's text", a::kAdInk, a::kAdYellow},
                     {"the interstitial's title", a::kAdYellow, a::kAdNight},
                     {"the interstitial's lines", plat::kWhite, a::kAdNight},
                     {"the form's lines", a::kAdInk, plat::kWhite},
                     {"the form's title", a::kAdInk, a::kAdYellow},
                     {"Setuju", plat::kWhite, a::kAdGreen},
                     {"Setuju, held", plat::kWhite, a::kAdGreenHeld},
                     {"Tidak setuju", plat::kWhite, a::kAdGrey},
                     {"Tidak setuju, held", plat::kWhite, a::kAdGreyHeld}});
}

TEST(Legibility, TheCheckAndTheCornerReachFourAndAHalfToOneWithControlsOf48CssPixels) {
    namespace o = plat::overlay;
    expect_readable({{"text on the card", o::kInk, o::kPaper},
                     {"a key", o::kInk, o::kKey},
                     {"OK and a chosen setting", plat::kWhite, o::kGo},
                     {"the wrong-answer line", o::kAlert, o::kPaper},
                     {"a locked key", o::kLockedInk, o::kLockedKey},
                     {"the close button", o::kInk, plat::kWhite}});
    using plat::GrownUpCheck;
    using plat::ParentsCorner;
    std::vector<std::pair<std::string, plat::Rect>> controls = {
        {"the check's close button", GrownUpCheck::kCloseButton},
        {"the corner's icon", ParentsCorner::kIcon},
        {"the corner's close button", ParentsCorner::kClose},
        {"download all", ParentsCorner::kDownloadAll},
        {"only on Wi-Fi", ParentsCorner::kWifiOnly},
        {"keep playing", ParentsCorner::kKeepPlaying},
        {"privacy", ParentsCorner::kPrivacy},
        {"about", ParentsCorner::kAbout}};
    for (int k = 0; k <= GrownUpCheck::Ok; ++k)
        controls.push_back({"key " + std::to_string(k), GrownUpCheck::key_rect(k)});
    for (int i = 0; i < 5; ++i)
        controls.push_back({"sleep choice", ParentsCorner::sleep_button(i)});
    for (int i = 0; i < 4; ++i)
        controls.push_back({"volume choice", ParentsCorner::volume_button(i)});
    const double css_per_pixel = 390.0 / plat::kScreenWidth;
    for (const auto& [what, r] : controls) {
        EXPECT_GE((r.right - r.left) * css_per_pixel, 48) << what;
        EXPECT_GE((r.bottom - r.top) * css_per_pixel, 48) << what;
        EXPECT_LE(r.right, plat::kScreenWidth) << what;
        EXPECT_LE(r.bottom, plat::kScreenHeight) << what;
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
