#include "app/screen_data.h"

namespace rinjapel {

std::vector<plat::Screen> screens(const PlacedKinds& k, bool with_ads) {
    // The title screen always holds a background element of its own.
    plat::Screen cover{kTitleScreen, {}, {}};
    auto& c = cover.contents;
    if (with_ads) {
        c.push_back({k.ads.manager, 0, 0});
        c.push_back({k.ads.screen_end_interstitial, 0, 0});
        c.push_back({k.ads.old_banner, 0, 0});
    }
    c.push_back({k.title.background, 0, 0});
    c.push_back({k.title.stars, 192, 510});  // between the two rows of promo buttons
    c.push_back({k.title.start, 140, 92});
    c.push_back({k.title.games, 131, 300});
    c.push_back({k.title.exit, 16, 16});
    c.push_back({k.outreach.share, 416, 16});
    // The sibling apps' buttons stay through the menus: they stand in two rows
    // of four at the bottom, either side of the menus' back buttons, at least
    // 24 pixels from every button of the title screen and the menus.
    for (int i = 0; i < kPromoCount; ++i)
        c.push_back({k.outreach.promos[size_t(i)], (i < 4 ? 1.0 : 294.0) + (i % 4) * 48, 536});

    plat::Screen songs{kSongsScreen, {}, image("backgr_menu.svg", 480, 640)};
    songs.backdrop.fill = plat::Color{220, 244, 240, 255};
    if (with_ads) {
        songs.contents.push_back({k.ads.manager, 0, 0});
        songs.contents.push_back({k.ads.timed_banner, 0, 0});
        songs.contents.push_back({k.ads.timed_interstitial, 0, 0});
    }
    for (const plat::Placement& p : full_list_placements(k.songs)) songs.contents.push_back(p);
    return {cover, songs};
}

std::vector<plat::FontSpec> fonts() {
    const char* regular = "fonts/Andika-Regular.ttf";
    const char* bold = "fonts/Andika-Bold.ttf";
    return {
        {"default", regular, 16}, {"font0", bold, 14},    {"title", bold, 28},
        {"number", bold, 22},     {"entry", regular, 14}, {"entry_number", bold, 13},
        {"lyrics", regular, 18},  {"logo", bold, 46},     {"entry_number_2", bold, 11},
    };
}

}  // namespace rinjapel
