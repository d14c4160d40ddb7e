// Frame cost of the runtime and the app, headless: without drawing, and with
// software drawing of the whole 480 x 640 frame; and start-up to the first
// frame drawn.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app.h"
#include "platform/headless.h"

namespace {

std::unique_ptr<plat::HeadlessSession> session() {
    plat::Options o;
    o.headless = true;
    o.assets = RINJAPEL_ASSETS_DIR;
    return std::make_unique<plat::HeadlessSession>(o, rinjapel::make_app(true));
}

// The screens measured: the full list with its ad elements, the title screen
// with its ad and promo buttons, and a song screen while the knob is dragged.
enum Scene { kList, kTitle, kSongDrag };

const char* setup_script(Scene s) {
    switch (s) {
        case kList:
            return "frames 1\ntap 240 200\nframes 3\n";
        case kTitle:
            return "frames 3\n";
        case kSongDrag:
            return "frames 1\ntap 240 200\nframes 1\ntap 30 245\nframes 3\ndown 200 533\nframes "
                   "1\n";
    }
    return "";
}

// A software canvas on a 480 x 640 surface, as the headless driver draws.
struct SoftwareCanvas {
    SoftwareCanvas(const plat::Runtime& rt) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 480, 640, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        canvas = std::make_unique<plat::SdlCanvas>(renderer, RINJAPEL_ASSETS_DIR, rt.fonts());
    }
    ~SoftwareCanvas() {
        canvas.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<plat::SdlCanvas> canvas;
};

void run_frames(benchmark::State& state, Scene scene, bool draw) {
    auto s = session();
    s->run_text(setup_script(scene));
    plat::Runtime& rt = s->runtime();
    std::unique_ptr<SoftwareCanvas> sc;
    if (draw) sc = std::make_unique<SoftwareCanvas>(rt);
    plat::FrameInput in = rt.input();
    in.went_down = in.went_up = in.back = false;
    double x = 150;
    for (auto _ : state) {
        if (scene == kSongDrag) {  // the knob follows a moving pointer
            x = x >= 320 ? 150 : x + 1;
            in.pointer_x = x;
            in.pointer_y = 533;
        }
        if (draw) sc->canvas->clear(plat::kBlack);
        rt.frame(in, draw ? sc->canvas.get() : nullptr);
    }
    state.counters["elements"] = double(rt.elements().size());
}

void BM_Frame_List(benchmark::State& s) {
    run_frames(s, kList, false);
}
void BM_Frame_Title(benchmark::State& s) {
    run_frames(s, kTitle, false);
}
void BM_Frame_SongDrag(benchmark::State& s) {
    run_frames(s, kSongDrag, false);
}
void BM_FrameDrawn_List(benchmark::State& s) {
    run_frames(s, kList, true);
}
void BM_FrameDrawn_Title(benchmark::State& s) {
    run_frames(s, kTitle, true);
}
void BM_FrameDrawn_SongDrag(benchmark::State& s) {
    run_frames(s, kSongDrag, true);
}

// From nothing to the first frame drawn: catalogue, sounds, kinds, fonts and
// art, the title screen and its first frame.
void BM_StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto s = session();
        s->run_text("frames 1\n");
        SoftwareCanvas sc(s->runtime());
        s->runtime().frame(s->runtime().input(), sc.canvas.get());
        benchmark::DoNotOptimize(sc.surface->pixels);
    }
}

BENCHMARK(BM_Frame_List);
BENCHMARK(BM_Frame_Title);
BENCHMARK(BM_Frame_SongDrag);
BENCHMARK(BM_FrameDrawn_List);
BENCHMARK(BM_FrameDrawn_Title);
BENCHMARK(BM_FrameDrawn_SongDrag);
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    TTF_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TTF_Quit();
    return 0;
}
