#include "screens/song_screen.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/clearing.h"
#include "common/sing_along.h"
#include "common/sounds.h"

namespace rinjapel {

namespace {

using plat::Art;
using plat::ArtText;
using plat::Color;
using plat::HAlign;
using plat::VAlign;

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
constexpr ButtonLayout kStandardButtons{{105, 540}, {310, 540}};
constexpr ButtonLayout kFirstSongButtons{{120, 545}, {310, 545}};

// The song screen's fixed elements.
constexpr Point kListButton{217, 545};
constexpr Point kPlayer{369, 533};
constexpr Point kPage{0, 0};

// The decorations that the list button places: plain kinds, drawn as their art.
struct Decoration {
    const char* kind;
    const char* file;
    double w, h;
    Point at;
    uint32_t cleared_by;
};
constexpr Decoration kDecorations[] = {
    {"obintang", "deco_stars.svg", 72, 40, {40, 0}, kClearedWithContents | kClearedWithDecorations},
    {"obunga",
     "deco_flower.svg",
     36,
     36,
     {40, 330},
     kClearedWithContents | kClearedWithDecorations},
    {"rame", "deco_bunting.svg", 64, 34, {17, 497}, kClearedWithDecorations},
    {"kacamata", "deco_glasses.svg", 56, 30, {395, 491}, kClearedWithDecorations},
};
constexpr size_t kDecorationCount = std::size(kDecorations);

// What the kinds of this feature share: the app's state and the kinds by reference.
struct Screens {
    AppState& app;
    SongScreenKinds kinds;
    std::array<const plat::Kind*, kDecorationCount> decorations{};
    plat::Art tune_sign;
};

// A list's home button and entries in reading order: column x = 10 from top
// to bottom, then column x = 247.
template <size_t N>
std::vector<EntryAt> list_entries(const ListRow (&rows)[N]) {
    std::vector<EntryAt> out;
    for (const ListRow& r : rows) out.push_back({r.left, kLeftColumn, double(r.y)});
    for (const ListRow& r : rows) out.push_back({r.right, kRightColumn, double(r.y)});
    return out;
}

template <size_t N>
std::vector<plat::Placement> list_placements(const SongScreenKinds& kinds, const ListRow (&rows)[N],
                                             Point home) {
    std::vector<plat::Placement> out{{kinds.home, home.x, home.y}};
    for (const EntryAt& e : list_entries(rows))
        out.push_back({kinds.entries[size_t(e.song - 1)], e.x, e.y});
    return out;
}

void show_list(plat::Runtime& rt, const Screens& s, const std::vector<plat::Placement>& list) {
    hapus_objek(rt, s.app.clearing);
    for (const plat::Placement& p : list) rt.create(*p.kind, p.x, p.y);
}

void show_full_list(plat::Runtime& rt, const Screens& s) {
    show_list(rt, s, full_list_placements(s.kinds));
}

void show_short_list(plat::Runtime& rt, const Screens& s) {
    show_list(rt, s, list_placements(s.kinds, kShortList, kShortListHome));
}

// The layout a button opens song n with: song 1 with layout B.
Layout button_layout(int n) {
    return n == 1 ? Layout::FirstSong : Layout::Standard;
}

// ---------------------------------------------------------------- looks

// The list entries' size; the full list's rows stand 31 to 33 pixels apart.
constexpr double kEntryWidth = 225, kEntryHeight = 28;

// An entry's press area reaches halfway to its neighbours above and below in
// the full list, a hair short of touching them, so that the rows are as tall
// as their spacing; the short list's rows stand further apart. It reaches
// 5.9 pixels to each side, short of the other column 12 pixels away.
plat::Margins entry_reach(int n) {
    // Above the first row (the home button's area ends 3 pixels above it),
    // and below the last.
    constexpr double kEnd = 2.5;
    constexpr double kSide = 5.9;
    constexpr size_t rows = std::size(kFullList);
    for (size_t i = 0; i < rows; ++i) {
        if (kFullList[i].left != n && kFullList[i].right != n) continue;
        auto half_gap = [](const ListRow& above, const ListRow& below) {
            return (below.y - above.y - kEntryHeight) / 2 - 0.05;
        };
        double top = i == 0 ? kEnd : half_gap(kFullList[i - 1], kFullList[i]);
        double bottom = i + 1 == rows ? kEnd : half_gap(kFullList[i], kFullList[i + 1]);
        return plat::Margins{kSide, top, kSide, bottom};
    }
    return {};
}

// A list entry: a pill with the song's number and title.
Look entry_look(int n, const Catalogue& catalogue) {
    Look l = image_look("entry_" + std::to_string((n - 1) % 4 + 1) + ".svg", kEntryWidth,
                        kEntryHeight, kDepthButton, entry_reach(n));
    // Two digits in a smaller size, so that they stand clear of the badge's ring.
    l.art.texts.push_back(ArtText{std::to_string(n), n < 10 ? "entry_number" : "entry_number_2",
                                  kInk, 2, -1, 24, 28, HAlign::Center});
    l.art.texts.push_back(
        ArtText{catalogue.song(n).title, "entry", kInk, 31, -1, 191, 28, HAlign::Left});
    return l;
}

// The themes whose title band is deep enough for white titles; on every
// other theme's pale band the titles are in ink. Either reaches a contrast
// of 4.5:1 or more.
constexpr std::string_view kDeepBandThemes[] = {"lantern", "moon", "fullmoon", "stars"};

// The colour of a page's number and title on its theme's band.
Color title_color(const std::string& theme) {
    for (std::string_view t : kDeepBandThemes)
        if (t == theme) return plat::kWhite;
    return kInk;
}

// Where a page's number and title stand, from its top.
constexpr double kHeadingTop = 34, kHeadingBottom = 140;

// The lyrics card's box on the page and the spacing of its lines.
constexpr plat::Rect kLyricsBox{50, 340, 430, 490};
constexpr double kLyricsLineSpacing = 29;
// The note sign shown while the tune plays without words, at the card's top right.
constexpr Point kTuneSign{392, 346};

// A song's page: its theme's picture, the number and the title; the page
// draws its lyrics itself (draw_lyrics).
Look page_look(int n, const Catalogue& catalogue) {
    const Song& s = catalogue.song(n);
    Look l = image_look("page_" + s.theme + ".svg", 480, 640, kDepthPage);
    Color title = title_color(s.theme);
    // Where the picture is missing, a plain shape that the titles still read on.
    l.art.fill = title == plat::kWhite ? Color{40, 96, 90, 255} : Color{200, 236, 230, 255};
    l.art.texts.push_back(
        ArtText{"Lagu " + std::to_string(n), "number", title, 0, 34, 480, 30, HAlign::Center});
    l.art.texts.push_back(
        ArtText{s.title, "title", title, 30, 64, 420, 76, HAlign::Center, VAlign::Middle, true});
    return l;
}

// A song's lyrics as the page sets them.
struct LyricsText {
    std::vector<std::vector<std::string>> lines;  // the words of each line
    bool timed = false;                           // the song has its timing
};

// The words of a song's lyrics, line by line.
LyricsText lyrics_text(const Song& song) {
    LyricsText t;
    for (const std::string& line : song.lyrics) t.lines.push_back(words_of(line));
    t.timed = !song.words.empty();
    return t;
}

// The lyrics on the card, each line centred: the line being sung in ink
// with its sung word lit and underlined, the others softer; with nothing
// lit in a song that has its timing, the note sign says the tune plays.
// Without timing every line is in ink. widths is room for one line's word
// widths, kept from frame to frame so that drawing allocates nothing.
void draw_lyrics(plat::Canvas& canvas, const LyricsText& text, Lit lit, const plat::Art& tune_sign,
                 std::vector<double>& widths) {
    if (text.lines.empty()) return;
    const bool timed = text.timed;
    if (timed && !lit.any()) canvas.draw_art(tune_sign, 0, kTuneSign.x, kTuneSign.y);
    canvas.set_font("lyrics");
    canvas.set_valign(VAlign::Middle);
    const double centre_x = (kLyricsBox.left + kLyricsBox.right) / 2;
    // As many lines as the card holds, and of each the words that fit
    // across it, so that a long catalogue line costs no more to draw.
    const size_t lines = std::min(
        text.lines.size(), size_t((kLyricsBox.bottom - kLyricsBox.top) / kLyricsLineSpacing));
    const double first_y =
        (kLyricsBox.top + kLyricsBox.bottom) / 2 - kLyricsLineSpacing * double(lines - 1) / 2;
    // Each word is set on its own, a space's width after the one before.
    const double space = canvas.text_width("a a") - canvas.text_width("aa");
    for (size_t i = 0; i < lines; ++i) {
        const double y = first_y + kLyricsLineSpacing * double(i);
        const std::vector<std::string>& words = text.lines[i];
        const bool sung_line = !timed || lit.line == int(i);
        widths.clear();
        double line_width = 0;
        for (const std::string& w : words) {
            if (line_width > kLyricsBox.right - kLyricsBox.left) break;  // the rest cannot show
            widths.push_back(canvas.text_width(w));
            line_width += widths.back() + (widths.size() > 1 ? space : 0);
        }
        double x = std::max(kLyricsBox.left, centre_x - line_width / 2);
        for (size_t j = 0; j < widths.size() && x + widths[j] <= kLyricsBox.right; ++j) {
            const bool sung_word = timed && sung_line && lit.word == int(j);
            canvas.set_color(sung_word ? kSungWord : sung_line ? kInk : kUnsungInk);
            canvas.draw_text(x, y, words[j]);
            if (sung_word) canvas.fill_rect(x, y + 11, x + widths[j], y + 13);
            x += widths[j] + space;
        }
    }
    canvas.set_color(plat::kBlack);
    canvas.set_valign(VAlign::Top);
    canvas.set_font("");
}

// Whether the lyrics show whole on the card as draw_lyrics sets them: no
// more lines than it holds, none wider than it.
bool lyrics_fit(plat::Canvas& canvas, const LyricsText& text) {
    if (text.lines.size() > size_t((kLyricsBox.bottom - kLyricsBox.top) / kLyricsLineSpacing))
        return false;
    canvas.set_font("lyrics");
    const double space = canvas.text_width("a a") - canvas.text_width("aa");
    bool fit = true;
    for (const std::vector<std::string>& words : text.lines) {
        double width = 0;
        for (const std::string& w : words) width += canvas.text_width(w) + (width > 0 ? space : 0);
        fit = fit && width <= kLyricsBox.right - kLyricsBox.left;
    }
    canvas.set_font("");
    return fit;
}

// The page's art with its lyrics set over it as one text fitted to the card
// (smaller, then broken into lines, then cut with an ellipsis): lyrics too
// long for the card are drawn so, whole and unlit, never past its edges.
plat::Art page_with_fitted_lyrics(const plat::Art& page, const Song& song) {
    plat::Art art = page;
    std::string lyrics;
    for (const std::string& line : song.lyrics) lyrics += (lyrics.empty() ? "" : "\n") + line;
    art.texts.push_back(ArtText{
        lyrics, "lyrics", kInk, kLyricsBox.left, kLyricsBox.top, kLyricsBox.right - kLyricsBox.left,
        kLyricsBox.bottom - kLyricsBox.top, HAlign::Center, VAlign::Middle, true});
    return art;
}

// ---------------------------------------------------------------- kinds

// jN: the list entry of song n.
class ListEntry : public plat::Element {
public:
    ListEntry(Screens& s, int n) : s_(s), n_(n) {}
    void on_press() override { open_song_screen(rt(), s_.app, s_.kinds, n_, button_layout(n_)); }

protected:
    Screens& s_;

private:
    int n_;
};

// j1: song 1's entry also silences what plays when it is created.
class FirstListEntry : public ListEntry {
public:
    using ListEntry::ListEntry;
    void on_create() override { bunga(rt(), s_.app.clearing); }
};

// object34: the lists' home button.
class HomeButton : public plat::Element {
public:
    void on_press() override {
        sound_stop_all(rt());
        rt().go_to_screen(kTitleScreen);
    }
};

// object7: the song screen's list button; it also places the decorations.
class ListButton : public plat::Element {
public:
    explicit ListButton(Screens& s) : s_(s) {}
    void on_create() override {
        bunga(rt(), s_.app.clearing);
        for (size_t i = 0; i < kDecorationCount; ++i)
            rt().create(*s_.decorations[i], kDecorations[i].at.x, kDecorations[i].at.y);
    }
    void on_update() override { rt().keep_display_awake(); }
    void on_press() override { show_full_list(rt(), s_); }

private:
    Screens& s_;
};

// o_N: the page of song n; it starts its song once, in its first update.
// Its art is drawn with the lyrics over it, lit where the song is now.
class SongPage : public plat::Element {
public:
    SongPage(std::string heading, int n, const Song& song, const plat::Art& tune_sign)
        : heading_(std::move(heading)),
          n_(n),
          song_(song),
          tune_sign_(tune_sign),
          lyrics_(lyrics_text(song)) {}
    void on_create() override { sound1check = false; }
    void on_update() override {
        if (!sound1check) {
            sound_play(rt(), rt().audio().find_sound(sound_name(n_)));
            sound1check = true;
        }
    }
    void on_draw(plat::Canvas& canvas) override {
        // Measured once, by the first canvas whose fonts give widths (the
        // words' widths in screen pixels do not change with the scale).
        if (!lyrics_fit_ && canvas.text_width("a") > 0) lyrics_fit_ = lyrics_fit(canvas, lyrics_);
        if (lyrics_fit_.value_or(true)) {
            draw_self(canvas);
            draw_lyrics(canvas, lyrics_, lit_now(), tune_sign_, widths_);
            return;
        }
        if (fitted_.empty()) fitted_ = page_with_fitted_lyrics(kind().art, song_);
        canvas.draw_art(fitted_, 0, x, y);
    }
    void read_vars(const plat::VarSink& out) const override;
    // A screen reader reads the page's number and title as one heading.
    void describe(std::vector<plat::Target>& out) const override {
        out.push_back(
            plat::make_target(target_id(0), plat::Target::Role::Heading, heading_,
                              plat::Rect{x, y + kHeadingTop, x + 480, y + kHeadingBottom}));
    }

