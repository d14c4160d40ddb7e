// The SDL canvas on a software renderer in memory: what it keeps of the
// texts it draws, its fonts' sizes, and the window's icon it reads.
#include "platform/sdl/sdl_canvas.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screen_data.h"
#include "audio/player.h"
#include "common/looks.h"
#include "harness.h"
#include "log_capture.h"
#include "platform/host.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// A canvas drawing on a surface the size of the screen at a scale.
class Offscreen {
public:
    explicit Offscreen(double scale) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, int(480 * scale), int(640 * scale), 32,
                                                  SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        canvas_ = std::make_unique<plat::SdlCanvas>(renderer_, harness::built_assets(),
                                                    rinjapel::fonts());
        canvas_->set_view(scale, 0, 0);
    }
    ~Offscreen() {
        canvas_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    plat::SdlCanvas& canvas() { return *canvas_; }
    // The pixels drawn so far.
    std::vector<unsigned char> pixels() {
        SDL_RenderPresent(renderer_);
        const auto* p = static_cast<const unsigned char*>(surface_->pixels);
        return std::vector<unsigned char>(p, p + size_t(surface_->pitch) * size_t(surface_->h));
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<plat::SdlCanvas> canvas_;
};

// A song played for five minutes draws its length and a new time every
// second. The texts kept stay within their bytes at any scale, and the
// length, drawn in every frame, is kept all along.
TEST(SdlCanvas, TheTextsKeptStayWithinTheirBytesAndTheOneDrawnEveryFrameStays) {
    for (double scale : {1.0, 3.375}) {
        SCOPED_TRACE(scale);
        Offscreen off(scale);
        plat::SdlCanvas& c = off.canvas();
        c.set_font("font0");
        const int seconds = 300;
        for (int s = 0; s < seconds; ++s) {
            c.clear(plat::kBlack);
            c.draw_text(400, 530, rinjapel::time_text(4000));
            c.draw_text(50, 530, rinjapel::time_text(s));
            EXPECT_LE(c.text_bytes(), plat::SdlCanvas::kTextCacheBytes);
        }
        EXPECT_GT(c.text_bytes(), 0u);
        EXPECT_EQ(c.text_rendered(), uint64_t(seconds + 1));
    }
}

// A text drawn in one colour after another has the pixels of the text
// drawn in the last colour alone. Where the colours' alpha is the same (the
// lyrics' unsung, sung and lit inks) it is rendered only once more, the
// first time its colour changes, however many colours follow; another alpha
// renders it at each change.
TEST(SdlCanvas, ATextDrawnInAnotherColourLooksAsIfDrawnInItAlone) {
    using rinjapel::kInk, rinjapel::kSungWord, rinjapel::kUnsungInk;
    const plat::Color see_through{54, 42, 74, 128};
    struct Case {
        std::vector<plat::Color> colors;  // drawn in turn
        uint64_t rendered;
    };
    const Case cases[] = {
        {{kUnsungInk, kInk, kSungWord, kInk, kUnsungInk, kSungWord}, 2},
        {{kSungWord, kInk}, 2},
        {{kInk}, 1},
        {{kInk, see_through, kInk}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.colors.size());
        for (double scale : {1.0, 3.375}) {
            SCOPED_TRACE(scale);
            Offscreen alone(scale), each(scale);
            for (Offscreen* o : {&alone, &each}) {
                o->canvas().clear(plat::kWhite);
                o->canvas().set_font("lyrics");
            }
            for (plat::Color color : k.colors) {
                each.canvas().clear(plat::kWhite);
                each.canvas().set_color(color);
                each.canvas().draw_text(20, 100, "Alhamdulillah,");
            }
            alone.canvas().set_color(k.colors.back());
            alone.canvas().draw_text(20, 100, "Alhamdulillah,");
            EXPECT_TRUE(alone.pixels() == each.pixels());
            EXPECT_EQ(each.canvas().text_rendered(), k.rendered);
        }
    }
}

// The knob dragged across the whole of a song whose lyrics fill the card,
// in a 1620 x 2160 window, a frame drawn at each step (whole, or as it
// comes): once the first drag has rendered each word and time, a second
// renders next to nothing, whatever word is lit; the texts kept stay within
// their bytes and those of a frame and the one before.
TEST(SdlCanvas, ASecondDragAcrossALyricHeavySongRendersNextToNothing) {
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "drawn whole" : "as it comes");
        harness::AppSession s;
        // Song 16's entry in the full list; the bar runs from x 149.
        s.run("frames 1\ntap 240 200\nframes 1\ntap 260 280\nframes 3\ndown 150 533\nframes 1\n");
        Offscreen off(3.375);
        plat::SdlCanvas& c = off.canvas();
        plat::Host& host = s.session().host();
        plat::StepInput in;
        in.frame = s.runtime().input();
        in.frame.went_down = in.frame.went_up = in.frame.back = false;
        std::set<int> lit;
        uint64_t rendered[2] = {};
        for (uint64_t& r : rendered) {
            const uint64_t before = c.text_rendered();
            for (int x = 150; x <= 330; x += 2) {
                in.frame.pointer_x = x;
                in.frame.pointer_y = 533;
                if (whole) host.force_redraw();
                host.step(in, &c);
                lit.insert(int(harness::elements_of(s.dump(), "o_16").at(0)["vars"]["lit_word"]));
                EXPECT_LE(c.text_bytes(), size_t(3) << 20);
            }
            r = c.text_rendered() - before;
        }
        EXPECT_GE(lit.size(), 6u) << "the lit word changes along the way";
        EXPECT_GT(rendered[0], 30u) << "the words and times rendered once";
        EXPECT_LE(rendered[1], 3u);
    }
}

