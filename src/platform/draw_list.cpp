#include "platform/draw_list.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Changes smaller than this share of the screen are redrawn under a clip.
constexpr long long kPartialShareDivisor = 4;
// How far back a call looks for an identical one it would be drawn over.
constexpr size_t kPileLookback = 64;

}  // namespace

// Same kind of call, same look, same device pixels
bool DrawOp::same_pixels(const DrawOp& o) const {
    if (type != o.type || !(at == o.at)) return false;
    switch (type) {
        case Type::Clear:
        case Type::Fill:
            return color == o.color;
        case Type::Text:
            return color == o.color && text == o.text && font == o.font && valign == o.valign;
        case Type::Art:
            return art == o.art && frame == o.frame;
    }
    return false;
}

// Same kind of call, same arguments, same drawing state
bool DrawOp::same_call(const DrawOp& o, std::string_view o_text, std::string_view o_font) const {
    return type == o.type && color == o.color && art == o.art && frame == o.frame &&
           valign == o.valign && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 &&
           text == o_text && font == o_font;
}

// Into the next place, over what an earlier frame left there
void DrawOps::push_back(const DrawOp& op) {
    if (size_ == ops_.size())
        ops_.push_back(op);
    else
        ops_[size_] = op;
    ++size_;
}

// A new frame: the calls go to a fresh list, the state stays the target's
void DrawList::begin(Canvas& target) {
    target_ = &target;
    view_ = target.view();
    cur_.clear();
    calls_match_ = &target == calls_target_ && view_ == calls_view_;
    calls_target_ = &target;
    calls_view_ = view_;
    call_ = 0;
    record_ = 0;
    recording_backdrop_ = ArtCall{};
}

// Compares with the frame drawn last and draws what it must
bool DrawList::finish() {
    ++stats_.frames;
    backdrop_ = recording_backdrop_;
    calls_.resize(call_);
    call_records_.resize(call_);
    const bool whole =
        forced_ || target_ != last_target_ || !(view_ == last_view_) || cur_.size() != prev_.size();
    std::optional<DeviceRect> clip;
    if (!whole) {
        bool differs = false;
        for (size_t i = 0; i < cur_.size() && !differs; ++i)
            differs = !cur_[i].same_pixels(prev_[i]);
        if (!differs) return false;
        if (partial_allowed_) clip = changed_region();
    }
    replay(clip);
    ++stats_.drawn;
    if (clip) ++stats_.partial;
    forced_ = false;
    last_target_ = target_;
    last_view_ = view_;
    std::swap(cur_, prev_);
    return true;
}

// The rectangle round every call that differs, when it is small; same-sized
// lists only
std::optional<DeviceRect> DrawList::changed_region() const {
    DeviceRect region;
    for (size_t i = 0; i < cur_.size(); ++i)
        if (!cur_[i].same_pixels(prev_[i])) region = region.united(cur_[i].at).united(prev_[i].at);
    const DeviceRect screen = device_screen_rect(view_);
    if (region.empty()) return std::nullopt;
    if (static_cast<long long>(region.w) * region.h * kPartialShareDivisor >
        static_cast<long long>(screen.w) * screen.h)
        return std::nullopt;
    return region;
}

// Draws the frame's calls on the target, under a clip only those touching it
void DrawList::replay(const std::optional<DeviceRect>& clip) {
    Canvas& t = *target_;
    t.begin_frame();
    if (clip) t.set_clip(clip);
    for (const DrawOp& op : cur_) {
        if (clip && !op.at.overlaps(*clip)) continue;
        switch (op.type) {
            case DrawOp::Type::Clear:
                t.clear(op.color);
                break;
            case DrawOp::Type::Fill:
                t.set_color(op.color);
                t.fill_rect(op.x1, op.y1, op.x2, op.y2);
                break;
            case DrawOp::Type::Text:
                t.set_color(op.color);
                t.set_font(op.font);
                t.set_valign(op.valign);
                t.draw_text(op.x1, op.y1, op.text);
                break;
            case DrawOp::Type::Art:
                t.draw_art(*op.art, op.frame, op.x1, op.y1);
                break;
        }
    }
    if (clip) t.set_clip(std::nullopt);
    // The target's state is the recorded frame's again.
    t.set_color(color_);
    t.set_font(font_);
    t.set_valign(valign_);
}

// The state goes to the target too: text_width and text_rect measure there.
void DrawList::set_color(Color c) {
    color_ = c;
    target_->set_color(c);
}

void DrawList::set_font(const std::string& font) {
    font_ = font;
    target_->set_font(font);
}

void DrawList::set_valign(VAlign v) {
    valign_ = v;
    target_->set_valign(v);
}

