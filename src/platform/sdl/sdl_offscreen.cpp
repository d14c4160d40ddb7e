/*
 * Renders frames without a window: a software renderer draws into an RGBA surface in memory, and a
 * canvas on that renderer takes the drawing calls. The factory makes the surface and then the
 * renderer, and hands both to the object that owns them until it is destroyed. Saving flushes the
 * drawing to the surface, encodes it into a string and only then writes the file, so a failed
 * encoding leaves the path untouched.
 */
#include "platform/sdl/sdl_offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/files.h"
#include "platform/sdl/sdl_canvas.h"

namespace plat {

namespace {

// Encodes a surface as PNG bytes, through a stream that appends to them.
bool encode_png(SDL_Surface* surface, std::string& png) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    // The stream borrows the string, which must outlive it.
    rw->hidden.unknown.data1 = &png;
    rw->size = [](SDL_RWops* r) -> Sint64 {
        return Sint64(static_cast<std::string*>(r->hidden.unknown.data1)->size());
    };
    // Writes only append, so the position is the end whatever offset is asked for.
    rw->seek = [](SDL_RWops* r, Sint64, int) -> Sint64 {
        return Sint64(static_cast<std::string*>(r->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* r, const void* p, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(r->hidden.unknown.data1)
            ->append(static_cast<const char*>(p), size * n);
        // SDL counts objects here, not bytes: size 4 and n 10 append 40 bytes and return 10.
        return n;
    };
    rw->close = [](SDL_RWops* r) -> int {
        SDL_FreeRW(r);
        return 0;
    };
    // The 1 has the save close the stream, which runs the callback that frees it.
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

class SdlOffscreen final : public Offscreen {
public:
    SdlOffscreen(SDL_Surface* surface, SDL_Renderer* renderer, const Runtime& rt,
                 const std::string& assets_dir, double scale)
        : surface_(surface),
          renderer_(renderer),
          canvas_(std::make_unique<SdlCanvas>(renderer, assets_dir, rt.fonts())) {
        canvas_->set_view(scale, 0, 0);
    }
    // The canvas's textures go before their renderer
    ~SdlOffscreen() override {
        canvas_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    SdlOffscreen(const SdlOffscreen&) = delete;
    SdlOffscreen& operator=(const SdlOffscreen&) = delete;

    Canvas& canvas() override { return *canvas_; }

    // Finishes the frame on the surface, encodes it in memory and writes
    // it whole
    bool save_png(const std::string& path, std::string& why) override {
        // The renderer may still hold queued drawing, which must reach the surface before its
        // pixels are read.
        SDL_RenderPresent(renderer_);
        std::string png;
        if (!encode_png(surface_, png)) {
            why = std::string("cannot encode it: ") + IMG_GetError();
            return false;
        }
        return write_whole_file(path, png, why);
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
    // Fractions are cut off: scale 1.5 gives 720 x 960.
    int w = int(kScreenWidth * scale), h = int(kScreenHeight * scale);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlOffscreen>(surface, renderer, rt, assets_dir, scale);
}

}  // namespace plat