// Before a whole-screen picture is rasterised (a page: 14 MB at 1620 x
// 2160, made twice over as it is) the texts kept go, so that they are not
// held beside it; a small picture leaves them. A text drawn again is
// rendered again.
TEST(SdlCanvas, TheTextsKeptGoBeforeALargePictureIsRasterised) {
    struct Case {
        double w, h;  // the picture's size in screen pixels
        bool texts_go;
    };
    for (const Case& k : {Case{480, 640, true}, Case{60, 60, false}}) {
        SCOPED_TRACE(k.w);
        Offscreen off(3.375);
        plat::SdlCanvas& c = off.canvas();
        plat::Art picture;
        picture.frames = {"art/page_garden.svg"};
        picture.w = k.w;
        picture.h = k.h;
        c.clear(plat::kWhite);
        c.set_font("lyrics");
        c.draw_text(20, 400, "Bunga");
        ASSERT_GT(c.text_bytes(), 0u);
        c.draw_art(picture, 0, 0, 0);
        EXPECT_EQ(c.text_bytes() == 0, k.texts_go);
        c.draw_text(20, 400, "Bunga");
        EXPECT_EQ(c.text_rendered(), k.texts_go ? 2u : 1u);
    }
}

// Fonts from one file at different sizes draw as each would open alone,
// whichever was used before.
TEST(SdlCanvas, AFontDrawsTheSameWhateverSizeOfItsFileWasUsedBefore) {
    struct Case {
        const char* font;
        const char* before;  // a font of the same file at another size
    };
    const Case cases[] = {{"title", "number"}, {"number", "title"}, {"lyrics", "entry"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.font);
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            Offscreen alone(scale), after(scale);
            alone.canvas().clear(plat::kWhite);
            alone.canvas().set_font(k.font);
            alone.canvas().draw_text(20, 100, "Ka'bah Rumah Allah 07:45");
            after.canvas().set_font(k.before);
            after.canvas().draw_text(20, 300, "Lagu 7");
            after.canvas().clear(plat::kWhite);
            after.canvas().set_font(k.font);
            after.canvas().draw_text(20, 100, "Ka'bah Rumah Allah 07:45");
            EXPECT_EQ(alone.canvas().text_width("Lagu 7"), after.canvas().text_width("Lagu 7"));
            EXPECT_TRUE(alone.pixels() == after.pixels());
        }
    }
}

}  // namespace

namespace {

// A PNG of w x h pixels, every one the colour given.
void write_png(const std::string& path, int w, int h, Uint32 rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, rgba);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// The window's icon: a large one scaled to fit the icon's side (its shape
// kept), a small one as it is, and one whose header claims 16384 x 16384
// refused before any pixel is decoded, named once on stderr.
TEST(SdlCanvas, AnIconIsCheckedAsArtAndScaledToAnIconsSize) {
    TempDir dir;
    fs::create_directories(dir.file("icon"));
    write_png(dir.file("icon/wide.png"), 2048, 1024, 0xff00ff00);
    write_png(dir.file("icon/small.png"), 48, 48, 0xff00ff00);
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0", 29);
    huge += std::string(4, '\0') + std::string("\0\0\0\0IEND\0\0\0\0", 12);
    { std::ofstream(dir.file("icon/huge.png"), std::ios::binary) << huge; }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 480, 640, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        plat::SdlCanvas c(renderer, dir.path().string(), rinjapel::fonts());
        struct Case {
            const char* file;
            int w, h;
        };
        for (const Case& k : {Case{"icon/wide.png", 256, 128}, Case{"icon/small.png", 48, 48}}) {
            SDL_Surface* icon = c.load_icon(k.file, 256);
            ASSERT_NE(icon, nullptr) << k.file;
            EXPECT_EQ(icon->w, k.w) << k.file;
            EXPECT_EQ(icon->h, k.h) << k.file;
            const auto* px = static_cast<const unsigned char*>(icon->pixels);
            EXPECT_EQ(px[1], 255) << k.file << ": green kept";
            SDL_FreeSurface(icon);
        }
        testlog::start();
        EXPECT_EQ(c.load_icon("icon/huge.png", 256), nullptr);
        const std::string err = testlog::finish();
        EXPECT_NE(err.find("is 16384 x 16384 pixels, too large"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
