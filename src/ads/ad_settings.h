// The ad network's identifiers for the app, compiled in.
//
// TEST VALUES: these are placeholders of our own, not identifiers issued by
// any ad network; a store build replaces them with the account's real ones.
// Nothing else in the code spells them.
#pragma once

namespace rinjapel {

// The application id, handed to the older interface's initialisation.
inline constexpr const char* kAdApplicationId = "test-app-id-rinjapel-0000";
// The banner unit id, kept in banner_id.
inline constexpr const char* kAdBannerUnitId = "test-banner-unit-rinjapel-0001";
// The interstitial unit id.
inline constexpr const char* kAdInterstitialUnitId = "test-interstitial-unit-rinjapel-0002";

}  // namespace rinjapel
