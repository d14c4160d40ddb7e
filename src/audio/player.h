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

// The colours of the times either side of the seek bar, on the player card:
// the time played and the song's length, each above 4.5:1 on the card's white.
inline constexpr plat::Color kPlayedTimeColor{196, 56, 0, 255};
inline constexpr plat::Color kTotalTimeColor{100, 100, 100, 255};

// Registers the 34 player kinds and the player's images; at a song's end a
// player opens the next song's screen through app.open_song_screen.
Family register_player_kinds(plat::Runtime& rt, AppState& app);

}  // namespace rinjapel
