// Screen data: the screens' initial contents, each kind's art and default
// depth, the fonts and the player's images.
#pragma once

#include <string_view>
#include <vector>

#include "audio/catalogue.h"
#include "platform/art.h"
#include "platform/runtime.h"

namespace rinjapel {

// Depths: lower draws in front.
inline constexpr int kDepthBackground = 1000;
inline constexpr int kDepthPage = 500;
// The menu's background stands in front of the games menu's cards and mascot
// that the clearing leaves standing, and behind the menu's buttons.
inline constexpr int kDepthMenuBackground = 50;
inline constexpr int kDepthCard = 100;
inline constexpr int kDepthButton = 0;
inline constexpr int kDepthDecoration = -10;
inline constexpr int kDepthPlayer = -10000;

// What a kind looks like and where it stands in depth.
struct Look {
    plat::Art art;
    int depth = kDepthButton;
};

// The look of a kind, by name; songs' entries and pages take their texts
// from the catalogue. A kind with no art is invisible and takes no press.
Look look_of(std::string_view kind, const Catalogue& catalogue);

// The screens `cover` and `rm_main` with their initial contents.
std::vector<plat::Screen> screens(bool with_ads);
// The fonts: "default", `font0` and the page and list fonts.
std::vector<plat::FontSpec> fonts();
// The player's images: sBtn_Tavlin, sBtn_Play_Tavlin, sLoop_tavlin.
void add_sprites(plat::Runtime& rt);

}  // namespace rinjapel
