// Registering the app's kinds, with their looks from the screen data, and
// the runtime operations by kind name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/screen_data.h"
#include "platform/runtime.h"

namespace rinjapel {

// Kind `name` whose elements are E(args...), with the handlers it has, and
// its art and depth from the screen data.
template <class E, class... Args>
plat::Kind kind_of(const Catalogue& catalogue, std::string name, uint32_t handlers, Args... args) {
    Look look = look_of(name, catalogue);
    if (look.art.label.empty()) look.art.label = name;  // shown where its image is missing
    plat::Kind k;
    k.name = std::move(name);
    k.art = std::move(look.art);
    k.depth = look.depth;
    k.handlers = handlers;
    k.make = [=]() -> std::unique_ptr<plat::Element> { return std::make_unique<E>(args...); };
    return k;
}

// Registers that kind with the runtime.
template <class E, class... Args>
const plat::Kind& add_kind(plat::Runtime& rt, const Catalogue& catalogue, std::string name,
                           uint32_t handlers, Args... args) {
    return rt.add_kind(kind_of<E>(catalogue, std::move(name), handlers, args...));
}

// Creates an element of the named kind at (x, y), with the kind's depth.
inline void create(plat::Runtime& rt, std::string_view kind, double x, double y) {
    rt.create(rt.kind(kind), x, y);
}

// Creates an element of the named kind at (x, y) with depth d.
inline void create(plat::Runtime& rt, std::string_view kind, double x, double y, int d) {
    rt.create(rt.kind(kind), x, y, d);
}

// The name of a family's kind for song N: family_name("o_back", 7) is "o_back7".
inline std::string family_name(std::string_view family, int n) {
    return std::string(family) + std::to_string(n);
}

}  // namespace rinjapel
