// The title screen's buttons, the games menu and the menu.
#pragma once

#include "common/app_state.h"
#include "platform/runtime.h"

namespace rinjapel {

// The kinds that the title screen's initial contents place, by reference.
struct TitleKinds {
    const plat::Kind* background = nullptr;  // o_backgr3
    const plat::Kind* stars = nullptr;       // bintang
    const plat::Kind* start = nullptr;       // o_main
    const plat::Kind* games = nullptr;       // ogame
    const plat::Kind* exit = nullptr;        // exit_game
};

// Registers o_main, olagu, ogame, object109, exitgame, exit_game and the
// menus' plain kinds (backgrounds, level cards, object112, bintang).
TitleKinds register_title_kinds(plat::Runtime& rt, AppState& app);

}  // namespace rinjapel