void DrawList::clear(Color c) {
    DrawOp op;
    op.type = DrawOp::Type::Clear;
    op.color = c;
    if (as_last_time(op)) return;
    op.at = device_screen_rect(view_);
    record(op, false);
}

void DrawList::fill_rect(double x1, double y1, double x2, double y2) {
    DrawOp op;
    op.type = DrawOp::Type::Fill;
    op.color = color_;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    if (as_last_time(op)) return;
    op.at = device_fill_rect(view_, x1, y1, x2, y2);
    record(op, true);
}

// The text and font are copied only into a record written afresh.
void DrawList::draw_text(double x, double y, const std::string& text) {
    if (text.empty()) return;
    DrawOp op;
    op.type = DrawOp::Type::Text;
    op.color = color_;
    op.valign = valign_;
    op.x1 = x;
    op.y1 = y;
    if (as_last_time(op, text, font_)) return;
    op.at = target_->text_rect(x, y, text);
    record(op, true, text, font_);
}

// Whether an art call is the one made at this point of the frame recorded
// last, as as_last_time(), compared without making its record
bool DrawList::art_as_last_time(const ArtCall& a) {
    if (!calls_match_ || call_ >= calls_.size()) return false;
    const ArtCall& last = calls_[call_];
    if (last.art != a.art || last.frame != a.frame || last.x != a.x || last.y != a.y) return false;
    const int32_t record = call_records_[call_++];
    if (record == kLeftOut)
        ++stats_.dropped;
    else
        keep_as_last_time(record);
    return true;
}

// How many of a run of art calls, from its start, are the last frame's at
// this point, each kept or left out as it was then. A run the same byte for
// byte is taken whole; the calls left out on sight in it are only counted
size_t DrawList::arts_as_last_time(std::span<const ArtCall> calls) {
    const size_t n = calls.size();
    if (!calls_match_ || call_ + n > calls_.size() ||
        std::memcmp(&calls_[call_], calls.data(), n * sizeof(ArtCall)) != 0)
        return 0;
    const size_t first = call_;
    for (size_t i = first; i < first + n; ++i) {
        if (call_records_[i] == kLeftOut) continue;
        stats_.dropped += i - call_;
        call_ = i + 1;
        keep_as_last_time(call_records_[i]);
        if (!calls_match_) return call_ - first;
    }
    stats_.dropped += first + n - call_;
    call_ = first + n;
    return n;
}

// A run of art calls: while they are the last frame's, they cost a
// comparison of their bytes, with no call through the canvas; from the
// first that differs on, they are drawn one by one
void DrawList::draw_arts(std::span<const ArtCall> calls) {
    const size_t same = arts_as_last_time(calls);
    for (size_t i = 0; i < same; ++i) note_backdrop(calls[i]);
    for (size_t i = same; i < calls.size(); ++i) {
        const ArtCall& a = calls[i];
        DrawList::draw_art(*a.art, a.frame, a.x, a.y);
    }
}

// An art drawn over the whole screen from its origin is the frame's
// backdrop, until another is drawn over it.
void DrawList::note_backdrop(const ArtCall& a) {
    const Art& art = *a.art;
    if (a.x - art.ox <= 0 && a.y - art.oy <= 0 && a.x - art.ox + art.w >= kScreenWidth &&
        a.y - art.oy + art.h >= kScreenHeight)
        recording_backdrop_ = a;
}

void DrawList::draw_art(const Art& art, int frame, double x, double y) {
    if (art.empty()) return;
    const ArtCall key{&art, x, y, frame};
    note_backdrop(key);
    if (art_as_last_time(key)) return;
    calls_match_ = false;
    const size_t c = next_call(key);
    if (repeats_art(art, frame, x, y)) return;
    DrawOp op;
    op.type = DrawOp::Type::Art;
    op.art = &art;
    op.frame = frame;
    op.x1 = x;
    op.y1 = y;
    op.at = device_art_rect(view_, art, x, y);
    const size_t hidden = hides_what_is_under(art, frame, op.at) ? hide_under(op.at) : 0;
    CallRecord& r = next_record(c);
    r.op = op;
    r.hidden = hidden;
    r.kept = add(r.op);
}

// Whether the call (op, with its text and font) is the one made at this
// point of the frame recorded last, every call before it having been the
// same; if so, it is kept or left out as it was then. From the first call
// that differs on, the calls are looked at and written down afresh.
bool DrawList::as_last_time(const DrawOp& op, std::string_view text, std::string_view font) {
    if (calls_match_ && call_ < calls_.size()) {
        const int32_t record = call_records_[call_];
        if (!calls_[call_].art && records_[size_t(record)].op.same_call(op, text, font)) {
            ++call_;
            keep_as_last_time(record);
            return true;
        }
    }
    calls_match_ = false;
    return false;
}

