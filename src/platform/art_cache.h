// The rasterised art a canvas keeps: one entry a frame of an art at the
// current scale, holding the backend's picture of it (a texture, a
// composed canvas) by a handle the cache does not look into.
//
// The cache keeps the art of the frame being drawn, whatever its size, and
// besides it a budget of spare bytes (what the next screen needs); beyond
// that the art drawn longest ago goes, its handle given back through the
// release function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/art.h"
#include "platform/view.h"

namespace plat {

struct CachedArt {
    uintptr_t handle = 0;      // the backend's picture; 0 where there is none
    int w = 0, h = 0;          // device pixels, 4 bytes each
    bool opaque = false;       // every pixel opaque
    bool opaque_known = true;  // false while the backend has still to look at its pixels
    uint64_t last_used = 0;    // the use count when it was last drawn
    size_t bytes() const { return size_t(w) * size_t(h) * 4; }
};

// The art kept besides the frame's own, in bytes: one screen's worth of
// device pixels at the view's scale (what the next screen needs; a song
// page is a whole screen). Beyond it the art drawn longest ago goes.
inline size_t art_spare_bytes(const View& v) {
    const DeviceRect screen = device_screen_rect(v);
    return size_t(screen.w) * size_t(screen.h) * 4;
}

class ArtCache {
public:
    using Release = std::function<void(uintptr_t handle)>;
    explicit ArtCache(Release release) : release_(std::move(release)) {}
    ~ArtCache() { clear(); }
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // The entry of a frame of an art, or nullptr; looking does not count as a use.
    CachedArt* find(const Art& art, int frame);
    // Makes room for an entry of `incoming` bytes: drops the art drawn
    // longest ago, outside the frame being drawn, while the cache with the
    // entry would hold more than the art drawn so far in that frame plus
    // `spare` bytes.
    void make_room(size_t incoming, size_t spare);
    // Adds an entry (make room first), not yet counted as drawn.
    CachedArt& insert(const Art& art, int frame, const CachedArt& entry);
    // The entry is drawn in the frame being drawn.
    void use(CachedArt& entry);
    // Art is rasterised ahead of the frame that draws it (while the frame is
    // recorded): that frame begins now, so the art of the frame before may
    // make room for it. Until a frame draws, it is the coming frame's.
    void begin_ahead();
    // The entry rasterised ahead is the coming frame's.
    void use_ahead(CachedArt& entry) { entry.last_used = ++uses_; }
    // A frame's drawing begins (where it did not already, for art
    // rasterised ahead): the art drawn from now on is that frame's.
    void begin_frame() {
        if (!ahead_) frame_mark_ = uses_;
    }
    // Releases every entry.
    void clear();

    size_t bytes() const { return bytes_; }
    size_t size() const { return entries_.size(); }

private:
    using Key = std::pair<const Art*, int>;
    std::map<Key, CachedArt> entries_;
    Release release_;
    size_t bytes_ = 0;
    uint64_t uses_ = 0;
    uint64_t frame_mark_ = 0;  // uses_ when the frame being drawn began
    bool ahead_ = false;       // art was rasterised ahead since a frame last drew
};

}  // namespace plat
