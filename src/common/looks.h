// What the app's kinds are drawn with: the depths, the ink and a helper for
// art of one image file. Each kind's own look stands next to its class.
#pragma once

#include <string>

#include "platform/art.h"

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
inline constexpr int kDepthPlayer = -10000;  // in front of everything on a song screen

// The dark ink of the texts on light art.
inline constexpr plat::Color kInk{54, 42, 74, 255};

// A fingertip's press area on the phone-sized page: 48 CSS pixels, where
// one screen pixel is 0.81 of them.
inline constexpr double kFingerSize = 59;

// What a kind looks like and where it stands in depth, and how far its
// press area reaches beyond its art. A kind with no art is invisible and
// takes no press.
struct Look {
    plat::Art art;
    int depth = kDepthButton;
    plat::Margins reach{};
};

// Margins that grow a w x h press area evenly to kFingerSize each way (none
// along a side already as long).
plat::Margins reach_to_finger(double w, double h);

// An art of one image file from the art folder, w x h, origin at its top left.
plat::Art image(const std::string& file, double w, double h);
// That image as a look at a depth.
Look image_look(const std::string& file, double w, double h, int depth);
// That look with its press area grown by reach.
Look image_look(const std::string& file, double w, double h, int depth, plat::Margins reach);

}  // namespace rinjapel
