// Frame cost of the runtime and the app, headless: without drawing, and with
// software drawing of the whole 480 x 640 frame; frames through the host's
// draw list (piles of level cards, a knob redrawn in part or whole), with
// the allocations a frame makes; and start-up to the first frame drawn.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "../tests/allocation_count.h"
#include "app/app.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/sdl_offscreen.h"

using testing_support::g_allocations;

namespace {

std::unique_ptr<plat::HeadlessSession> session(bool sdk_auto = false) {
    plat::Options o;
    o.headless = true;
    o.sdk_auto = sdk_auto;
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

// A frame through the host and its draw list, on an offscreen surface at a
// scale: redrawn whole each time (forced), or as it comes (skipped when
// unchanged, redrawn in part when little changed).
void step_frames(benchmark::State& state, plat::HeadlessSession& s, double scale, bool forced,
                 const std::function<void(plat::StepInput&)>& vary = {}) {
    plat::Host& host = s.host();
    std::unique_ptr<plat::Offscreen> sc =
        plat::make_sdl_offscreen(s.runtime(), RINJAPEL_ASSETS_DIR, scale);
    plat::StepInput in;
    in.frame = s.runtime().input();
    in.frame.went_down = in.frame.went_up = in.frame.back = false;
    host.step(in, &sc->canvas());
    const plat::DrawList::Stats before = host.draw_list().stats();
    const uint64_t allocations = g_allocations.load();
    for (auto _ : state) {
        if (vary) vary(in);
        if (forced) host.force_redraw();
        host.step(in, &sc->canvas());
    }
    const plat::DrawList::Stats& after = host.draw_list().stats();
    const double frames = double(after.frames - before.frames);
    state.counters["elements"] = double(s.runtime().elements().size());
    state.counters["drawn_share"] = double(after.drawn - before.drawn) / frames;
    state.counters["calls_left_out"] = double(after.dropped - before.dropped) / frames;
    state.counters["allocations"] = double(g_allocations.load() - allocations) / frames;
}

// The games menu after going to it and back N times (N sets of level cards),
// its frames drawn whole (arg 1) or as they come (arg 0).
void BM_GamesMenuAfterCycles(benchmark::State& state) {
    auto s = session();
    std::string script = "frames 1\ntap 240 400\nframes 1\n";
    for (int64_t i = 1; i < state.range(0); ++i)
        script += "tap 230 560\nframes 1\ntap 240 375\nframes 1\n";
    s->run_text(script + "frames 3\n");
    step_frames(state, *s, 1, state.range(1) != 0);
}
BENCHMARK(BM_GamesMenuAfterCycles)
    ->ArgsProduct({{1, 1000}, {0, 1}})
    ->ArgNames({"cycles", "whole"})
    ->Unit(benchmark::kMicrosecond);

// A song screen whose knob is dragged one screen pixel a frame, at scale 1
// and in a 1620 x 2160 window (3.375): redrawn under a clip round what
// changed (arg 1), or whole (arg 0).
void BM_SongDragRedrawn(benchmark::State& state) {
    auto s = session();
    s->run_text(setup_script(kSongDrag));
    const double scale = state.range(0) == 1 ? 1 : 3.375;
    s->host().set_partial_redraw(state.range(1) != 0);
    double x = 150;
    step_frames(state, *s, scale, false, [&x](plat::StepInput& in) {
        x = x >= 320 ? 150 : x + 1;
        in.frame.pointer_x = x;
        in.frame.pointer_y = 533;
    });
}
BENCHMARK(BM_SongDragRedrawn)
    ->ArgsProduct({{1, 3}, {0, 1}})
    ->ArgNames({"scale", "in_part"})
    ->Unit(benchmark::kMicrosecond);

// A song screen as it plays, its frames as they come: most are recorded,
// compared and not drawn; the time and the lyric lines change now and then.
void BM_SongPlaying(benchmark::State& state) {
    auto s = session();
    s->run_text("frames 1\ntap 240 200\nframes 1\ntap 30 245\nframes 60\n");
    step_frames(state, *s, 1, false);
}
BENCHMARK(BM_SongPlaying)->Unit(benchmark::kMicrosecond);

// An unchanged frame through the host, as the window runs it while idle:
// recorded, compared and not drawn. The title screen (arg 0), and the
// simulated SDK's consent form over it (arg 1).
void BM_UnchangedFrame(benchmark::State& state) {
    auto s = session(state.range(0) != 0);
    s->run_text("frames 300\n");
    step_frames(state, *s, 1, false);
}
BENCHMARK(BM_UnchangedFrame)->ArgName("consent_form")->Arg(0)->Arg(1);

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
