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
#pragma once

#include <cstdint>
#include <string>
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
    // Whether the two are the same call, with the same drawing state.
    bool same_call(const DrawOp& o) const;
};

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
    const std::vector<DrawOp>& ops() const { return prev_; }

    void set_color(Color c) override;
    void set_font(const std::string& font) override;
    void set_valign(VAlign v) override;
    void clear(Color c) override;
    void fill_rect(double x1, double y1, double x2, double y2) override;
    void draw_text(double x, double y, const std::string& text) override;
    void draw_art(const Art& art, int frame, double x, double y) override;
    double text_width(const std::string& text) override;
    View view() const override { return view_; }
    DeviceRect text_rect(double x, double y, const std::string& text) override;
    bool art_opaque(const Art& art, int frame) override { return target_->art_opaque(art, frame); }
    void prepare_art(const Art& art, int frame) override { target_->prepare_art(art, frame); }

private:
    // One call of the frame recorded last: an art call's arguments, or
    // (art null) a record of another call; what became of it.
    static constexpr int32_t kLeftOut = -1;  // an art call left out, without a record
    struct Call {
        const Art* art = nullptr;
        double x = 0, y = 0;
        int frame = 0;
        int32_t record = kLeftOut;  // its place in records_
    };
    // The whole call, for those not left out as a pile's repeat on sight.
    struct CallRecord {
        DrawOp op;
        bool kept = false;
        size_t hidden = 0;  // earlier calls it hid
    };

    bool add(DrawOp op);
    bool repeats_art(const Art& art, int frame, double x, double y);
    bool hides_what_is_under(const Art& art, int frame, const DeviceRect& at);
    size_t hide_under(const DeviceRect& r);
    bool as_last_time(const DrawOp& op);
    void keep_as_last_time(const Call& c);
    Call& next_call();
    CallRecord& next_record(Call& c);
    void record(DrawOp op, bool pile);
    void replay(const std::optional<DeviceRect>& clip);
    std::optional<DeviceRect> changed_region() const;

    Canvas* target_ = nullptr;
    Canvas* last_target_ = nullptr;
    View view_, last_view_;
    Color color_ = kBlack;
    std::string font_;
    VAlign valign_ = VAlign::Top;
    std::vector<DrawOp> cur_, prev_;
    // The calls of the frame recorded last, on this target at this view;
    // the next call's place among them; whether this frame's calls so far
    // were the same.
    std::vector<Call> calls_;
    std::vector<CallRecord> records_;
    const Canvas* calls_target_ = nullptr;
    View calls_view_;
    size_t call_ = 0, record_ = 0;
    bool calls_match_ = false;
    bool forced_ = true;
    bool partial_allowed_ = true;
    Stats stats_;
};

}  // namespace plat
