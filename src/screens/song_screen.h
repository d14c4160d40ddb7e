// The song screen, the two song lists and the moves between them.
#pragma once

#include <vector>

#include "audio/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

enum class Layout { A, B };  // where the previous and next buttons stand

// Clears what is shown and builds the song screen of song n (1 to 34).
void open_song_screen(plat::Runtime& rt, int n, Layout layout);
// Clears what is shown and builds the full list or the short list.
void show_full_list(plat::Runtime& rt);
void show_short_list(plat::Runtime& rt);

// The full list's home button and entries, in reading order, as placements.
std::vector<plat::Placement> full_list_placements();
// The songs in the full list's reading order.
std::vector<int> reading_order();
// The previous and next songs of song n in reading order (34 is followed by 1).
int previous_in_reading_order(int n);
int next_in_reading_order(int n);

// Registers the kinds of the lists and the song screens (not the player's).
void register_song_screen_kinds(plat::Runtime& rt, const Catalogue& catalogue);

}  // namespace rinjapel
