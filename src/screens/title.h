// The title screen's buttons, the games menu and the menu.
#pragma once

#include "audio/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

// Clears what is shown and builds the games menu, or the menu.
void build_games_menu(plat::Runtime& rt);
void build_menu(plat::Runtime& rt);

// Registers o_main, olagu, ogame, object109, exitgame, exit_game and the
// menus' plain kinds (backgrounds, level entries, object112, bintang).
void register_title_kinds(plat::Runtime& rt, const Catalogue& catalogue);

}  // namespace rinjapel