    bool sound1check = false;

private:
    std::string heading_;  // "Lagu 7: Ka'bah Rumah Allah"
    // What is sung where the song's voice stands now, as the mixer reads it
    // (so a jump, a pause, a loop and a virtual clock all follow).
    Lit lit_now() const {
        const plat::Mixer& mixer = rt().audio();
        return lit_at(song_.words, mixer.position(mixer.find_sound(sound_name(n_))));
    }

    int n_;
    const Song& song_;
    const plat::Art& tune_sign_;
    LyricsText lyrics_;
    std::optional<bool> lyrics_fit_;  // whether they show whole on the card, once measured
    plat::Art fitted_;                // the page with its lyrics fitted, where they do not fit
    std::vector<double> widths_;      // room for a line's word widths while drawing
};

constexpr plat::Var<SongPage> kSongPageVars[] = {
    plat::var<&SongPage::sound1check>("sound1check"),
};

// The page's variable, then the line and the word lit now (-1 for none),
// counted from 0 as the lyrics show them.
void SongPage::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kSongPageVars, out);
    const Lit lit = lit_now();
    out("lit_line", lit.line);
    out("lit_word", lit.word);
}

// o_backN: the previous button; song 1's shows the short list.
class PreviousButton : public plat::Element {
public:
    PreviousButton(Screens& s, int n) : s_(s), n_(n) {}
    void on_press() override {
        if (n_ == 1) {
            show_short_list(rt(), s_);
            return;
        }
        int to = previous_in_reading_order(n_);
        open_song_screen(rt(), s_.app, s_.kinds, to, button_layout(to));
    }

private:
    Screens& s_;
    int n_;
};

