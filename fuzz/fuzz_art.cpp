// Fuzzes drawing: an input is a title, a NUL byte, lyrics ("\n" between
// lines), a NUL byte and the bytes of an image file. The image is the
// picture of a page-sized art (an SVG, or a PNG when the bytes start as one)
// with the title and the lyrics set in their boxes and the title again in a
// list entry's one-line box, drawn on a software renderer at scale 1.
// Whatever the bytes, nothing may crash, hang or take memory beyond the
// run's limits (scripts/fuzz.sh sets them per input).
#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/sdl/sdl_canvas.h"

namespace {

// The folder of each run: the fuzzed image in art/, the app's fonts linked in.
std::string make_assets_dir() {
    std::string d = fuzz_support::input_path("art");
    mkdir(d.c_str(), 0700);
    mkdir((d + "/art").c_str(), 0700);
    symlink(RINJAPEL_FONTS_DIR, (d + "/fonts").c_str());
    return d;
}

// The part of the input up to the next NUL byte (or its end), moving on.
std::string_view take_part(std::string_view& rest) {
    size_t nul = rest.find('\0');
    std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = make_assets_dir();
    static SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 480, 640, 32, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string title(take_part(rest));
    std::string lyrics(take_part(rest));
    const bool png = rest.starts_with("\x89PNG");
    const std::string file = png ? "art/fuzzed.png" : "art/fuzzed.svg";
    if (!fuzz_support::write_file(dir + "/" + file, reinterpret_cast<const uint8_t*>(rest.data()),
                                  rest.size()))
        return 0;

    using plat::HAlign;
    using plat::VAlign;
    plat::Art page;
    page.frames = {file};
    page.w = 480;
    page.h = 640;
    page.label = title;
    page.texts.push_back(plat::ArtText{title, "title", plat::kWhite, 30, 64, 420, 76,
                                       HAlign::Center, VAlign::Middle, true});
    page.texts.push_back(plat::ArtText{lyrics, "lyrics", plat::kBlack, 50, 340, 380, 150,
                                       HAlign::Center, VAlign::Top, true});
    page.texts.push_back(plat::ArtText{title, "entry", plat::kBlack, 31, -1, 191, 28, HAlign::Left,
                                       VAlign::Middle, false});
    {
        plat::SdlCanvas canvas(renderer, dir,
                               {{"title", "fonts/Andika-Bold.ttf", 28},
                                {"entry", "fonts/Andika-Regular.ttf", 14},
                                {"lyrics", "fonts/Andika-Regular.ttf", 18}});
        canvas.draw_art(page, 0, 0, 0);
        canvas.set_font("entry");
        canvas.draw_text(10, 10, title);
    }
    return 0;
}
