/*
 * Ties songs to the mixer through names built from their numbers, and wraps starting and stopping
 * voices.
 */
#include "common/sounds.h"

namespace rinjapel {

std::string sound_name(int n) {
    return "sound_" + std::to_string(n);
}

void load_song_sounds(plat::Runtime& rt, const Catalogue& catalogue,
                      const std::string& assets_dir) {
    for (const Song& s : catalogue.songs)
        rt.load_sound(sound_name(s.number), assets_dir + "/songs/" + s.file);
}

// Finds sounds by the names load_song_sounds registers, so that must run first. Index 0 looks up
// "sound_1".
void sounds_config(plat::Runtime& rt, SongTable& sound) {
    for (int i = 0; i < kSongCount; ++i)
        sound[size_t(i)] = rt.audio().find_sound(sound_name(i + 1));
}

void sound_play(plat::Runtime& rt, plat::AudioHandle s) {
    rt.audio().start(s, 10, false);
}

void sound_stop_all(plat::Runtime& rt) {
    rt.audio().stop_all();
}

}  // namespace rinjapel
