/*
 * Clears elements by kind name: each script hands a fixed table to destroy_all, which looks every
 * name up in the runtime, so the names must match those used at registration.
 */
#include "app/clearing.h"

#include <string>
#include <vector>

#include "app/kinds.h"
#include "audio/catalogue.h"
#include "audio/sound_helpers.h"

namespace rinjapel {

namespace {

// The kinds of one clearing list: single kinds, and families of 34.
struct KindList {
    std::vector<const char*> kinds;
    // Prefixes without the song number: "o_" covers o_1 to o_34.
    std::vector<const char*> families;
};

// 11 single kinds and 5 families of 34 make 181 kinds.
const KindList kHapusObjek{
    {"object7", "object34", "obunga", "obintang", "bintang", "o_main", "o_share", "olagu", "ogame",
     "exitgame", "object109"},
    {"oPlayer_Tavlin", "o_back", "o_next", "o_", "j"},
};

const KindList kBungaDecorations{{"obunga", "obintang", "bintang", "rame", "kacamata"}, {}};

const KindList kBackgr{{"o_backgr1", "o_backgr2", "o_backgr3"}, {}};

void destroy_all(plat::Runtime& rt, const KindList& list) {
    for (const char* k : list.kinds) rt.destroy_kind(rt.kind(k));
    for (const char* f : list.families)
        for (int n = 1; n <= kSongCount; ++n) rt.destroy_kind(rt.kind(family_name(f, n)));
}

}  // namespace

// A player destroyed here silences its own song in its destroy handler.
void hapus_objek(plat::Runtime& rt) {
    destroy_all(rt, kHapusObjek);
}

void bunga(plat::Runtime& rt) {
    sound_stop_all(rt);
    destroy_all(rt, kBungaDecorations);
}

void backgr(plat::Runtime& rt) {
    destroy_all(rt, kBackgr);
}

}  // namespace rinjapel
