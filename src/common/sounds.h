// The song table and the small sound scripts the screens use.
#pragma once

#include <array>

#include "common/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

// The song table: entry N - 1 holds the sound of song N.
using SongTable = std::array<plat::AudioHandle, kSongCount>;

// The name of song N's sound, "sound_N".
std::string sound_name(int n);
// Registers the 34 song sounds with the mixer, from the catalogue's files.
void load_song_sounds(plat::Runtime& rt, const Catalogue& catalogue, const std::string& assets_dir);
// Fills a song table, entry 0 first, entry 33 last.
void sounds_config(plat::Runtime& rt, SongTable& sound);
// Starts one voice of s, priority 10, not looping; the voice is not held.
void sound_play(plat::Runtime& rt, plat::AudioHandle s);
// Stops every voice of every sound.
void sound_stop_all(plat::Runtime& rt);

}  // namespace rinjapel
