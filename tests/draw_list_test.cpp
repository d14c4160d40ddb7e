// The draw list: a frame is drawn on the real canvas only where it differs,
// at device-pixel precision, from the frame drawn there last.
#include "platform/draw_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "recording_canvas.h"

using testing_support::g_allocations;

namespace {

using plat::Art;
using plat::DeviceRect;
using plat::DrawList;
using plat::View;

// A device that writes down every drawing call it gets, at a view of its
// own: a "page" is opaque; a "late page" too, but known only once
// rasterised (ahead, or named so by the test).
struct Device : testcanvas::RecordingCanvas {
    Device() : RecordingCanvas(Keep::Drawing) {
        opaque = {"page"};
        opaque_once_rasterised = {"late page"};
    }
};

Art art_of(const char* label, double w, double h) {
    Art a;
    a.label = label;
    a.w = w;
    a.h = h;
    return a;
}

// Records one frame drawn by `draw` for the canvas and finishes it; the
// calls the canvas got.
struct Frames {
    DrawList list;
    Device device;
    std::vector<std::string> frame(const std::function<void(plat::Canvas&)>& draw) {
        device.calls.clear();
        list.begin(device);
        draw(list);
        drawn = list.finish();
        return device.calls;
    }
    bool drawn = false;
};

const Art kBackdrop = art_of("backdrop", 480, 640);
const Art kKnob = art_of("knob", 20, 20);

// A player-like frame: a backdrop, a bar, a knob at x and a time text.
std::function<void(plat::Canvas&)> player_at(double knob_x, const std::string& time = "0:01") {
    return [=](plat::Canvas& c) {
        c.clear(plat::kBlack);
        c.draw_art(kBackdrop, 0, 0, 0);
        c.set_color(plat::Color{200, 0, 0, 255});
        c.fill_rect(20, 600, knob_x, 604);
        c.draw_art(kKnob, 0, knob_x, 595);
        c.draw_text(400, 590, time);
    };
}

TEST(DrawList, AnIdenticalFrameIsNotDrawnAgain) {
    Frames f;
    EXPECT_EQ(f.frame(player_at(100)).size(), 5u) << "the first frame is drawn whole";
    EXPECT_TRUE(f.drawn);
    EXPECT_TRUE(f.frame(player_at(100)).empty());
    EXPECT_FALSE(f.drawn);
    EXPECT_EQ(f.list.stats().frames, 2u);
    EXPECT_EQ(f.list.stats().drawn, 1u);
}

// The frame's backdrop, which a letterbox continues: the last art drawn over
// the whole screen from its origin, whether or not the frame was drawn.
TEST(DrawList, TheBackdropIsTheLastArtCoveringTheWholeScreen) {
    const Art page = art_of("page", 480, 640), wide = art_of("wide", 600, 700);
    const struct {
        const char* name;
        std::function<void(plat::Canvas&)> draw;
        const Art* backdrop;
        int frame;
    } cases[] = {
        {"a backdrop under small arts", player_at(100), &kBackdrop, 0},
        {"a page over the backdrop",
         [&](plat::Canvas& c) {
             c.draw_art(kBackdrop, 0, 0, 0);
             c.draw_art(page, 2, 0, 0);
             c.draw_art(kKnob, 0, 0, 0);
         },
         &page, 2},
        {"an art larger than the screen, drawn from beyond its corner",
         [&](plat::Canvas& c) { c.draw_art(wide, 0, -10, -10); }, &wide, 0},
        {"a full-size art moved off the origin",
         [&](plat::Canvas& c) { c.draw_art(page, 0, 1, 0); }, nullptr, 0},
        {"no art", [](plat::Canvas& c) { c.clear(plat::kBlack); }, nullptr, 0},
        {"a run of arts, the page in it",
         [&](plat::Canvas& c) {
             const plat::ArtCall run[] = {{&kKnob, 5, 5, 0}, {&page, 0, 0, 1}, {&kKnob, 9, 9, 0}};
             c.draw_arts(run);
         },
         &page, 1},
    };
    for (const auto& c : cases) {
        Frames f;
        f.frame(c.draw);
        f.frame(c.draw);  // not drawn: the same frame
        EXPECT_EQ(f.list.backdrop().art, c.backdrop) << c.name;
        EXPECT_EQ(f.list.backdrop().frame, c.frame) << c.name;
    }
}

// Positions are compared as the device pixels they land on: a move that
// rounds to the same pixel is no change, one device pixel is.
TEST(DrawList, AMoveIsAChangeWhenItReachesAnotherDevicePixel) {
    struct Case {
        double scale, moved_by;
        bool drawn;
    } cases[] = {{1, 0.3, false}, {1, 1, true}, {2, 0.2, false}, {2, 0.5, true}, {3, 0.34, true}};
    for (const Case& c : cases) {
        Frames f;
        f.device.view_at = View{c.scale, 0, 0};
        f.frame(player_at(100));
        f.frame(player_at(100 + c.moved_by));
        EXPECT_EQ(f.drawn, c.drawn) << "scale " << c.scale << ", moved by " << c.moved_by;
    }
}

// A small change is redrawn under a clip round the old and the new places
// of what changed (the knob, the bar), with only the calls that touch it
// (not the time text), then the clip is lifted.
TEST(DrawList, ASmallChangeIsRedrawnUnderAClipRoundIt) {
    Frames f;
    f.frame(player_at(100));
    std::vector<std::string> log = f.frame(player_at(101));
    const std::vector<std::string> want = {"clip 20,595 101x20", "clear",
                                           "art backdrop 0 0",   "rect 20 600 101 604",
                                           "art knob 101 595",   "unclip"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(f.list.stats().partial, 1u);
    // A change over much of the screen is drawn whole, with no clip.
    log = f.frame([](plat::Canvas& c) {
        player_at(101)(c);
        c.draw_art(kBackdrop, 1, 0, 0);
    });
    EXPECT_EQ(log.front(), "clear");
    f.list.set_partial(false);
    EXPECT_EQ(f.frame(player_at(102)).front(), "clear") << "partial redraw turned off";
}

TEST(DrawList, ATextOrColourChangeIsAChange) {
    Frames f;
    f.frame(player_at(100, "0:01"));
    EXPECT_FALSE(f.frame(player_at(100, "0:02")).empty());
    f.frame([](plat::Canvas& c) {
        c.set_color(plat::kWhite);
        c.fill_rect(0, 0, 10, 10);
    });
    EXPECT_FALSE(f.frame([](plat::Canvas& c) {
                      c.set_color(plat::kBlack);
                      c.fill_rect(0, 0, 10, 10);
                  }).empty());
}

// A pile of identical arts at one place draws as one, and so do piles of
// sets drawn in turn; anything drawn over the place between them keeps both.
TEST(DrawList, APileOfIdenticalArtsIsDrawnOnce) {
    Frames f;
    std::vector<std::string> log = f.frame([](plat::Canvas& c) {
        for (int i = 0; i < 1000; ++i) c.draw_art(kKnob, 1, 50, 50);
    });
    EXPECT_EQ(log, std::vector<std::string>{"art knob#1 50 50"});
    EXPECT_EQ(f.list.stats().dropped, 999u);
    f.list.force_redraw();
    log = f.frame([](plat::Canvas& c) {
        c.draw_art(kKnob, 1, 50, 50);
        c.fill_rect(40, 40, 60, 60);
        c.draw_art(kKnob, 1, 50, 50);
        c.draw_art(kKnob, 2, 50, 50);
        c.draw_art(kKnob, 2, 51, 50);
    });
    EXPECT_EQ(log.size(), 5u) << "each differs from what lies under it";
    const Art card = art_of("card", 100, 100);
    f.list.force_redraw();
    log = f.frame([&](plat::Canvas& c) {
        for (int set = 0; set < 50; ++set)
            for (int row = 0; row < 3; ++row) c.draw_art(card, 0, 10, 10 + 120 * row);
        c.draw_art(kKnob, 0, 10, 10);
        c.draw_art(card, 0, 10, 10);  // over the knob: drawn again
    });
    EXPECT_EQ(log, (std::vector<std::string>{"art card 10 10", "art card 10 130", "art card 10 250",
                                             "art knob 10 10", "art card 10 10"}));
}

// A frame whose calls repeat the last frame's, in part or whole, is
// recorded as a list that had never seen the last frame records it: the
// same calls kept, the same left out, whichever call is the first to differ;
// whether the art calls come one by one or in runs (as the runtime hands on
// the elements drawn by their kind's art), the runs cut anywhere in a set.
TEST(DrawList, ARepeatedFrameIsRecordedAsAFreshOne) {
    const Art card = art_of("card", 100, 100);
    const Art page = art_of("page", 480, 640);
    const Art late_card = art_of("late page", 100, 100);  // opaque once rasterised
    // Three cards in 40 sets, and a knob over a card after set `knob_after`,
    // or a late card; the art calls in runs of `run` (0: one by one).
    auto piles = [&](size_t run, int knob_after, int sets = 40, const std::string& time = "0:01",
                     double page_x = 0, int late_after = -1) {
        return [=, &card, &page, &late_card](plat::Canvas& c) {
            std::vector<plat::ArtCall> calls;
            auto art = [&](const Art& a, double x, double y) {
                calls.push_back(plat::ArtCall{&a, x, y, 0});
                if (calls.size() >= std::max<size_t>(run, 1)) {
                    if (run)
                        c.draw_arts(calls);
                    else
                        c.draw_art(a, 0, x, y);
                    calls.clear();
                }
            };
            c.clear(plat::kBlack);
            art(kBackdrop, 0, 0);
            art(page, page_x, 0);
            for (int set = 0; set < sets; ++set) {
                for (int row = 0; row < 3; ++row) art(card, 10, 10 + 120 * row);
                if (set == knob_after) art(kKnob, 50, 140);
                if (set == late_after) art(late_card, 10, 10);
            }
            c.draw_arts(calls);
            c.set_color(plat::kWhite);
            c.draw_text(400, 590, time);
            c.fill_rect(0, 630, 480, 640);
        };
    };
    for (size_t run : {0, 1, 7, 64}) {
        SCOPED_TRACE("runs of " + std::to_string(run));
        const std::function<void(plat::Canvas&)> late = piles(run, -1, 40, "0:01", 0, 10);
        const struct {
            std::function<void(plat::Canvas&)> draw;
            bool late_card_known = false;
        } frames[] = {
            {piles(run, -1)},
            {piles(run, -1)},
            {piles(run, 20)},
            {piles(run, 20)},
            {piles(run, 5)},
            {piles(run, -1)},
            {piles(run, -1, 39)},
            {piles(run, -1, 40, "0:02")},
            {piles(run, -1)},
            {piles(run, -1, 40, "0:01", 10)},  // the page hides less
            {piles(run, -1, 40, "0:01", 10)},
            {late},
            {late},
            {late, true},  // the same calls, but the late card now hides a card
            {late, true},
            {piles(run, -1)},
            {piles(run, -1)},
        };
        Frames f;
        for (size_t i = 0; i < std::size(frames); ++i) {
            Frames fresh;
            if (frames[i].late_card_known) f.device.rasterised.insert("late page");
            fresh.device.rasterised = f.device.rasterised;
            const std::vector<std::string> want = fresh.frame(frames[i].draw);
            const plat::DrawList::Stats before = f.list.stats();
            f.list.force_redraw();
            EXPECT_EQ(f.frame(frames[i].draw), want) << "frame " << i;
            EXPECT_EQ(f.list.stats().dropped - before.dropped, fresh.list.stats().dropped)
                << "frame " << i;
            EXPECT_EQ(f.list.stats().hidden - before.hidden, fresh.list.stats().hidden)
                << "frame " << i;
        }
    }
}

// The frame after a resize, a change of scale or a forced redraw is drawn
// whole even when its calls are the same.
TEST(DrawList, AResizeOrAForcedRedrawDrawsTheWholeFrame) {
    Frames f;
    f.frame(player_at(100));
    f.device.view_at = View{1, 0, 40};  // the window grew taller: a letterbox
    EXPECT_EQ(f.frame(player_at(100)).size(), 5u);
    f.device.view_at = View{2, 0, 0};
    EXPECT_EQ(f.frame(player_at(100)).size(), 5u);
    EXPECT_TRUE(f.frame(player_at(100)).empty());
    f.list.force_redraw();
    EXPECT_EQ(f.frame(player_at(100)).size(), 5u);
    EXPECT_TRUE(f.frame(player_at(100)).empty()) << "forced once only";
    Device other;  // another canvas has none of these pixels
    f.list.begin(other);
    player_at(100)(f.list);
    EXPECT_TRUE(f.list.finish());
}

// What an opaque art covers whole is not drawn: it would change no pixel.
// What it covers only in part, or what is drawn over it, still is.
TEST(DrawList, WhatAnOpaqueArtCoversWholeIsLeftOut) {
    Frames f;
    const Art page = art_of("page", 480, 640);
    std::vector<std::string> log = f.frame([&](plat::Canvas& c) {
        c.clear(plat::kBlack);
        c.draw_art(kBackdrop, 0, 0, 0);
        c.draw_art(kKnob, 0, 470, 100);  // out past the page's right edge
        c.draw_art(page, 0, 0, 0);
        c.draw_art(kKnob, 0, 100, 100);
    });
    EXPECT_EQ(log,
              (std::vector<std::string>{"art knob 470 100", "art page 0 0", "art knob 100 100"}));
    EXPECT_EQ(f.list.stats().hidden, 2u);
}

// An opaque art that is known so only once rasterised (a page on its
// screen's first frame) is rasterised ahead when it is large and lies over
// other art, so that what it hides is not drawn, nor rasterised, for nothing.
TEST(DrawList, ALargeArtOverOtherArtIsRasterisedAheadToKnowItOpaque) {
    struct Case {
        const char* name;
        Art top;
        bool backdrop_under;
        std::vector<std::string> prepared, log;
    };
    const Case cases[] = {
        {"an opaque page over the backdrop",
         art_of("late page", 480, 640),
         true,
         {"late page"},
         {"art late page 0 0"}},
        {"a translucent veil over the backdrop",
         art_of("veil", 480, 640),
         true,
         {"veil"},
         {"clear", "art backdrop 0 0", "art veil 0 0"}},
        {"an opaque page over nothing but the clear",
         art_of("late page", 480, 640),
         false,
         {},
         {"clear", "art late page 0 0"}},
        {"a small opaque card over the backdrop",
         art_of("late page", 200, 100),
         true,
         {},
         {"clear", "art backdrop 0 0", "art late page 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        std::vector<std::string> log = f.frame([&](plat::Canvas& cv) {
            cv.clear(plat::kBlack);
            if (c.backdrop_under) cv.draw_art(kBackdrop, 0, 0, 0);
            cv.draw_art(c.top, 0, 0, 0);
        });
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(f.device.prepared, c.prepared);
    }
}

// A device that keeps nothing of what it gets: texts cover a box by their
// length, a "page" is opaque.
struct QuietDevice : testcanvas::RecordingCanvas {
    QuietDevice() : RecordingCanvas(Keep::Nothing) {
        texts_measured = true;
        opaque = {"page"};
    }
};

// Once a list has recorded a frame or two like it, recording one allocates
// nothing: not for its texts longer than a string holds in itself, nor for
// their font, whether the frame is left undrawn, drawn in part (the calls
// after a moved knob written down afresh) or drawn whole over an opaque
// page that hides what lies under it.
TEST(DrawList, RecordingAFrameLikeTheLastAllocatesNothing) {
    const Art page = art_of("page", 480, 640);
    const Art card = art_of("card", 100, 100);
    const std::string font = "a font whose name is long";
    const std::string lines[] = {"a lyric line longer than a string's own room",
                                 "and a second one, as long as the first"};
    auto frame = [&](double knob_x) {
        return [&, knob_x](plat::Canvas& c) {
            c.clear(plat::kBlack);
            c.draw_art(kBackdrop, 0, 0, 0);
            c.draw_art(page, 0, 0, 0);
            for (int set = 0; set < 3; ++set) c.draw_art(card, 0, 10, 10);
            c.draw_art(kKnob, 0, knob_x, 595);
            c.set_font(font);
            c.set_color(plat::kWhite);
            for (int i = 0; i < 2; ++i) c.draw_text(20, 400 + 30 * i, lines[i]);
            c.fill_rect(0, 630, 480, 640);
        };
    };
    struct Case {
        const char* name;
        double knob_step;
        bool forced;
    } cases[] = {{"a still frame", 0, false},
                 {"a moving knob", 1, false},
                 {"each frame drawn whole", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        QuietDevice device;
        std::function<void(plat::Canvas&)> frames[] = {frame(100), frame(100 + c.knob_step)};
        auto record = [&](int i) {
            if (c.forced) list.force_redraw();
            list.begin(device);
            frames[i % 2](list);
            return list.finish();
        };
        for (int i = 0; i < 3; ++i) record(i);
        const uint64_t before = g_allocations.load();
        bool drawn = false;
        for (int i = 3; i < 9; ++i) drawn = record(i) || drawn;
        EXPECT_EQ(g_allocations.load() - before, 0u);
        EXPECT_EQ(drawn, c.knob_step != 0) << "the frames were recorded as the case means";
    }
}

}  // namespace
