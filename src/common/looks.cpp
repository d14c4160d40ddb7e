/*
 * Builds the art and look values that describe a kind from one image file, and works out how far a
 * small press area must grow.
 */
#include "common/looks.h"

namespace rinjapel {

plat::Art image(const std::string& file, double w, double h) {
    plat::Art a;
    a.frames = {"art/" + file};
    a.w = w;
    a.h = h;
    return a;
}

Look image_look(const std::string& file, double w, double h, int depth) {
    return Look{image(file, w, h), depth};
}

Look image_look(const std::string& file, double w, double h, int depth, plat::Margins reach) {
    return Look{image(file, w, h), depth, reach};
}

plat::Margins reach_to_finger(double w, double h) {
    // Half the shortfall goes on each side: 48 wide gives (59 - 48) / 2 = 5.5.
    const double side = w < kFingerSize ? (kFingerSize - w) / 2 : 0;
    const double end = h < kFingerSize ? (kFingerSize - h) / 2 : 0;
    return plat::Margins{side, end, side, end};
}

}  // namespace rinjapel
