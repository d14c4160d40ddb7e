/*
 * Connects the system's media controls to the song screen without holding any state. Each call
 * looks for the player among the runtime's elements and reads its variables by name. Actions come
 * back as points to press, so the player's and buttons' own press handling does the work.
 */
#include "app/media_controls.h"

#include <algorithm>
#include <string_view>

#include "common/app_state.h"
#include "common/kinds.h"
#include "common/song_count.h"

namespace rinjapel {

namespace {

constexpr std::string_view kPlayer = "oPlayer_Tavlin";

// The player on the screen and its song's number, or null.
const plat::Element* player_of(const plat::Runtime& rt, int& song) {
    for (const plat::Element* e : rt.elements()) {
        const std::string& name = e->kind().name;
        // Searching from position 0 only makes this a prefix test.
        if (name.rfind(kPlayer, 0) != 0) continue;
        // "oPlayer_Tavlin7" gives 7; std::stoi throws if no number follows the prefix.
        song = std::stoi(name.substr(kPlayer.size()));
        // The range keeps song - 1 a valid song index, from 0 up.
        if (song >= 1 && song <= kSongCount) return e;
    }
    return nullptr;
}

// A player's variable read by name, as a number (a flag as 0 or 1).
double number_var(const plat::Element& e, std::string_view name) {
    // Stays 0 when no variable has this name, so the names used below must match those in the
    // player's variable table.
    double out = 0;
    e.read_vars([&](std::string_view n, const plat::VarValue& v) {
        if (n != name) return;
        if (const double* d = std::get_if<double>(&v)) out = *d;
        if (const int* i = std::get_if<int>(&v)) out = *i;
        if (const bool* b = std::get_if<bool>(&v)) out = *b ? 1 : 0;
    });
    return out;
}

// The middle of the first element of a kind on the screen.
std::optional<plat::PressPoint> middle_of(const plat::Runtime& rt, const std::string& kind) {
    for (const plat::Element* e : rt.elements()) {
        if (e->kind().name != kind) continue;
        const plat::Rect r = e->bbox();
        return plat::PressPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    return std::nullopt;
}

}  // namespace

plat::MediaControls media_controls() {
    plat::MediaControls m;
    m.now_playing = [](const plat::Runtime& rt) -> std::optional<plat::NowPlaying> {
        int song = 0;
        const plat::Element* p = player_of(rt, song);
        const auto* app = dynamic_cast<const AppState*>(rt.globals());
        if (!p || !app) return std::nullopt;
        // Song numbers start at 1 and the list at 0: song 7 is at index 6.
        const Song& s = app->catalogue.songs[size_t(song - 1)];
        return plat::NowPlaying{s.title, "art/page_" + s.theme + ".svg",
                                number_var(*p, "play") != 0, number_var(*p, "position"),
                                number_var(*p, "length")};
    };
    m.press_point = [](const plat::Runtime& rt, plat::MediaAction action,
                       double seconds) -> std::optional<plat::PressPoint> {
        int song = 0;
        const plat::Element* p = player_of(rt, song);
        if (!p) return std::nullopt;
        switch (action) {
            case plat::MediaAction::PlayPause:
                return plat::PressPoint{number_var(*p, "x_play_button"),
                                        number_var(*p, "y_play_button")};
            case plat::MediaAction::Previous:
                // For song 7 this looks for "o_back7"; without such an element there is no point
                // to press.
                return middle_of(rt, family_name("o_back", song));
            case plat::MediaAction::Next:
                return middle_of(rt, family_name("o_next", song));
            case plat::MediaAction::Seek: {
                const double length = number_var(*p, "length");
                // A song whose length reads 0 has no point to seek to, and the division below
                // needs a length above 0.
                if (length <= 0) return std::nullopt;
                const double f = std::clamp(seconds / length, 0.0, 1.0);
                // Seeking to 30 seconds of a 120-second song gives f = 0.25, a quarter of the way
                // along the bar: with a bar of 180 pixels, 45 right of its left end.
                return plat::PressPoint{number_var(*p, "x_bar") + number_var(*p, "size_bar_x") * f,
                                        number_var(*p, "y_bar")};
            }
        }
        return std::nullopt;
    };
    return m;
}

}  // namespace rinjapel
