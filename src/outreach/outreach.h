// Sharing the app and opening the sibling apps' store pages.
#pragma once

#include <array>

#include "common/app_state.h"
#include "platform/runtime.h"

namespace rinjapel {

// How many sibling apps the promo buttons stand for.
inline constexpr int kPromoCount = 8;

// The share and promo kinds, by reference.
struct OutreachKinds {
    const plat::Kind* share = nullptr;                    // o_share
    std::array<const plat::Kind*, kPromoCount> promos{};  // o_promo1 .. o_promo8
};

// Registers o_share and o_promo1 .. o_promo8.
OutreachKinds register_outreach_kinds(plat::Runtime& rt, AppState& app);

}  // namespace rinjapel
