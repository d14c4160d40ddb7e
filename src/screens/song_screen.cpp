#include "screens/song_screen.h"

#include <algorithm>

#include "app/clearing.h"
#include "app/kinds.h"
#include "audio/sound_helpers.h"

namespace rinjapel {

namespace {

using plat::kOnCreate;
using plat::kOnPress;
using plat::kOnUpdate;

// One row of a song list: its y and the songs in its two columns.
struct ListRow {
    int y;
    int left;   // the entry at x = 10
    int right;  // the entry at x = 247
};
constexpr int kLeftColumn = 10;
constexpr int kRightColumn = 247;

constexpr ListRow kFullList[] = {
    {44, 1, 32},   {76, 2, 11},   {108, 3, 12},  {141, 4, 13},  {173, 5, 14},  {205, 6, 15},
    {238, 7, 33},  {270, 8, 16},  {302, 9, 17},  {335, 10, 18}, {366, 22, 19}, {399, 21, 23},
    {430, 26, 24}, {463, 27, 25}, {495, 29, 20}, {528, 28, 30}, {559, 31, 34},
};
constexpr ListRow kShortList[] = {
    {44, 1, 11},   {81, 2, 12},   {118, 3, 13},  {155, 4, 14},  {190, 5, 15},
    {227, 6, 16},  {264, 7, 17},  {300, 8, 18},  {337, 9, 19},  {374, 10, 23},
    {409, 22, 24}, {446, 21, 25}, {482, 26, 20}, {519, 27, 30}, {556, 29, 28},
};
struct Point {
    double x, y;
};
constexpr Point kFullListHome{437, 1};
constexpr Point kShortListHome{442, 1};

// Where the previous and next buttons stand in each layout.
struct ButtonLayout {
    Point back, next;
};
constexpr ButtonLayout kLayoutA{{105, 540}, {310, 540}};
constexpr ButtonLayout kLayoutB{{120, 545}, {310, 545}};

// The song screen's fixed elements.
constexpr Point kListButton{217, 545};
constexpr Point kPlayer{369, 533};
constexpr Point kPage{0, 0};
struct Decoration {
    const char* kind;
    Point at;
};
constexpr Decoration kDecorations[] = {
    {"obintang", {40, 0}}, {"obunga", {40, 330}}, {"rame", {17, 497}}, {"kacamata", {395, 491}}};

// A list's home button and entries in reading order: column x = 10 from top
// to bottom, then column x = 247.
template <size_t N>
std::vector<plat::Placement> list_placements(const ListRow (&rows)[N], Point home) {
    std::vector<plat::Placement> out{{"object34", home.x, home.y}};
    for (const ListRow& r : rows)
        out.push_back({family_name("j", r.left), kLeftColumn, double(r.y)});
    for (const ListRow& r : rows)
        out.push_back({family_name("j", r.right), kRightColumn, double(r.y)});
    return out;
}

void show_list(plat::Runtime& rt, const std::vector<plat::Placement>& list) {
    hapus_objek(rt);
    for (const plat::Placement& p : list) create(rt, p.kind, p.x, p.y);
}

// The layout a button opens song n with: song 1 with layout B.
Layout button_layout(int n) {
    return n == 1 ? Layout::B : Layout::A;
}

// ---------------------------------------------------------------- kinds

// jN: the list entry of song n; j1 also silences what plays on creation.
class ListEntry : public plat::Element {
public:
    explicit ListEntry(int n) : n_(n) {}
    void on_create() override { bunga(rt()); }  // only j1 has this handler
    void on_press() override { open_song_screen(rt(), n_, button_layout(n_)); }

private:
    int n_;
};

// object34: the lists' home button.
class HomeButton : public plat::Element {
public:
    void on_press() override {
        sound_stop_all(rt());
        rt().go_to_screen("cover");
    }
};

// object7: the song screen's list button; it also places the decorations.
class ListButton : public plat::Element {
public:
    void on_create() override {
        bunga(rt());
        for (const Decoration& d : kDecorations) create(rt(), d.kind, d.at.x, d.at.y);
    }
    void on_update() override { rt().keep_display_awake(); }
    void on_press() override { show_full_list(rt()); }
};

// o_N: the page of song n; it starts its song once, in its first update.
class SongPage : public plat::Element {
public:
    explicit SongPage(int n) : n_(n) {}
    void on_create() override { sound1check = false; }
    void on_update() override {
        if (!sound1check) {
            sound_play(rt(), rt().audio().find_sound(sound_name(n_)));
            sound1check = true;
        }
    }
    void describe(plat::VarWriter& out) const override { out.field("sound1check", sound1check); }