// o_back2: song 2's also leads to the title screen if the back key went
// down as it was built.
class SecondPreviousButton : public PreviousButton {
public:
    using PreviousButton::PreviousButton;
    void on_create() override {
        if (rt().back_key_went_down()) rt().go_to_screen(kTitleScreen);
    }
};

// o_nextN: the next button, in the full list's reading order.
class NextButton : public plat::Element {
public:
    NextButton(Screens& s, int n) : s_(s), n_(n) {}
    void on_press() override {
        int to = next_in_reading_order(n_);
        open_song_screen(rt(), s_.app, s_.kinds, to, button_layout(to));
    }

private:
    Screens& s_;
    int n_;
};

}  // namespace

void open_song_screen(plat::Runtime& rt, AppState& app, const SongScreenKinds& kinds, int n,
                      Layout layout) {
    const ButtonLayout& at = layout == Layout::Standard ? kStandardButtons : kFirstSongButtons;
    const size_t i = size_t(n - 1);
    hapus_objek(rt, app.clearing);
    rt.create(*kinds.list_button, kListButton.x, kListButton.y);
    rt.create(*kinds.players[i], kPlayer.x, kPlayer.y, kDepthPlayer);
    rt.create(*kinds.previous[i], at.back.x, at.back.y);
    rt.create(*kinds.next[i], at.next.x, at.next.y);
    rt.create(*kinds.pages[i], kPage.x, kPage.y);
}

