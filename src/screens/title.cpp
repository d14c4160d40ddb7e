#include "screens/title.h"

#include "app/clearing.h"
#include "app/kinds.h"
#include "audio/sound_helpers.h"

namespace rinjapel {

namespace {

using plat::kOnPress;
using plat::kOnUpdate;

struct MenuItem {
    const char* kind;
    double x, y;
};

// The games menu, in the order it is built.
constexpr MenuItem kGamesMenu[] = {
    {"o_backgr1", 0, 0},  {"olevel1", 17, 130},   {"olevel2", 17, 258},
    {"olevel3", 17, 387}, {"object112", 17, 410}, {"object109", 210, 540},
};

// The menu of the songs, games and back-to-title buttons, in order.
constexpr MenuItem kMenu[] = {
    {"o_backgr2", 0, 0},
    {"olagu", 131, 25},
    {"ogame", 131, 285},
    {"exitgame", 210, 540},
};

template <size_t N>
void build(plat::Runtime& rt, const MenuItem (&items)[N]) {
    hapus_objek(rt);
    backgr(rt);
    sound_stop_all(rt);
    for (const MenuItem& m : items) create(rt, m.kind, m.x, m.y);
}

// o_main: the start button; while it stands the display stays awake.
class StartButton : public plat::Element {
public:
    void on_update() override { rt().keep_display_awake(); }
    void on_press() override { rt().go_to_screen("rm_main"); }
};

// olagu: the songs button.
class SongsButton : public plat::Element {
public:
    void on_press() override { rt().go_to_screen("rm_main"); }
};

// ogame: the games button.
class GamesButton : public plat::Element {
public:
    void on_press() override { build_games_menu(rt()); }
};

// object109: the games menu's back button.
class GamesBackButton : public plat::Element {
public:
    void on_press() override { build_menu(rt()); }
};

// exitgame: back to the title screen.
class BackToTitleButton : public plat::Element {
public:
    void on_press() override { rt().go_to_screen("cover"); }
};

// exit_game: ends the app at once.
class ExitButton : public plat::Element {
public:
    void on_press() override { rt().end_app(); }
};

}  // namespace

void build_games_menu(plat::Runtime& rt) {
    build(rt, kGamesMenu);
}
void build_menu(plat::Runtime& rt) {
    build(rt, kMenu);
}

void register_title_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    add_kind<StartButton>(rt, catalogue, "o_main", kOnUpdate | kOnPress);
    add_kind<SongsButton>(rt, catalogue, "olagu", kOnPress);
    add_kind<GamesButton>(rt, catalogue, "ogame", kOnPress);
    add_kind<GamesBackButton>(rt, catalogue, "object109", kOnPress);
    add_kind<BackToTitleButton>(rt, catalogue, "exitgame", kOnPress);
    add_kind<ExitButton>(rt, catalogue, "exit_game", kOnPress);
    for (const char* plain : {"o_backgr1", "o_backgr2", "o_backgr3", "olevel1", "olevel2",
                              "olevel3", "object112", "bintang"})
        add_kind<plat::Element>(rt, catalogue, plain, 0);
}

}  // namespace rinjapel
