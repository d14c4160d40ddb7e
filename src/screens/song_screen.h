// The song screen, the two song lists and the moves between them.
#pragma once

#include <array>
#include <vector>

#include "common/app_state.h"
#include "common/kinds.h"
#include "platform/runtime.h"

namespace rinjapel {

// The kinds of the song lists and the song screens, by reference.
struct SongScreenKinds {
    const plat::Kind* home = nullptr;         // object34
    const plat::Kind* list_button = nullptr;  // object7
    Family entries{};                         // jN
    Family pages{};                           // o_N
    Family previous{};                        // o_backN
    Family next{};                            // o_nextN
    Family players{};                         // oPlayer_TavlinN, registered by the player
};

// Where an entry of a list stands.
struct EntryAt {
    int song;
    double x, y;
};

// Clears what is shown and builds the song screen of song n (1 to 34).
void open_song_screen(plat::Runtime& rt, AppState& app, const SongScreenKinds& kinds, int n,
                      Layout layout);

// The full list's entries in reading order: column x = 10 from top to bottom,
// then column x = 247.
std::vector<EntryAt> full_list_entries();
// The full list's home button and entries, in that order, as placements.
std::vector<plat::Placement> full_list_placements(const SongScreenKinds& kinds);
// The songs in the full list's reading order.
std::vector<int> reading_order();
// The previous and next songs of song n in reading order (34 is followed by 1).
int previous_in_reading_order(int n);
int next_in_reading_order(int n);

// Registers the kinds of the lists and the song screens, with the players
// that the player feature registered, and fills in app.open_song_screen.
const SongScreenKinds& register_song_screen_kinds(plat::Runtime& rt, AppState& app,
                                                  const Family& players);

}  // namespace rinjapel
