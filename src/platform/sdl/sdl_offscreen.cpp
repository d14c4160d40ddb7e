/*
 * Draws frames into memory with no window and saves them as PNG. The factory makes the surface and
 * its software renderer, then hands both to an object that wraps them in a canvas; callers draw
 * through that canvas before saving.
 */
#include "platform/sdl/sdl_offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/sdl/sdl_canvas.h"

namespace plat {

namespace {

class SdlOffscreen final : public Offscreen {
public:
    // Takes ownership of both the surface and the renderer.
    SdlOffscreen(SDL_Surface* surface, SDL_Renderer* renderer, const Runtime& rt,
                 const std::string& assets_dir, double scale)
        : surface_(surface),
          renderer_(renderer),
          canvas_(std::make_unique<SdlCanvas>(renderer, assets_dir, rt.fonts())) {
        canvas_->set_view(scale, 0, 0);
    }
    // The canvas's textures go before their renderer
    ~SdlOffscreen() override {
        // Reset by hand, since members are destroyed only after this body, when the renderer would
        // already be gone.
        canvas_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    SdlOffscreen(const SdlOffscreen&) = delete;
    SdlOffscreen& operator=(const SdlOffscreen&) = delete;

    Canvas& canvas() override { return *canvas_; }

    // Finishes the frame on the surface and writes it
    bool save_png(const std::string& path) override {
        // Draw calls may still be queued; presenting flushes them into the surface's pixels before
        // they are read.
        SDL_RenderPresent(renderer_);
        return IMG_SavePNG(surface_, path.c_str()) == 0;
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    std::unique_ptr<SdlCanvas> canvas_;
};

}  // namespace

// An RGBA surface the size of the screen at the scale, with its renderer
std::unique_ptr<Offscreen> make_sdl_offscreen(const Runtime& rt, const std::string& assets_dir,
                                              double scale) {
    // Fractions are cut: scale 1.33 gives 638 x 851 from 638.4 x 851.2.
    int w = int(kScreenWidth * scale), h = int(kScreenHeight * scale);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        // No object owns the surface yet, so it is freed here.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlOffscreen>(surface, renderer, rt, assets_dir, scale);
}

}  // namespace plat
