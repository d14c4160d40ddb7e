// The player widget: oPlayer_Tavlin1 .. oPlayer_Tavlin34.
#pragma once

#include <string>

#include "common/app_state.h"
#include "common/kinds.h"
#include "platform/runtime.h"

namespace rinjapel {

// Where the player's play button is centred on the screen, and its size.
constexpr double kPlayButtonX = 435, kPlayButtonY = 568, kPlayButtonSize = 56;

// A time in seconds as minutes ":" seconds, each padded to two characters
// only when it is one: 0 -> "00:00", 65.9 -> "01:05", 6005 -> "100:05".
std::string time_text(double seconds);

// Registers the 34 player kinds and the player's images; at a song's end a
// player opens the next song's screen through app.open_song_screen.
Family register_player_kinds(plat::Runtime& rt, AppState& app);

}  // namespace rinjapel
