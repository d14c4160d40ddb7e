#include "audio/player.h"

#include "app/kinds.h"

namespace rinjapel {

std::string time_text(double) { return "00:00"; }

// Placeholder kinds until the player widget lands.
void register_player_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    for (int n = 1; n <= kSongCount; ++n)
        add_kind<plat::Element>(rt, catalogue, family_name("oPlayer_Tavlin", n), 0);
}

}  // namespace rinjapel