std::vector<EntryAt> full_list_entries() {
    return list_entries(kFullList);
}

std::vector<plat::Placement> full_list_placements(const SongScreenKinds& kinds) {
    return list_placements(kinds, kFullList, kFullListHome);
}

std::vector<int> reading_order() {
    std::vector<int> order;
    for (const EntryAt& e : full_list_entries()) order.push_back(e.song);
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

const SongScreenKinds& register_song_screen_kinds(plat::Runtime& rt, AppState& app,
                                                  const Family& players) {
    // The feature's state lives as long as the app's state.
    auto s = std::make_shared<Screens>(Screens{app, {}, {}, image("tune.svg", 28, 28)});
    SongScreenKinds& k = s->kinds;
    const Catalogue& catalogue = app.catalogue;
    k.players = players;
    // 38 wide: the short list's home button at x 442 ends at the screen's edge.
    // Its press area reaches to the screen's top and right edges, and left to
    // a fingertip's width, stopping short of the entries' row below it.
    k.home = &add_kind<HomeButton>(
        rt, app,
        {"object34", image_look("home.svg", 38, 38, kDepthButton, {21, 1, 5, 2}),
         kClearedWithContents, "Kembali ke awal"});
    // The song screen's buttons reach down a fingertip's height from the
    // player's seek band (which ends 6.5 pixels below its bar, at 539.5),
    // and their 56 pixels grow to 59 across.
    k.list_button = &add_kind<ListButton>(
        rt, app,
        {"object7", image_look("list.svg", 56, 46, kDepthButton, {1.5, 5, 1.5, 8}),
         kClearedWithContents, "Daftar lagu"},
        std::ref(*s));
    for (size_t i = 0; i < kDecorationCount; ++i) {
        const Decoration& d = kDecorations[i];
        s->decorations[i] = &add_kind<plat::Element>(
            rt, app, {d.kind, image_look(d.file, d.w, d.h, kDepthDecoration), d.cleared_by});
    }
    const plat::Margins below_the_band{1.5, 0, 1.5, 13};
    const Look previous = image_look("prev.svg", 56, 46, kDepthButton, below_the_band);
    const Look next = image_look("next.svg", 56, 46, kDepthButton, below_the_band);
    for (int n = 1; n <= kSongCount; ++n) {
        const size_t i = size_t(n - 1);
        KindDescription entry{family_name("j", n), entry_look(n, catalogue), kClearedWithContents,
                              catalogue.song(n).title};
        k.entries[i] = n == 1 ? &add_kind<FirstListEntry>(rt, app, entry, std::ref(*s), n)
                              : &add_kind<ListEntry>(rt, app, entry, std::ref(*s), n);
        k.pages[i] = &add_kind<SongPage>(
            rt, app, {family_name("o_", n), page_look(n, catalogue), kClearedWithContents},
            "Lagu " + std::to_string(n) + ": " + catalogue.song(n).title, n,
            std::cref(catalogue.song(n)), std::cref(s->tune_sign));
        // Song 1's previous button shows the short list.
        KindDescription back{family_name("o_back", n), previous, kClearedWithContents,
                             n == 1 ? "Daftar lagu pendek" : "Lagu sebelumnya"};
        k.previous[i] = n == 2 ? &add_kind<SecondPreviousButton>(rt, app, back, std::ref(*s), n)
                               : &add_kind<PreviousButton>(rt, app, back, std::ref(*s), n);
        k.next[i] = &add_kind<NextButton>(
            rt, app, {family_name("o_next", n), next, kClearedWithContents, "Lagu berikutnya"},
            std::ref(*s), n);
    }
    Screens& screens = *s;
    app.open_song_screen = [&screens](plat::Runtime& rt, int n, Layout layout) {
        open_song_screen(rt, screens.app, screens.kinds, n, layout);
    };
    app.keep(s);
    return k;
}

}  // namespace rinjapel
