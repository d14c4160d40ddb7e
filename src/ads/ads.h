// The ad elements: ads_hovren, o_iklan, o_ad_manager, o_ad_banner and
// o_ad_interstitial, which write the app-wide variables.
#pragma once

#include "common/app_state.h"
#include "platform/runtime.h"

namespace rinjapel {

// The ad kinds that screens place, by reference.
struct AdKinds {
    const plat::Kind* manager = nullptr;                  // o_ad_manager
    const plat::Kind* screen_end_interstitial = nullptr;  // ads_hovren
    const plat::Kind* old_banner = nullptr;               // o_iklan
    const plat::Kind* timed_banner = nullptr;             // o_ad_banner
    const plat::Kind* timed_interstitial = nullptr;       // o_ad_interstitial
};

// Registers the five ad kinds and their parent kind o_ad_base.
AdKinds register_ad_kinds(plat::Runtime& rt, AppState& app);

}  // namespace rinjapel
