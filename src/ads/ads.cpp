#include "ads/ads.h"

#include "app/kinds.h"

namespace rinjapel {

// Invisible kinds without handlers until the ad elements land.
void register_ad_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    rt.set_globals(std::make_unique<AppGlobals>());
    for (const char* k : {"ads_hovren", "o_iklan", "o_ad_manager", "o_ad_banner", "o_ad_interstitial"})
        add_kind<plat::Element>(rt, catalogue, k, 0);
}

}  // namespace rinjapel
