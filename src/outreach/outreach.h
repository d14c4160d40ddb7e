// Sharing the app and opening the sibling apps' store pages.
#pragma once

#include <string>

#include "audio/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

// Registers o_share and o_promo1 .. o_promo8.
void register_outreach_kinds(plat::Runtime& rt, const Catalogue& catalogue);

}  // namespace rinjapel