// Does with a call that has a record what was done with it last time; an
// opaque art hides what it hid then, or the calls after it are looked at
// afresh
void DrawList::keep_as_last_time(int32_t record) {
    record_ = size_t(record) + 1;
    CallRecord& r = records_[size_t(record)];
    if (!r.kept) {
        ++stats_.dropped;
        return;
    }
    const DrawOp& op = r.op;
    if (op.type == DrawOp::Type::Art && target_->art_opaque(*op.art, op.frame)) {
        const size_t hidden = hide_under(op.at);
        if (hidden != r.hidden) calls_match_ = false;
        r.hidden = hidden;
    }
    cur_.push_back(op);
}

// The next place in the list of calls, at the end of it, for a call left
// out until it is given a record; its place
size_t DrawList::next_call(const ArtCall& key) {
    if (call_ == calls_.size()) {
        calls_.emplace_back();
        call_records_.emplace_back();
    }
    calls_[call_] = key;
    call_records_[call_] = kLeftOut;
    return call_++;
}

// The next place among the calls' records, given to the call at its place
DrawList::CallRecord& DrawList::next_record(size_t call) {
    if (record_ == records_.size()) records_.emplace_back();
    call_records_[call] = int32_t(record_);
    return records_[record_++];
}

// Writes a call (op, with its text and font) down and keeps it, unless it
// is a pile's repeat
void DrawList::record(const DrawOp& op, bool pile, std::string_view text, std::string_view font) {
    CallRecord& r = next_record(next_call(ArtCall{}));
    r.op = op;
    r.op.text.assign(text);
    r.op.font.assign(font);
    r.hidden = 0;
    if (pile) {
        r.kept = add(r.op);
    } else {
        r.kept = true;
        cur_.push_back(r.op);
    }
}

// Whether an art is opaque and lies over calls it covers whole. A large
// art the target has not rasterised yet (a page over the backdrop, on its
// screen's first frame) is rasterised ahead to know it, so what it hides
// is not rasterised for nothing
bool DrawList::hides_what_is_under(const Art& art, int frame, const DeviceRect& at) {
    if (target_->art_opaque(art, frame)) return true;
    const DeviceRect screen = device_screen_rect(view_);
    if (static_cast<long long>(at.w) * at.h * kPartialShareDivisor <
        static_cast<long long>(screen.w) * screen.h)
        return false;
    auto covered = [&at](const DrawOp& o) {
        return o.type == DrawOp::Type::Art && at.contains(o.at);
    };
    if (std::none_of(cur_.begin(), cur_.end(), covered)) return false;
    target_->prepare_art(art, frame);
    return target_->art_opaque(art, frame);
}

// Leaves out the calls an opaque art drawn over the rectangle hides whole:
// they would not change one pixel (a backdrop under a page); how many
size_t DrawList::hide_under(const DeviceRect& r) {
    const size_t n = cur_.erase_if([&r](const DrawOp& o) { return r.contains(o.at); });
    stats_.hidden += n;
    return n;
}

// Whether the very same art call lies right under this one, found without
// working out its device rectangle: the quick path of a pile
bool DrawList::repeats_art(const Art& art, int frame, double x, double y) {
    const size_t stop = cur_.size() > kPileLookback ? cur_.size() - kPileLookback : 0;
    for (size_t j = cur_.size(); j-- > stop;) {
        const DrawOp& o = cur_[j];
        if (o.type != DrawOp::Type::Art || o.art != &art || o.frame != frame || o.x1 != x ||
            o.y1 != y)
            continue;
        for (size_t k = j + 1; k < cur_.size(); ++k)
            if (cur_[k].at.overlaps(o.at)) return false;
        ++stats_.dropped;
        return true;
    }
    return false;
}

// Keeps a call unless an identical one lies right under it: drawn earlier
// with nothing drawn over its pixels since (a pile of alike elements, each
// set of them drawn in turn)
bool DrawList::add(const DrawOp& op) {
    const size_t stop = cur_.size() > kPileLookback ? cur_.size() - kPileLookback : 0;
    for (size_t j = cur_.size(); j-- > stop;) {
        if (cur_[j].same_pixels(op)) {
            ++stats_.dropped;
            return false;
        }
        if (cur_[j].at.overlaps(op.at)) break;
    }
    cur_.push_back(op);
    return true;
}

double DrawList::text_width(const std::string& text) {
    return target_->text_width(text);
}

DeviceRect DrawList::text_rect(double x, double y, const std::string& text) {
    return target_->text_rect(x, y, text);
}

}  // namespace plat
