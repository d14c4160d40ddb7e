// Describing the app's kinds: each kind's name, look and clearing lists are
// given once, next to its class, and registered here; the runtime derives
// its handlers from what the class overrides. Handlers keep the references
// that registration gives and never look a kind up by name.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/app_state.h"
#include "common/looks.h"
#include "common/song_count.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace rinjapel {

// What describes a kind beside its class. A kind that takes presses has a
// spoken name: what a screen reader calls its button, in Indonesian.
struct KindDescription {
    std::string name;
    Look look;
    uint32_t cleared_by = 0;  // ClearedBy bits
    std::string spoken = "";
};

// One kind for each song: entry N - 1 is song N's.
using Family = std::array<const plat::Kind*, kSongCount>;

// The name of a family's kind for song N: family_name("o_back", 7) is "o_back7".
inline std::string family_name(std::string_view family, int n) {
    return std::string(family) + std::to_string(n);
}

// The kind that `about` describes, whose elements are E(args...).
template <class E, class... Args>
plat::Kind kind_from(KindDescription& about, Args... args) {
    Look& look = about.look;
    if (look.art.label.empty()) look.art.label = about.name;  // shown where its image is missing
    plat::Kind k =
        plat::kind_of<E>(std::move(about.name), std::move(look.art), look.depth, args...);
    k.reach = look.reach;
    k.spoken = std::move(about.spoken);
    return k;
}

// Registers a kind and puts it on the clearing lists that cleared_by names.
inline const plat::Kind& register_kind(plat::Runtime& rt, AppState& app, plat::Kind kind,
                                       uint32_t cleared_by) {
    const plat::Kind& k = rt.add_kind(std::move(kind));
    app.clearing.add(k, cleared_by);
    return k;
}

// Registers the kind that `about` describes, whose elements are E(args...).
template <class E, class... Args>
const plat::Kind& add_kind(plat::Runtime& rt, AppState& app, KindDescription about, Args... args) {
    return register_kind(rt, app, kind_from<E>(about, args...), about.cleared_by);
}

// The same for a kind whose handlers can run those of parent, a kind made of
// class P, from which E derives.
template <class E, class P, class... Args>
const plat::Kind& add_child_kind(plat::Runtime& rt, AppState& app, KindDescription about,
                                 const plat::Kind& parent, Args... args) {
    static_assert(std::is_base_of_v<P, E>, "a kind's class derives from its parent's");
    if (parent.run != &plat::run_handler_of<P>) {
        plat::log_format(plat::LogCategory::App, "kind %s is not made of its child's base class",
                         parent.name.c_str());
        std::abort();
    }
    plat::Kind k = kind_from<E>(about, args...);
    k.parent = &parent;
    return register_kind(rt, app, std::move(k), about.cleared_by);
}

}  // namespace rinjapel
