#include "app/screen_data.h"

#include <string>

#include "app/kinds.h"
#include "screens/song_screen.h"

namespace rinjapel {

namespace {

using plat::Art;
using plat::ArtText;
using plat::Color;
using plat::HAlign;
using plat::VAlign;

constexpr Color kInk{54, 42, 74, 255};

// An art of one image file, w x h, origin at the top-left corner.
Art image(const std::string& file, double w, double h, std::string label = "") {
    Art a;
    a.frames = {"art/" + file};
    a.w = w;
    a.h = h;
    a.label = std::move(label);
    return a;
}

struct SimpleLook {
    std::string_view kind;
    const char* file;
    double w, h;
    int depth;
    double ox = 0, oy = 0;  // origin
};

// Kinds that look the same every time they appear.
constexpr double kPromoSize = 40;

const SimpleLook kSimpleLooks[] = {
    {"o_backgr1", "backgr_games.svg", 480, 640, kDepthBackground},
    {"o_backgr2", "backgr_menu.svg", 480, 640, kDepthMenuBackground},
    // 38 wide: the short list's home button at x 442 ends at the screen's edge.
    {"object34", "home.svg", 38, 38, kDepthButton},
    {"object7", "list.svg", 56, 46, kDepthButton},
    {"obintang", "deco_stars.svg", 72, 40, kDepthDecoration},
    {"obunga", "deco_flower.svg", 36, 36, kDepthDecoration},
    {"rame", "deco_bunting.svg", 64, 34, kDepthDecoration},
    {"kacamata", "deco_glasses.svg", 56, 30, kDepthDecoration},
    {"bintang", "title_stars.svg", 96, 64, kDepthDecoration},
    {"o_main", "start.svg", 200, 200, kDepthButton},
    {"olagu", "songs.svg", 218, 180, kDepthButton},
    {"ogame", "games.svg", 218, 180, kDepthButton},
    {"exit_game", "exit.svg", 48, 48, kDepthButton},
    {"o_share", "share.svg", 48, 48, kDepthButton},
    {"exitgame", "back_title.svg", 60, 44, kDepthButton},
    {"object109", "back.svg", 60, 44, kDepthButton},
    // A sticker peeking below the third card's corner, clear of its number.
    {"object112", "mascot.svg", 64, 64, kDepthCard - 10, -4, -58},
};

// The title screen's background, with the app's name on the plaque at its
// top, between the exit and share buttons and above the start button.
Look title_backdrop_look() {
    Look l{image("backgr_title.svg", 480, 640), kDepthBackground};
    l.art.texts.push_back(
        ArtText{"Rinjapel", "logo", Color{196, 62, 24, 255}, 90, 13, 300, 70, HAlign::Center});
    return l;
}

// A list entry: a pill with the song's number and title.
Look entry_look(int n, const Catalogue& catalogue) {
    Look l{image("entry_" + std::to_string((n - 1) % 4 + 1) + ".svg", 225, 28), kDepthButton};
    // Two digits in a smaller size, so that they stand clear of the badge's ring.
    l.art.texts.push_back(ArtText{std::to_string(n), n < 10 ? "entry_number" : "entry_number_2",
                                  kInk, 2, -1, 24, 28, HAlign::Center});
    l.art.texts.push_back(
        ArtText{catalogue.song(n).title, "entry", kInk, 31, -1, 191, 28, HAlign::Left});
    return l;
}

// The themes whose title band is deep enough for white titles; on every
// other theme's pale band the titles are in ink. Either reaches a contrast
// of 4.5:1 or more.
constexpr std::string_view kDeepBandThemes[] = {"lantern", "moon", "fullmoon", "stars"};

Color title_color(const std::string& theme) {
    for (std::string_view t : kDeepBandThemes)
        if (t == theme) return plat::kWhite;
    return kInk;
}

// A song's page: its theme's picture, the number, the title and the lyrics.
Look page_look(int n, const Catalogue& catalogue) {
    const Song& s = catalogue.song(n);
    Look l{image("page_" + s.theme + ".svg", 480, 640), kDepthPage};
    Color title = title_color(s.theme);
    // Where the picture is missing, a plain shape that the titles still read on.
    l.art.fill = title == plat::kWhite ? Color{40, 96, 90, 255} : Color{200, 236, 230, 255};
    l.art.texts.push_back(
        ArtText{"Lagu " + std::to_string(n), "number", title, 0, 34, 480, 30, HAlign::Center});
    l.art.texts.push_back(
        ArtText{s.title, "title", title, 30, 64, 420, 76, HAlign::Center, VAlign::Middle, true});
    std::string lyrics;
    for (const std::string& line : s.lyrics) lyrics += (lyrics.empty() ? "" : "\n") + line;
    if (!lyrics.empty())
        l.art.texts.push_back(ArtText{lyrics, "lyrics", kInk, 50, 340, 380, 150, HAlign::Center,
                                      VAlign::Middle, true});
    return l;
}

// A button of the song screen: previous or next, 56 x 46.
Look arrow_look(const char* file) {
    return Look{image(file, 56, 46), kDepthButton};
}

// A games-menu card with its level number.
Look level_look(int level) {
    Look l{image("level_" + std::to_string(level) + ".svg", 446, 100), kDepthCard};
    l.art.texts.push_back(
        ArtText{std::to_string(level), "number", kInk, 20, 20, 60, 60, HAlign::Center});
    return l;
}

// The number at the end of a family's kind name, or 0.
int song_number(std::string_view kind, std::string_view family) {
    if (kind.size() <= family.size() || kind.substr(0, family.size()) != family) return 0;
    int n = 0;
    for (char c : kind.substr(family.size())) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kSongCount ? n : 0;
}

}  // namespace

Look look_of(std::string_view kind, const Catalogue& catalogue) {
    for (const SimpleLook& s : kSimpleLooks)
        if (s.kind == kind) {
            Look l{image(s.file, s.w, s.h), s.depth};
            l.art.ox = s.ox;
            l.art.oy = s.oy;
            return l;
        }
    if (kind == "o_backgr3") return title_backdrop_look();
    if (int n = song_number(kind, "j")) return entry_look(n, catalogue);
    if (song_number(kind, "o_back")) return arrow_look("prev.svg");
    if (song_number(kind, "o_next")) return arrow_look("next.svg");
    if (int n = song_number(kind, "o_promo"); n >= 1 && n <= 8)
        return Look{image("promo_" + std::to_string(n) + ".svg", kPromoSize, kPromoSize),
                    kDepthButton};
    if (int n = song_number(kind, "olevel"); n >= 1 && n <= 3) return level_look(n);
    if (song_number(kind, "oPlayer_Tavlin")) return Look{Art{}, kDepthPlayer};
    if (int n = song_number(kind, "o_")) return page_look(n, catalogue);
    return Look{};  // invisible: the ad kinds
}

std::vector<plat::Screen> screens(bool with_ads) {
    // The title screen always holds a background element of its own.
    plat::Screen cover{"cover", {}, {}};
    auto& c = cover.contents;
    if (with_ads) {
        c.push_back({"o_ad_manager", 0, 0});
        c.push_back({"ads_hovren", 0, 0});
        c.push_back({"o_iklan", 0, 0});
    }
    c.push_back({"o_backgr3", 0, 0});
    c.push_back({"bintang", 192, 510});  // between the two rows of promo buttons
    c.push_back({"o_main", 140, 92});
    c.push_back({"ogame", 131, 300});
    c.push_back({"exit_game", 16, 16});
    c.push_back({"o_share", 416, 16});
    // The sibling apps' buttons stay through the menus: they stand in two rows
    // of four at the bottom, either side of the menus' back buttons, at least
    // 24 pixels from every button of the title screen and the menus.
    for (int i = 0; i < 8; ++i)
        c.push_back({family_name("o_promo", i + 1), (i < 4 ? 1.0 : 294.0) + (i % 4) * 48, 536});

    plat::Screen songs{"rm_main", {}, image("backgr_menu.svg", 480, 640)};
    songs.backdrop.fill = Color{220, 244, 240, 255};
    if (with_ads) {
        songs.contents.push_back({"o_ad_manager", 0, 0});
        songs.contents.push_back({"o_ad_banner", 0, 0});
        songs.contents.push_back({"o_ad_interstitial", 0, 0});
    }
    for (const plat::Placement& p : full_list_placements()) songs.contents.push_back(p);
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

void add_sprites(plat::Runtime& rt) {
    auto centred = [](std::vector<std::string> frames, double size) {
        Art a;
        for (std::string& f : frames) a.frames.push_back("art/" + f);
        a.w = a.h = size;
        a.ox = a.oy = size / 2;
        a.fill = Color{255, 84, 0, 255};
        return a;
    };
    rt.add_sprite("sBtn_Tavlin", centred({"knob.svg"}, 18));
    rt.add_sprite("sBtn_Play_Tavlin", centred({"play_0.svg", "play_1.svg"}, 48));
    rt.add_sprite("sLoop_tavlin", centred({"loop_0.svg", "loop_1.svg"}, 48));
}

}  // namespace rinjapel
