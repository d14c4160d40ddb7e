// The SDL canvas on a software renderer in memory: what it keeps of the
// texts it draws, and its fonts' sizes.
#include "platform/sdl/sdl_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/screen_data.h"
#include "audio/player.h"
#include "harness.h"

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
