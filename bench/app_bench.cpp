// Frame cost of the runtime and the app, headless: without drawing, and with
// software drawing of the whole 480 x 640 frame; and start-up to the first
// frame drawn.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/sdl_offscreen.h"

namespace {

std::unique_ptr<plat::HeadlessSession> session() {
    plat::Options o;
    o.headless = true;
    o.assets = RINJAPEL_ASSETS_DIR;
    return std::make_unique<plat::HeadlessSession>(o, rinjapel::make_app(true),
                                                   plat::desktop_headless_backend());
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

void run_frames(benchmark::State& state, Scene scene, bool draw) {
    auto s = session();
    s->run_text(setup_script(scene));
    plat::Runtime& rt = s->runtime();
    // Software drawing on a 480 x 640 surface, as the headless driver draws.
    std::unique_ptr<plat::Offscreen> sc;
    if (draw) sc = plat::make_sdl_offscreen(rt, RINJAPEL_ASSETS_DIR, 1);
    plat::FrameInput in = rt.input();
    in.went_down = in.went_up = in.back = false;
    double x = 150;
    for (auto _ : state) {
        if (scene == kSongDrag) {  // the knob follows a moving pointer
            x = x >= 320 ? 150 : x + 1;
            in.pointer_x = x;
            in.pointer_y = 533;
        }
        if (draw) sc->canvas().clear(plat::kBlack);
        rt.frame(in, draw ? &sc->canvas() : nullptr);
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
        std::unique_ptr<plat::Offscreen> sc =
            plat::make_sdl_offscreen(s->runtime(), RINJAPEL_ASSETS_DIR, 1);
        s->runtime().frame(s->runtime().input(), &sc->canvas());
        benchmark::DoNotOptimize(sc.get());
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
