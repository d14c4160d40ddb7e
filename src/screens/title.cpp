#include "screens/title.h"

#include <memory>
#include <string>
#include <vector>

#include "common/clearing.h"
#include "common/kinds.h"
#include "common/sounds.h"

namespace rinjapel {

namespace {

// What the kinds of this feature share: the app's state and the two menus.
struct Menus {
    AppState& app;
    std::vector<plat::Placement> games_menu;  // in the order it is built
    std::vector<plat::Placement> menu;        // the songs, games and back-to-title buttons
};

// Clears what is shown, stops every sound and builds a menu.
void build(plat::Runtime& rt, const Menus& m, const std::vector<plat::Placement>& items) {
    hapus_objek(rt, m.app.clearing);
    backgr(rt, m.app.clearing);
    sound_stop_all(rt);
    for (const plat::Placement& p : items) rt.create(*p.kind, p.x, p.y);
}

// A games-menu card with its level number.
Look level_look(int level) {
    Look l = image_look("level_" + std::to_string(level) + ".svg", 446, 100, kDepthCard);
    l.art.texts.push_back(
        plat::ArtText{std::to_string(level), "number", kInk, 20, 20, 60, 60, plat::HAlign::Center});
    return l;
}

// o_main: the start button; while it stands the display stays awake.
class StartButton : public plat::Element {
public:
    void on_update() override { rt().keep_display_awake(); }
    void on_press() override { rt().go_to_screen(kSongsScreen); }
};

// olagu: the songs button.
class SongsButton : public plat::Element {
public:
    void on_press() override { rt().go_to_screen(kSongsScreen); }
};

// ogame: the games button.
class GamesButton : public plat::Element {
public:
    explicit GamesButton(const Menus& m) : m_(m) {}
    void on_press() override { build(rt(), m_, m_.games_menu); }

private:
    const Menus& m_;
};

// object109: the games menu's back button.
class GamesBackButton : public plat::Element {
public:
    explicit GamesBackButton(const Menus& m) : m_(m) {}
    void on_press() override { build(rt(), m_, m_.menu); }

private:
    const Menus& m_;
};

// exitgame: back to the title screen.
class BackToTitleButton : public plat::Element {
public:
    void on_press() override { rt().go_to_screen(kTitleScreen); }
};

// exit_game: ends the app at once.
class ExitButton : public plat::Element {
public:
    void on_press() override { rt().end_app(); }
};

// A background: the whole screen, behind everything unless given a depth.
KindDescription background(const char* kind, const char* file, int depth = kDepthBackground) {
    return {kind, image_look(file, 480, 640, depth), kClearedWithBackgrounds};
}

// The title screen's background, with the app's name on the plaque at its
// top, between the exit and share buttons and above the start button.
KindDescription title_background() {
    KindDescription k = background("o_backgr3", "backgr_title.svg");
    k.look.art.texts.push_back(plat::ArtText{"Rinjapel", "logo", plat::Color{196, 62, 24, 255}, 90,
                                             13, 300, 70, plat::HAlign::Center});
    return k;
}

}  // namespace

TitleKinds register_title_kinds(plat::Runtime& rt, AppState& app) {
    // The feature's state lives as long as the app's state.
    auto m = std::make_shared<Menus>(Menus{app, {}, {}});
    const auto menus = std::cref(*m);
    TitleKinds t;
    t.start = &add_kind<StartButton>(
        rt, app,
        {"o_main", image_look("start.svg", 200, 200, kDepthButton), kClearedWithContents, "Mulai"});
    const plat::Kind& songs =
        add_kind<SongsButton>(rt, app,
                              {"olagu", image_look("songs.svg", 218, 180, kDepthButton),
                               kClearedWithContents, "Daftar lagu"});
    t.games = &add_kind<GamesButton>(rt, app,
                                     {"ogame", image_look("games.svg", 218, 180, kDepthButton),
                                      kClearedWithContents, "Permainan"},
                                     menus);
    const plat::Kind& games_back = add_kind<GamesBackButton>(
        rt, app,
        {"object109", image_look("back.svg", 60, 44, kDepthButton, reach_to_finger(60, 44)),
         kClearedWithContents, "Kembali"},
        menus);
    const plat::Kind& back_to_title = add_kind<BackToTitleButton>(
        rt, app,
        {"exitgame", image_look("back_title.svg", 60, 44, kDepthButton, reach_to_finger(60, 44)),
         kClearedWithContents, "Kembali ke awal"});
    t.exit = &add_kind<ExitButton>(
        rt, app,
        {"exit_game", image_look("exit.svg", 48, 48, kDepthButton, reach_to_finger(48, 48)), 0,
         "Keluar"});

    const plat::Kind& games_background =
        add_kind<plat::Element>(rt, app, background("o_backgr1", "backgr_games.svg"));
    const plat::Kind& menu_background = add_kind<plat::Element>(
        rt, app, background("o_backgr2", "backgr_menu.svg", kDepthMenuBackground));
    t.background = &add_kind<plat::Element>(rt, app, title_background());
    const plat::Kind* levels[3];
    for (int i = 0; i < 3; ++i)
        levels[i] = &add_kind<plat::Element>(rt, app,
                                             {"olevel" + std::to_string(i + 1), level_look(i + 1)});
    // A sticker peeking below the third card's corner, clear of its number.
    Look mascot = image_look("mascot.svg", 64, 64, kDepthCard - 10);
    mascot.art.ox = -4;
    mascot.art.oy = -58;
    const plat::Kind& sticker = add_kind<plat::Element>(rt, app, {"object112", mascot});
    t.stars = &add_kind<plat::Element>(
        rt, app,
        {"bintang", image_look("title_stars.svg", 96, 64, kDepthDecoration),
         kClearedWithContents | kClearedWithDecorations});

    m->games_menu = {{&games_background, 0, 0}, {levels[0], 17, 130}, {levels[1], 17, 258},
                     {levels[2], 17, 387},      {&sticker, 17, 410},  {&games_back, 210, 540}};
    m->menu = {{&menu_background, 0, 0},
               {&songs, 131, 25},
               {t.games, 131, 285},
               {&back_to_title, 210, 540}};
    app.keep(m);
    return t;
}

}  // namespace rinjapel
