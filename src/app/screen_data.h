// Screen data: the screens' initial contents and the fonts. Start-up is the
// one place that knows every feature's kinds; it sets them on the screens.
#pragma once

#include <vector>

#include "ads/ads.h"
#include "outreach/outreach.h"
#include "platform/runtime.h"
#include "screens/song_screen.h"
#include "screens/title.h"

namespace rinjapel {

// Every feature's kinds that a screen places.
struct PlacedKinds {
    const TitleKinds& title;
    const SongScreenKinds& songs;
    const AdKinds& ads;
    const OutreachKinds& outreach;
};

// The screens `cover` and `rm_main` with their initial contents; with_ads
// places the ad elements.
std::vector<plat::Screen> screens(const PlacedKinds& kinds, bool with_ads);
// The fonts: "default", `font0` and the page and list fonts.
std::vector<plat::FontSpec> fonts();

}  // namespace rinjapel
