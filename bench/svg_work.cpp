// How long each dashed picture takes to be drawn or refused, at the page's
// size and at three times it: the real art with dashes, pictures just within
// the dash budget and the ones beyond it that kept the rasteriser busy for
// seconds to most of an hour (those are refused, never drawn here).
//
//   build/bench/svg_work
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/image_check.h"

namespace {

// A page-sized picture with one path of `lines` strokes across it and back.
std::string dashed_page(int lines, const std::string& width, const std::string& dashes) {
    std::string d = "M0 320";
    for (int i = 0; i < lines; ++i) d += " H480 H0";
    return "<svg width=\"480\" height=\"640\" viewBox=\"0 0 480 640\"><path d=\"" + d +
           "\" stroke=\"#000\" stroke-width=\"" + width + "\" stroke-dasharray=\"" + dashes +
           "\" fill=\"none\"/></svg>";
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Seconds to check the picture, and to draw it at w x h where it passes.
double seconds_for(const std::string& svg, int w, int h, bool& refused) {
    const auto t0 = std::chrono::steady_clock::now();
    refused = !plat::svg_refusal(svg).empty();
    if (!refused) {
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
        if (SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h)) SDL_FreeSurface(s);
        SDL_RWclose(rw);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"page_kaaba.svg (real art)", file_text(RINJAPEL_ASSETS_DIR "/art/page_kaaba.svg")},
        {"page_animals.svg (real art)", file_text(RINJAPEL_ASSETS_DIR "/art/page_animals.svg")},
        {"8 strokes, 640 wide, dashes 12.8", dashed_page(4, "640", "12.8")},
        {"100 strokes, 6 wide, dashes 12.8", dashed_page(50, "6", "12.8")},
        {"40 strokes, 150 wide, dashes 12.8", dashed_page(20, "150", "12.8")},
        {"60 strokes, 6 wide, dashes 6.4", dashed_page(30, "6", "6.4")},
        {"12 strokes, 640 wide, dashes 6.4", dashed_page(6, "640", "6.4")},
        {"100 strokes, 640 wide, dashes 12.8", dashed_page(50, "640", "12.8")},
        {"100 strokes, 640 wide, dashes 0.1 (544 bytes)", dashed_page(50, "640", "0.1")},
        {"one-unit picture, dashes 0.004%",
         "<svg viewBox=\"0 0 1 1\"><path d=\"M0 0.5 H1 H0 H1 H0\" stroke=\"#000\" "
         "stroke-dasharray=\"0.004%\" fill=\"none\"/></svg>"},
    };
    std::printf("%-48s %-8s %10s %10s\n", "picture", "", "480x640", "1440x1920");
    for (const auto& c : cases) {
        bool refused = false;
        const double one = seconds_for(c.svg, 480, 640, refused);
        const double three = seconds_for(c.svg, 1440, 1920, refused);
        std::printf("%-48s %-8s %9.3fs %9.3fs\n", c.name, refused ? "refused" : "drawn", one,
                    three);
    }
    return 0;
}
