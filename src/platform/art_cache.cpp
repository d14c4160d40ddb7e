/*
 * Stores rasterised art under a running byte total and ages it by a use counter. Entries whose
 * last_used is above frame_mark_ belong to the current frame and are never evicted by make_room.
 */
#include "platform/art_cache.h"

namespace plat {

CachedArt* ArtCache::find(const Art& art, int frame) {
    // The key is the art's address, not its content, so an equal Art elsewhere is a separate
    // entry.
    auto it = entries_.find(Key{&art, frame});
    return it == entries_.end() ? nullptr : &it->second;
}

// The frame's art always stays, so a screen is never rasterised twice in
// one frame, whatever the scale
void ArtCache::make_room(size_t incoming, size_t spare) {
    // Summed once, since the loop below drops only entries outside the frame. With 30 in the
    // frame, 10 spare and 5 incoming, it evicts until bytes_ is at most 35.
    size_t in_frame = 0;
    for (const auto& [key, e] : entries_)
        if (e.last_used > frame_mark_) in_frame += e.bytes();
    while (bytes_ + incoming > in_frame + spare) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.last_used <= frame_mark_ &&
                (oldest == entries_.end() || it->second.last_used < oldest->second.last_used))
                oldest = it;
        if (oldest == entries_.end()) return;
        bytes_ -= oldest->second.bytes();
        if (oldest->second.handle) release_(oldest->second.handle);
        entries_.erase(oldest);
    }
}

// An entry already there is released and replaced
CachedArt& ArtCache::insert(const Art& art, int frame, const CachedArt& entry) {
    auto [it, added] = entries_.try_emplace(Key{&art, frame}, entry);
    if (!added) {
        // The old size must come off before the entry is overwritten, because bytes() is worked
        // out from its w and h.
        bytes_ -= it->second.bytes();
        if (it->second.handle) release_(it->second.handle);
        it->second = entry;
    }
    bytes_ += entry.bytes();
    return it->second;
}

void ArtCache::use(CachedArt& entry) {
    entry.last_used = ++uses_;
    ahead_ = false;
}

void ArtCache::begin_ahead() {
    // Only the first call moves the mark; moving it again would expose art already rasterised for
    // the coming frame to eviction.
    if (!ahead_) frame_mark_ = uses_;
    ahead_ = true;
}

void ArtCache::clear() {
    for (auto& [key, e] : entries_)
        if (e.handle) release_(e.handle);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace plat
