/*
 * Sorts kinds into three clearing lists and, on request, destroys the elements of every kind on
 * one list; the lists hold plain pointers, so a kind must outlive them.
 */
#include "common/clearing.h"

#include "common/sounds.h"

namespace rinjapel {

namespace {

void destroy_all(plat::Runtime& rt, const std::vector<const plat::Kind*>& kinds) {
    for (const plat::Kind* k : kinds) rt.destroy_kind(*k);
}

}  // namespace

void ClearingLists::add(const plat::Kind& kind, uint32_t cleared_by) {
    // The bits are tested independently: a kind can join several lists, or none with 0.
    if (cleared_by & kClearedWithContents) hapus_objek.push_back(&kind);
    if (cleared_by & kClearedWithDecorations) bunga.push_back(&kind);
    if (cleared_by & kClearedWithBackgrounds) backgr.push_back(&kind);
}

void hapus_objek(plat::Runtime& rt, const ClearingLists& lists) {
    destroy_all(rt, lists.hapus_objek);
}

void bunga(plat::Runtime& rt, const ClearingLists& lists) {
    sound_stop_all(rt);
    destroy_all(rt, lists.bunga);
}

void backgr(plat::Runtime& rt, const ClearingLists& lists) {
    destroy_all(rt, lists.backgr);
}

}  // namespace rinjapel
