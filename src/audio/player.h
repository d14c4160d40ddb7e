// The player widget: oPlayer_Tavlin1 .. oPlayer_Tavlin34.
#pragma once

#include <string>

#include "audio/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

// A time in seconds as minutes ":" seconds, each padded to two characters
// only when it is one: 0 -> "00:00", 65.9 -> "01:05", 6005 -> "100:05".
std::string time_text(double seconds);

// Registers the 34 player kinds.
void register_player_kinds(plat::Runtime& rt, const Catalogue& catalogue);

}  // namespace rinjapel
