// The art cache both canvases keep their rasterised art in: the frame's art
// always stays; besides it a budget of spare bytes, beyond which the art
// drawn longest ago goes and its picture is given back.
#include "platform/art_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using plat::Art;
using plat::ArtCache;
using plat::CachedArt;

// An art of w x h device pixels (scale 1), named by its label.
Art art_of(const char* label, int w, int h) {
    Art a;
    a.label = label;
    a.w = w;
    a.h = h;
    return a;
}

// A cache whose pictures are numbered by the test, and what it gave back.
struct Cache {
    std::vector<uintptr_t> released;
    ArtCache cache{[this](uintptr_t h) { released.push_back(h); }};

    // Draws an art in the frame being drawn, adding it with `spare` bytes of
    // budget if it is not there, as a canvas does.
    void draw(const Art& art, uintptr_t handle, size_t spare) {
        CachedArt* e = cache.find(art, 0);
        if (!e) {
            CachedArt c;
            c.handle = handle;
            c.w = int(art.w);
            c.h = int(art.h);
            cache.make_room(c.bytes(), spare);
            e = &cache.insert(art, 0, c);
        }
        cache.use(*e);
    }
    bool holds(const Art& art) { return cache.find(art, 0) != nullptr; }
};

const Art kScreen = art_of("screen", 100, 100);  // 40,000 bytes
const Art kOther = art_of("other", 100, 100);
const Art kSmall = art_of("small", 10, 10);  // 400 bytes
const Art kTiny = art_of("tiny", 5, 5);      // 100 bytes

// Beyond the frame's art drawn so far plus the spare budget (the art
// coming in takes its place in the budget), the art drawn longest ago goes
// first; what fits stays.
TEST(ArtCache, BeyondTheFramesArtAndTheBudgetTheArtDrawnLongestAgoGoes) {
    struct Case {
        const char* what;
        size_t spare;
        std::vector<uintptr_t> released;  // handles given back, in order
    };
    const std::vector<Case> cases = {
        {"no spare: every earlier frame's art goes, oldest first", 0, {1, 2, 3}},
        {"room for the small one and the one coming in", 500, {1, 2}},
        {"room for one screen and the small ones", 40500, {1}},
        {"room for all of it", 100000, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Cache c;
        c.cache.begin_frame();
        c.draw(kScreen, 1, k.spare);
        c.cache.begin_frame();
        c.draw(kOther, 2, k.spare);
        c.cache.begin_frame();
        c.draw(kSmall, 3, k.spare);
        c.cache.begin_frame();
        c.draw(kTiny, 4, k.spare);
        EXPECT_EQ(c.released, k.released);
        EXPECT_TRUE(c.holds(kTiny));
        size_t held = size_t(kTiny.w * kTiny.h * 4);
        for (const auto& [art, handle] :
             {std::pair{&kScreen, 1}, std::pair{&kOther, 2}, std::pair{&kSmall, 3}}) {
            const bool gone = std::find(k.released.begin(), k.released.end(), uintptr_t(handle)) !=
                              k.released.end();
            EXPECT_EQ(c.holds(*art), !gone) << art->label;
            if (!gone) held += size_t(art->w * art->h * 4);
        }
        EXPECT_EQ(c.cache.bytes(), held);
    }
}

// The art of the frame being drawn stays whatever the budget, so a screen
// is never rasterised twice in one frame; the next frame may let it go.
TEST(ArtCache, TheFramesOwnArtStaysOverTheBudget) {
    Cache c;
    c.cache.begin_frame();
    c.draw(kScreen, 1, 0);
    c.draw(kOther, 2, 0);
    c.draw(kScreen, 1, 0);  // drawn again in the same frame: still there
    EXPECT_TRUE(c.released.empty());
    EXPECT_EQ(c.cache.bytes(), 80000u);

    c.cache.begin_frame();
    c.draw(kOther, 2, 0);  // already held: nothing to make room for
    c.draw(kSmall, 3, 0);
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{1}));
    EXPECT_TRUE(c.holds(kOther));
}

// An art drawn again counts as drawn last, whenever it was added.
TEST(ArtCache, DrawingAnArtAgainKeepsItLonger) {
    Cache c;
    c.cache.begin_frame();
    c.draw(kScreen, 1, 0);
    c.cache.begin_frame();
    c.draw(kSmall, 2, 100000);
    c.cache.begin_frame();
    c.draw(kScreen, 1, 100000);  // the oldest added, but drawn last
    c.cache.begin_frame();
    c.draw(kOther, 3, 80000);
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{2}));
    EXPECT_TRUE(c.holds(kScreen));
}

// Frames of one art are apart; clearing gives back every picture, and one
// with no picture (0) is not given back.
TEST(ArtCache, FramesAreApartAndClearingGivesEveryPictureBack) {
    Cache c;
    CachedArt a;
    a.handle = 7;
    a.w = a.h = 10;
    c.cache.insert(kSmall, 0, a);
    a.handle = 8;
    c.cache.insert(kSmall, 1, a);
    a.handle = 0;
    c.cache.insert(kTiny, 0, a);
    EXPECT_EQ(c.cache.find(kSmall, 1)->handle, 8u);
    EXPECT_EQ(c.cache.size(), 3u);
    c.cache.clear();
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{7, 8}));
    EXPECT_EQ(c.cache.bytes(), 0u);
    EXPECT_EQ(c.cache.find(kSmall, 0), nullptr);
}

// Art rasterised ahead, while a frame is recorded, belongs to the frame
// that draws next (however often its drawing begins), and the art of the
// frame before may make room for it; once a frame has drawn, it is like
// any other art.
TEST(ArtCache, ArtRasterisedAheadIsTheComingFramesArt) {
    Cache c;
    c.cache.begin_frame();
    c.draw(kScreen, 1, 0);
    CachedArt page;
    page.handle = 2;
    page.w = page.h = 100;
    c.cache.begin_ahead();
    c.cache.make_room(page.bytes(), 0);
    c.cache.use_ahead(c.cache.insert(kOther, 0, page));
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{1}));

    c.cache.begin_frame();
    c.cache.begin_frame();
    c.draw(kSmall, 3, 0);
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{1}));
    EXPECT_TRUE(c.holds(kOther));

    c.cache.begin_frame();
    c.draw(kTiny, 4, 0);
    EXPECT_EQ(c.released, (std::vector<uintptr_t>{1, 2, 3}));
}

}  // namespace
