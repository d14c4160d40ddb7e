// The clearing scripts: each destroys every element of a fixed list of kinds.
#pragma once

#include "platform/runtime.h"

namespace rinjapel {

// The song screens and lists, the decorations obunga, obintang and bintang,
// and the title screen's and menus' buttons; it stops no sound by itself.
void hapus_objek(plat::Runtime& rt);
// Stops every sound, then destroys the decorations.
void bunga(plat::Runtime& rt);
// Destroys the three backgrounds.
void backgr(plat::Runtime& rt);

}  // namespace rinjapel