    bool sound1check = false;

private:
    int n_;
};

// o_backN: the previous button; song 1's shows the short list, and song 2's
// leads to the title screen if the back key went down as it was built.
class PreviousButton : public plat::Element {
public:
    explicit PreviousButton(int n) : n_(n) {}
    void on_create() override {  // only o_back2 has this handler
        if (rt().back_key_went_down()) rt().go_to_screen("cover");
    }
    void on_press() override {
        if (n_ == 1) {
            show_short_list(rt());
            return;
        }
        int to = previous_in_reading_order(n_);
        open_song_screen(rt(), to, button_layout(to));
    }

private:
    int n_;
};

// o_nextN: the next button, in the full list's reading order.
class NextButton : public plat::Element {
public:
    explicit NextButton(int n) : n_(n) {}
    void on_press() override {
        int to = next_in_reading_order(n_);
        open_song_screen(rt(), to, button_layout(to));
    }

private:
    int n_;
};

}  // namespace

void open_song_screen(plat::Runtime& rt, int n, Layout layout) {
    const ButtonLayout& at = layout == Layout::A ? kLayoutA : kLayoutB;
    hapus_objek(rt);
    create(rt, "object7", kListButton.x, kListButton.y);
    create(rt, family_name("oPlayer_Tavlin", n), kPlayer.x, kPlayer.y, -10000);
    create(rt, family_name("o_back", n), at.back.x, at.back.y);
    create(rt, family_name("o_next", n), at.next.x, at.next.y);
    create(rt, family_name("o_", n), kPage.x, kPage.y);
}

std::vector<plat::Placement> full_list_placements() {
    return list_placements(kFullList, kFullListHome);
}

void show_full_list(plat::Runtime& rt) {
    show_list(rt, full_list_placements());
}
void show_short_list(plat::Runtime& rt) {
    show_list(rt, list_placements(kShortList, kShortListHome));
}

std::vector<int> reading_order() {
    std::vector<int> order;
    for (const ListRow& r : kFullList) order.push_back(r.left);
    for (const ListRow& r : kFullList) order.push_back(r.right);
    return order;
}

int previous_in_reading_order(int n) {
    std::vector<int> order = reading_order();
    auto it = std::find(order.begin(), order.end(), n);
    return it == order.begin() ? order.back() : *(it - 1);
}

int next_in_reading_order(int n) {
    std::vector<int> order = reading_order();
    auto it = std::find(order.begin(), order.end(), n);
    return it + 1 == order.end() ? order.front() : *(it + 1);
}

void register_song_screen_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    add_kind<HomeButton>(rt, catalogue, "object34", kOnPress);
    add_kind<ListButton>(rt, catalogue, "object7", kOnCreate | kOnUpdate | kOnPress);
    for (const char* deco : {"obintang", "obunga", "rame", "kacamata"})
        add_kind<plat::Element>(rt, catalogue, deco, 0);
    for (int n = 1; n <= kSongCount; ++n) {
        add_kind<ListEntry>(rt, catalogue, family_name("j", n),
                            kOnPress | (n == 1 ? uint32_t(kOnCreate) : 0u), n);
        add_kind<SongPage>(rt, catalogue, family_name("o_", n), kOnCreate | kOnUpdate, n);
        add_kind<PreviousButton>(rt, catalogue, family_name("o_back", n),
                                 kOnPress | (n == 2 ? uint32_t(kOnCreate) : 0u), n);
        add_kind<NextButton>(rt, catalogue, family_name("o_next", n), kOnPress, n);
    }
}

}  // namespace rinjapel
