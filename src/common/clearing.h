// The clearing scripts: each destroys every element of a fixed list of kinds.
// A kind joins the lists that its description names (KindDescription::cleared_by).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime.h"

namespace rinjapel {

// The clearing scripts that remove a kind, as bits.
enum ClearedBy : uint32_t {
    kClearedWithContents = 1u << 0,     // by hapus_objek: a screen's contents
    kClearedWithDecorations = 1u << 1,  // by bunga: the decorations
    kClearedWithBackgrounds = 1u << 2,  // by backgr: the backgrounds
};

// The kinds each clearing script destroys, by reference.
struct ClearingLists {
    std::vector<const plat::Kind*> hapus_objek, bunga, backgr;

    // Puts a kind on the lists that cleared_by names.
    void add(const plat::Kind& kind, uint32_t cleared_by);
};

// The song screens and lists, the decorations obunga, obintang and bintang,
// and the title screen's and menus' buttons; it stops no sound by itself.
void hapus_objek(plat::Runtime& rt, const ClearingLists& lists);
// Stops every sound, then destroys the decorations.
void bunga(plat::Runtime& rt, const ClearingLists& lists);
// Destroys the three backgrounds.
void backgr(plat::Runtime& rt, const ClearingLists& lists);

}  // namespace rinjapel
