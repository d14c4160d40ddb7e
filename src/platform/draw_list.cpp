#include "platform/draw_list.h"

#include <algorithm>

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

// A new frame: the calls go to a fresh list, the state stays the target's
void DrawList::begin(Canvas& target) {
    target_ = &target;
    view_ = target.view();
    cur_.clear();
}

// Compares with the frame drawn last and draws what it must
bool DrawList::finish() {
    ++stats_.frames;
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
    op.at = device_screen_rect(view_);
    cur_.push_back(std::move(op));
}

void DrawList::fill_rect(double x1, double y1, double x2, double y2) {
    DrawOp op;
    op.type = DrawOp::Type::Fill;
    op.color = color_;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.at = device_fill_rect(view_, x1, y1, x2, y2);
    add(std::move(op));
}

void DrawList::draw_text(double x, double y, const std::string& text) {
    if (text.empty()) return;
    DrawOp op;
    op.type = DrawOp::Type::Text;
    op.color = color_;
    op.text = text;
    op.font = font_;
    op.valign = valign_;
    op.x1 = x;
    op.y1 = y;
    op.at = target_->text_rect(x, y, text);
    add(std::move(op));
}

void DrawList::draw_art(const Art& art, int frame, double x, double y) {
    if (art.empty() || repeats_art(art, frame, x, y)) return;
    DrawOp op;
    op.type = DrawOp::Type::Art;
    op.art = &art;
    op.frame = frame;
    op.x1 = x;
    op.y1 = y;
    op.at = device_art_rect(view_, art, x, y);
    if (hides_what_is_under(art, frame, op.at)) hide_under(op.at);
    add(std::move(op));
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
// they would not change one pixel (a backdrop under a page)
void DrawList::hide_under(const DeviceRect& r) {
    stats_.hidden += std::erase_if(cur_, [&r](const DrawOp& o) { return r.contains(o.at); });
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
void DrawList::add(DrawOp op) {
    const size_t stop = cur_.size() > kPileLookback ? cur_.size() - kPileLookback : 0;
    for (size_t j = cur_.size(); j-- > stop;) {
        if (cur_[j].same_pixels(op)) {
            ++stats_.dropped;
            return;
        }
        if (cur_[j].at.overlaps(op.at)) break;
    }
    cur_.push_back(std::move(op));
}

double DrawList::text_width(const std::string& text) {
    return target_->text_width(text);
}

DeviceRect DrawList::text_rect(double x, double y, const std::string& text) {
    return target_->text_rect(x, y, text);
}

}  // namespace plat
