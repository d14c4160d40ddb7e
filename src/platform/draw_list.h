// The frame's draw list: a canvas that records what a frame draws, compares
// it with the frame drawn before, and only where they differ draws it on
// the real canvas.
//
// Each call is kept with the device rectangle it lands on (view.h), so two
// frames whose calls round to the same device pixels count as the same and
// are not drawn again. When only a little differs (a knob that moved, a bar
// that grew), the calls that touch the changed rectangle are replayed under
// a clip; otherwise the whole frame is. A call identical to one drawn
// earlier in the frame (same art and frame, or text, or colour, on the same
// device rectangle) with nothing drawn over that place between them is
// recorded once: piles of alike elements cost one. (Translucent edges are
// thus blended once, as with a single element, not once per copy.) Calls
// that an opaque art drawn later covers whole are left out as well.
//
// The calls of the frame recorded last are kept with what became of each
// (kept, or left out). While a frame's calls are the same as that one's,
// call for call, each is kept or left out as it was then without being
// looked at again: a still screen with a pile of thousands of alike
// elements costs a comparison a call. An art is known by its address, as
// in a pile: an art whose size or files change must be a new Art.
//
// Recording a frame like the last one allocates nothing: a text call is
// compared with the last one's in place, and a frame's calls are written
// over the places (and text room) of an earlier frame's. Art calls may come
// in runs (draw_arts); a run the same byte for byte as the last frame's
// calls at that point is taken whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas.h"

namespace plat {

// One recorded drawing call and the drawing state it needs.
struct DrawOp {
    enum class Type : uint8_t { Clear, Fill, Text, Art };
    Type type = Type::Clear;
    Color color;                            // Clear, Fill, Text
    const Art* art = nullptr;               // Art
    int frame = 0;                          // Art
    std::string text, font;                 // Text
    VAlign valign = VAlign::Top;            // Text
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the call's own coordinates
    DeviceRect at;                          // the device pixels it covers

    // Whether the two put the same pixels on the device.
    bool same_pixels(const DrawOp& o) const;
    // Whether this is the call o with the text and font given, with the
    // same drawing state (o's own text and font are not looked at).
    bool same_call(const DrawOp& o, std::string_view o_text, std::string_view o_font) const;
};

// A frame's calls, written over the places of an earlier frame's: clearing
// keeps each place, with the room its strings had.
class DrawOps {
public:
    void clear() { size_ = 0; }
    // Adds a copy of op at the end.
    void push_back(const DrawOp& op);
    // Takes out the calls for which out(op) holds, keeping the others' order.
    template <class Pred>
    size_t erase_if(Pred out);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    DrawOp& operator[](size_t i) { return ops_[i]; }
    const DrawOp& operator[](size_t i) const { return ops_[i]; }
    const DrawOp* begin() const { return ops_.data(); }
    const DrawOp* end() const { return ops_.data() + size_; }
    std::span<const DrawOp> view() const { return {ops_.data(), size_}; }

private:
    std::vector<DrawOp> ops_;  // the first size_ are the frame's
    size_t size_ = 0;
};

template <class Pred>
size_t DrawOps::erase_if(Pred out) {
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
        if (out(ops_[i])) continue;
        if (kept != i) std::swap(ops_[kept], ops_[i]);  // a swap keeps each string's room
        ++kept;
    }
    const size_t n = size_ - kept;
    size_ = kept;
    return n;
}

class DrawList : public Canvas {
public:
    // What the frames came to, for tests and benchmarks.
    struct Stats {
        uint64_t frames = 0;   // frames recorded
        uint64_t drawn = 0;    // replayed, whole or in part
        uint64_t partial = 0;  // of those, replayed under a clip
        uint64_t dropped = 0;  // calls left out under an identical one
        uint64_t hidden = 0;   // calls left out under an opaque art
    };

    // Starts recording a frame meant for target.
    void begin(Canvas& target);
    // Ends the frame: draws on the target what differs from the last frame
    // drawn there. Returns whether anything was drawn.
    bool finish();
    // The next frame is drawn whole, as after a resize or an expose.
    void force_redraw() { forced_ = true; }
    // Whether a frame may be redrawn in part: the target must keep its
    // pixels between frames (a software renderer, an offscreen surface).
    void set_partial(bool allowed) { partial_allowed_ = allowed; }
    const Stats& stats() const { return stats_; }
    // The calls of the frame on the target: the frame recorded last (when
    // it was not drawn, its calls put the same pixels).
    std::span<const DrawOp> ops() const { return prev_.view(); }
    // The frame's backdrop: the last art drawn over the whole screen from
    // its origin in the frame recorded last (art null: none).
    const ArtCall& backdrop() const { return backdrop_; }

    void set_color(Color c) override;
    void set_font(const std::string& font) override;
    void set_valign(VAlign v) override;
    void clear(Color c) override;
    void fill_rect(double x1, double y1, double x2, double y2) override;
    void draw_text(double x, double y, const std::string& text) override;
    void draw_art(const Art& art, int frame, double x, double y) override;
    void draw_arts(std::span<const ArtCall> calls) override;
    double text_width(const std::string& text) override;
    View view() const override { return view_; }
    DeviceRect text_rect(double x, double y, const std::string& text) override;
    bool art_opaque(const Art& art, int frame) override { return target_->art_opaque(art, frame); }
    void prepare_art(const Art& art, int frame) override { target_->prepare_art(art, frame); }

private:
    // What became of a call of the frame recorded last: its place in
    // records_, or an art call left out without a record.
    static constexpr int32_t kLeftOut = -1;
    // The whole call, for those not left out as a pile's repeat on sight.
    struct CallRecord {
        DrawOp op;
        bool kept = false;
        size_t hidden = 0;  // earlier calls it hid
    };

    bool art_as_last_time(const ArtCall& a);
    void note_backdrop(const ArtCall& a);
    size_t arts_as_last_time(std::span<const ArtCall> calls);
    bool add(const DrawOp& op);
    bool repeats_art(const Art& art, int frame, double x, double y);
    bool hides_what_is_under(const Art& art, int frame, const DeviceRect& at);
    size_t hide_under(const DeviceRect& r);
    bool as_last_time(const DrawOp& op, std::string_view text = {}, std::string_view font = {});
    void keep_as_last_time(int32_t record);
    size_t next_call(const ArtCall& key);
    CallRecord& next_record(size_t call);
    void record(const DrawOp& op, bool pile, std::string_view text = {},
                std::string_view font = {});
    void replay(const std::optional<DeviceRect>& clip);
    std::optional<DeviceRect> changed_region() const;

    Canvas* target_ = nullptr;
    Canvas* last_target_ = nullptr;
    ArtCall backdrop_, recording_backdrop_;
    View view_, last_view_;
    Color color_ = kBlack;
    std::string font_;
    VAlign valign_ = VAlign::Top;
    DrawOps cur_, prev_;
    // The calls of the frame recorded last, on this target at this view;
    // the next call's place among them; whether this frame's calls so far
    // were the same.
    // Each call's arguments (an art call's; art null for the others, which
    // have a record) and what became of it.
    std::vector<ArtCall> calls_;
    std::vector<int32_t> call_records_;
    std::vector<CallRecord> records_;  // the first record_ are the frame's
    const Canvas* calls_target_ = nullptr;
    View calls_view_;
    size_t call_ = 0, record_ = 0;
    bool calls_match_ = false;
    bool forced_ = true;
    bool partial_allowed_ = true;
    Stats stats_;
};

}  // namespace plat
