/*
 * Builds single-frame art from a file name under "art/", and pairs it with a depth for a look.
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

}  // namespace rinjapel
