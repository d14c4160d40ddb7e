// Bad content: every song file, image, font and the catalogue, each in turn
// missing, empty, cut short or filled with garbage, and some of each kind a
// folder, a pipe or a file of 2 GiB; then content that is well formed but
// beyond what the app can set or draw (a title of half a megabyte, an SVG of
// dashes too fine to draw). The app starts, names the file in one line on
// stderr, shows what it can and plays every other song. Nothing blocks (a
// pipe that is opened waits for a writer: the test would time out).
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "harness.h"
#include "log_capture.h"

namespace {

namespace fs = std::filesystem;
using harness::AppSession;
using harness::FixtureAssets;

enum class Damage { Missing, Empty, CutInItsHeader, CutHalfway, Garbage, Folder, Pipe, Huge };

const char* damage_name(Damage d) {
    switch (d) {
        case Damage::Missing:
            return "Missing";
        case Damage::Empty:
            return "Empty";
        case Damage::CutInItsHeader:
            return "CutInItsHeader";
        case Damage::CutHalfway:
            return "CutHalfway";
        case Damage::Garbage:
            return "Garbage";
        case Damage::Folder:
            return "Folder";
        case Damage::Pipe:
            return "Pipe";
        case Damage::Huge:
            return "Huge";
    }
    return "";
}

// What the line naming a file says for the damages it is not read for.
std::string damage_reason(Damage d) {
    switch (d) {
        case Damage::Folder:
            return "is a directory";
        case Damage::Pipe:
            return "is not a regular file";
        case Damage::Huge:
            return "is larger than";
        default:
            return "";
    }
}

std::string read_built(const std::string& relative) {
    std::ifstream in(fs::path(harness::built_assets()) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that are no file format: the same for every run.
std::string garbage(size_t size) {
    std::mt19937 rng(12345);
    std::string out(size, '\0');
    for (char& c : out) c = char(rng() & 0xff);
    return out;
}

// Damages one file of the fixture folder.
void damage(FixtureAssets& fixture, const std::string& relative, Damage d) {
    const std::string good = read_built(relative);
    ASSERT_FALSE(good.empty()) << relative;
    switch (d) {
        case Damage::Missing:
            fixture.remove_file(relative);
            break;
        case Damage::Empty:
            fixture.set_file_bytes(relative, "");
            break;
        case Damage::CutInItsHeader:
            fixture.set_file_bytes(relative, good.substr(0, 64));
            break;
        case Damage::CutHalfway:
            fixture.set_file_bytes(relative, good.substr(0, good.size() / 2));
            break;
        case Damage::Garbage:
            fixture.set_file_bytes(relative, garbage(good.size()));
            break;
        case Damage::Folder:
            fs::create_directory(fixture.emptied_path(relative));
            break;
        case Damage::Pipe:
            ASSERT_EQ(mkfifo(fixture.emptied_path(relative).c_str(), 0600), 0);
            break;
        case Damage::Huge: {
            // 2 GiB and a byte of zeros, held sparse: beyond every kind's cap.
            std::string path = fixture.emptied_path(relative);
            std::ofstream(path, std::ios::binary) << good.substr(0, 64);
            fs::resize_file(path, (uintmax_t(2) << 30) + 1);
            break;
        }
    }
}

// How many lines a text has, and how many of them mention a word.
int line_count(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}
int lines_naming(const std::string& text, const std::string& word) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        if (text.substr(at, nl - at).find(word) != std::string::npos) ++n;
        at = nl + 1;
    }
    return n;
}

// ------------------------------------------------------------ moving about

// Taps the middle of the press area of the element of that kind.
void tap_kind(AppSession& app, const std::string& kind) {
    for (const plat::Element* e : app.runtime().elements()) {
        if (e->kind().name != kind) continue;
        plat::Rect r = e->bbox();
        app.run("tap " + std::to_string((r.left + r.right) / 2) + " " +
                std::to_string((r.top + r.bottom) / 2) + "\nframes 2\n");
        return;
    }
    ADD_FAILURE() << "no " << kind << " to tap";
}

bool stands(AppSession& app, const std::string& kind) {
    for (const plat::Element* e : app.runtime().elements())
        if (e->kind().name == kind) return true;
    return false;
}

// From wherever the app is to a song list: by the song screen's list
// button, the start button, or the menu's songs button.
void to_list(AppSession& app) {
    for (int step = 0; step < 3 && !stands(app, "object34"); ++step) {
        for (const char* k : {"object7", "o_main", "olagu", "object109"})
            if (stands(app, k)) {
                tap_kind(app, k);
                break;
            }
    }
    ASSERT_TRUE(stands(app, "object34")) << "no way to a song list";
}

// Starts the app on the fixture, opens song 2's page from a song list and
// takes a screenshot of it in the fixture's folder; its path.
std::string song_2_shot(AppSession& app, const std::string& dir) {
    app.run("frames 1\n");
    to_list(app);
    tap_kind(app, "j2");
    const std::string shot = dir + "/shot.png";
    EXPECT_EQ(app.session().run_text("frames 1\nscreenshot " + shot + "\n"), 0);
    return shot;
}

// Opens song n's screen from the full list and checks that the song plays:
// a voice of its own sound, with a length, moving on.
void expect_plays(AppSession& app, int n) {
    SCOPED_TRACE("song " + std::to_string(n));
    to_list(app);
    tap_kind(app, "j" + std::to_string(n));
    app.run("frames 30\n");
    std::vector<plat::VoiceInfo> voices = app.session().mixer().voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].sound_name, "sound_" + std::to_string(n));
    EXPECT_GT(voices[0].length, 1.0);
    EXPECT_NEAR(voices[0].position, 34.0 / 60, 0.02);  // the tap, 2 and 30 frames
}

// A few songs other than song n, spread over the list.
std::vector<int> other_songs(int n) {
    std::vector<int> out;
    for (int k : {n + 3, n + 14, n + 27}) out.push_back((k - 1) % rinjapel::kSongCount + 1);
    return out;
}

// Where each image shows: a way there from the title screen.
enum class Route { Title, GamesMenu, Menu, List, SongScreen, Paused, Looping };

// The song whose page has that theme, for the page images.
int song_with_theme(const std::string& theme) {
    rinjapel::Catalogue c = rinjapel::load_catalogue(harness::built_assets());
    for (const rinjapel::Song& s : c.songs)
        if (s.theme == theme) return s.number;
    return 0;
}

struct ImageRoute {
    const char* file;
    Route route;
};
const ImageRoute kImageRoutes[] = {
    {"backgr_title.svg", Route::Title},
    {"title_stars.svg", Route::Title},
    {"start.svg", Route::Title},
    {"games.svg", Route::Title},
    {"exit.svg", Route::Title},
    {"share.svg", Route::Title},
    {"promo_1.svg", Route::Title},
    {"promo_2.svg", Route::Title},
    {"promo_3.svg", Route::Title},
    {"promo_4.svg", Route::Title},
    {"promo_5.svg", Route::Title},
    {"promo_6.svg", Route::Title},
    {"promo_7.svg", Route::Title},
    {"promo_8.svg", Route::Title},
    {"backgr_games.svg", Route::GamesMenu},
    {"level_1.svg", Route::GamesMenu},
    {"level_2.svg", Route::GamesMenu},
    {"level_3.svg", Route::GamesMenu},
    {"mascot.svg", Route::GamesMenu},
    {"back.svg", Route::GamesMenu},
    {"songs.svg", Route::Menu},
    {"back_title.svg", Route::Menu},
    {"backgr_menu.svg", Route::List},
    {"home.svg", Route::List},
    {"entry_1.svg", Route::List},
    {"entry_2.svg", Route::List},
    {"entry_3.svg", Route::List},
    {"entry_4.svg", Route::List},
    {"list.svg", Route::SongScreen},
    {"deco_bunting.svg", Route::SongScreen},
    {"deco_flower.svg", Route::SongScreen},
    {"deco_glasses.svg", Route::SongScreen},
    {"deco_stars.svg", Route::SongScreen},
    {"prev.svg", Route::SongScreen},
    {"next.svg", Route::SongScreen},
    {"knob.svg", Route::SongScreen},
    {"play_1.svg", Route::SongScreen},
    {"loop_0.svg", Route::SongScreen},
    {"tune.svg", Route::SongScreen},  // the note sign, in the intro
    {"play_0.svg", Route::Paused},
    {"loop_1.svg", Route::Looping},
};

// Takes the app from the title screen to where the image shows.
void go_where_it_shows(AppSession& app, const std::string& file) {
    std::string name = fs::path(file).filename().string();
    int song = 2;
    Route route = Route::SongScreen;
    if (name.rfind("page_", 0) == 0) {
        song = song_with_theme(name.substr(5, name.size() - 9));
        ASSERT_NE(song, 0) << "no song has the page " << name;
    } else {
        auto it = std::find_if(std::begin(kImageRoutes), std::end(kImageRoutes),
                               [&](const ImageRoute& r) { return name == r.file; });
        ASSERT_NE(it, std::end(kImageRoutes)) << "where does " << name << " show?";
        route = it->route;
    }
    app.run("frames 1\n");
    switch (route) {
        case Route::Title:
            return;
        case Route::GamesMenu:
            tap_kind(app, "ogame");
            return;
        case Route::Menu:
            tap_kind(app, "ogame");
            tap_kind(app, "object109");
            return;
        case Route::List:
            to_list(app);
            return;
        case Route::SongScreen:
        case Route::Paused:
        case Route::Looping:
            to_list(app);
            tap_kind(app, "j" + std::to_string(song));
            if (route == Route::Paused) app.run("tap 435 568\nframes 2\n");
            if (route == Route::Looping) app.run("tap 45 569\nframes 2\n");
            return;
    }
}

// ------------------------------------------------------------------ cases

struct Case {
    std::string file;  // inside the assets folder
    Damage damage;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file << " " << damage_name(c.damage);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string f = info.param.file;
    for (char& c : f)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return f + "_" + damage_name(info.param.damage);
}

// Each file with each damage of its contents, and the files of `odd` also
// a folder, a pipe and a huge file. An image cut in its header fails the way
// an empty one does, so images are not cut there.
std::vector<Case> cases_of(const std::vector<std::string>& files,
                           const std::vector<std::string>& odd = {}) {
    std::vector<Case> out;
    for (const std::string& f : files) {
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::CutInItsHeader, Damage::CutHalfway,
                         Damage::Garbage})
            if (d != Damage::CutInItsHeader || !f.ends_with(".svg")) out.push_back({f, d});
        if (std::find(odd.begin(), odd.end(), f) != odd.end())
            for (Damage d : {Damage::Folder, Damage::Pipe, Damage::Huge}) out.push_back({f, d});
    }
    return out;
}

std::vector<std::string> song_files() {
    std::vector<std::string> out;
    for (int n = 1; n <= rinjapel::kSongCount; ++n)
        out.push_back("songs/sound_" + std::to_string(n) + ".ogg");
    return out;
}

// The built folder's files of one sub-folder with that ending, sorted.
std::vector<std::string> built_files(const std::string& sub, const std::string& ending) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(harness::built_assets()) / sub)) {
        std::string name = e.path().filename().string();
        if (name.size() > ending.size() && name.ends_with(ending)) out.push_back(sub + "/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Starts the app on the damaged fixture, with stderr captured until done.
struct DamagedApp {
    FixtureAssets fixture;
    std::string path;  // the damaged file's full path
    std::unique_ptr<AppSession> app;

    explicit DamagedApp(const Case& c) {
        damage(fixture, c.file, c.damage);
        path = (fs::path(fixture.dir()) / c.file).string();
        app = std::make_unique<AppSession>(fixture.dir());
    }
};

// The song's file: the app starts and names it; its song reads length 0
// (or, cut halfway, the part it holds), its screen opens and the app goes
// on; every other song plays.
class BadSong : public ::testing::TestWithParam<Case> {};

TEST_P(BadSong, IsNamedOnceAndTheOtherSongsPlay) {
    const Case& c = GetParam();
    int n = std::stoi(c.file.substr(c.file.find('_') + 1));
    testlog::start();
    DamagedApp d(c);
    AppSession& app = *d.app;
    app.run("frames 1\n");
    to_list(app);
    tap_kind(app, "j" + std::to_string(n));
    app.run("frames 10\n");
    std::string err = testlog::finish();

    EXPECT_EQ(lines_naming(err, d.path), 1) << err;
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_EQ(lines_naming(err, damage_reason(c.damage)), 1) << err;
    plat::Mixer& mixer = app.session().mixer();
    double length = mixer.length(mixer.find_sound("sound_" + std::to_string(n)));
    if (c.damage == Damage::CutHalfway) {
        // What it holds plays, and the app moves on at its end.
        EXPECT_GT(length, 1.0);
        app.run("frames " + std::to_string(int(length * 60) + 120) + "\n");
        EXPECT_FALSE(stands(app, "oPlayer_Tavlin" + std::to_string(n))) << "stuck on its screen";
    } else {
        EXPECT_EQ(length, 0);
    }
    EXPECT_FALSE(app.runtime().ended());
    for (int other : other_songs(n)) expect_plays(app, other);
}

INSTANTIATE_TEST_SUITE_P(Songs, BadSong,
                         ::testing::ValuesIn(cases_of(song_files(), {"songs/sound_9.ogg"})),
                         case_name);

// An image or a font: the app starts, names it once it is first drawn, draws
// a plain shape or the default text in its place, and plays on.
class BadLook : public ::testing::TestWithParam<Case> {};

TEST_P(BadLook, IsNamedOnceAndTheScreenStillDraws) {
    const Case& c = GetParam();
    testlog::start();
    DamagedApp d(c);
    AppSession& app = *d.app;
    if (c.file.rfind("fonts/", 0) == 0) {
        app.run("frames 1\n");
        to_list(app);
        tap_kind(app, "j2");  // the page's title and lyrics, the player's times
    } else {
        go_where_it_shows(app, c.file);
    }
    const std::string shot = d.fixture.dir() + "/shot.png";
    // The frame before a screenshot is drawn when they come in one script.
    EXPECT_EQ(app.session().run_text("frames 1\nscreenshot " + shot + "\n"), 0);
    std::string err = testlog::finish();

    EXPECT_EQ(lines_naming(err, d.path), 1) << err;
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_EQ(lines_naming(err, damage_reason(c.damage)), 1) << err;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 480);
    EXPECT_EQ(png->h, 640);
    SDL_FreeSurface(png);
    for (int other : {5, 20}) expect_plays(app, other);
}

std::vector<std::string> look_files() {
    std::vector<std::string> out = built_files("art", ".svg");
    for (const std::string& f : built_files("fonts", ".ttf")) out.push_back(f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Looks, BadLook,
                         ::testing::ValuesIn(cases_of(look_files(),
                                                      {"art/page_moon.svg", "art/knob.svg",
                                                       "fonts/Andika-Bold.ttf"})),
                         case_name);

// The catalogue: the app starts with placeholder titles where it has none,
// names it once, and every song plays.
class BadCatalogue : public ::testing::TestWithParam<Case> {};

TEST_P(BadCatalogue, IsNamedOnceAndEverySongPlays) {
    const Case& c = GetParam();
    testlog::start();
    DamagedApp d(c);
    AppSession& app = *d.app;
    app.run("frames 1\n");
    std::string err = testlog::finish();
    for (int n : {1, 17, rinjapel::kSongCount}) expect_plays(app, n);
    EXPECT_EQ(lines_naming(err, d.path), 1) << err;
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_EQ(lines_naming(err, damage_reason(c.damage)), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadCatalogue,
                         ::testing::ValuesIn(cases_of({"songs/catalogue.tsv"},
                                                      {"songs/catalogue.tsv"})),
                         case_name);

// -------------------------------------------------- content beyond bounds

// The built catalogue with song 2's line changed by `edit` (its columns:
// number, file, title, theme, lyrics).
std::string catalogue_with_song_2(const std::function<void(std::vector<std::string>&)>& edit) {
    std::istringstream in(read_built("songs/catalogue.tsv"));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("2\t", 0) == 0) {
            std::vector<std::string> cols;
            std::istringstream l(line);
            for (std::string col; std::getline(l, col, '\t');) cols.push_back(col);
            cols.resize(5);
            edit(cols);
            line = cols[0];
            for (size_t k = 1; k < cols.size(); ++k) line += "\t" + cols[k];
        }
        out += line + "\n";
    }
    return out;
}

// An SVG of the page's size holding `body`.
std::string page_svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"640\" "
           "viewBox=\"0 0 480 640\">" +
           body + "</svg>";
}

std::string repeated(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t k = 0; k < times; ++k) out += part;
    return out;
}

struct Beyond {
    const char* name;
    std::string file;  // inside the assets folder
    std::function<std::string()> bytes;
    std::string line;  // what the one line naming the file says
};

void PrintTo(const Beyond& b, std::ostream* out) {
    *out << b.name;
}

// Song 2's page has the moon theme: its picture is art/page_moon.svg.
const Beyond kBeyond[] = {
    {"TitleOfHalfAMegabyte", "songs/catalogue.tsv",
     [] { return catalogue_with_song_2([](auto& c) { c[2] = std::string(500000, 'W'); }); },
     "the title is longer than 120 bytes (cut)"},
    {"TitleOfTenMegabytes", "songs/catalogue.tsv",
     [] { return catalogue_with_song_2([](auto& c) { c[2] = std::string(10 << 20, 'W'); }); },
     "is larger than 1 MiB"},
    {"TwentyThousandLinesOfLyrics", "songs/catalogue.tsv",
     [] { return catalogue_with_song_2([](auto& c) { c[4] = repeated("la la / ", 20000); }); },
     "the lyrics are longer than 40 lines of 200 bytes (cut)"},
    {"ThemeOutsideTheArtFolder", "songs/catalogue.tsv",
     [] { return catalogue_with_song_2([](auto& c) { c[3] = "../../moon"; }); },
     "the theme '../../moon' is not letters, digits, '_' and '-'"},
    {"ControlBytesInAFileName", "songs/catalogue.tsv",
     [] { return catalogue_with_song_2([](auto& c) { c[1] = "\x1b[31mred\x07.ogg"; }); },
     "the file '\\x1b[31mred\\x07.ogg' is not a plain file name"},
    {"DashesTooFineToDraw", "art/page_moon.svg",
     [] {
         return page_svg(
             "<path d=\"M0 0 L480 640\" stroke=\"#000\" stroke-dasharray=\"0.00001 0.00001\"/>");
     },
     "has dashes too fine to draw"},
    // 544 bytes that kept the rasteriser busy for most of an hour.
    {"DashesCuttingAWideLongPath", "art/page_moon.svg",
     [] {
         return "<svg width=\"480\" height=\"640\" viewBox=\"0 0 480 640\"><path d=\"M0 320" +
                repeated(" H480 H0", 50) +
                "\" stroke=\"#000\" stroke-width=\"640\" stroke-dasharray=\"0.1\" "
                "fill=\"none\"/></svg>";
     },
     "has dashes too fine to draw"},
    {"DashesInAShareOfTheViewport", "art/page_moon.svg",
     [] {
         return std::string(
             "<svg viewBox=\"0 0 1 1\"><path d=\"M0 0.5 H1 H0 H1 H0\" stroke=\"#000\" "
             "stroke-dasharray=\"0.004%\" fill=\"none\"/></svg>");
     },
     "has dashes too fine to draw"},
    {"ThreeThousandCircles", "art/page_moon.svg",
     [] { return page_svg(repeated("<circle cx=\"9\" cy=\"9\" r=\"5\"/>", 3000)); },
     "has more than 2000 elements"},
    {"ThreeHundredThousandCircles", "art/page_moon.svg",
     [] { return page_svg(repeated("<circle cx=\"9\" cy=\"9\" r=\"5\"/>", 300000)); },
     "is larger than 4 MiB"},
    // Text the rasteriser would fail on, losing memory each time.
    {"GarbageHoldingTheClosingTag", "art/page_moon.svg",
     [] {
         std::string g = garbage(4000);
         std::replace(g.begin(), g.end(), '\0', ' ');
         return g + "</svg>";
     },
     "has no plain <svg> tag with a size"},
    // The rasteriser would read its colours on past the one stop's memory.
    {"AGradientOfOneStop", "art/page_moon.svg",
     [] {
         return page_svg(
             "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/>"
             "</linearGradient><rect width=\"480\" height=\"640\" fill=\"url(#g)\"/>");
     },
     "paints with a gradient of one colour stop"},
    {"ANulByteInTheSvgTag", "art/page_moon.svg", [] { return page_svg("").insert(20, 1, '\0'); },
     "is not text (holds a NUL byte)"},
};

// The app starts, names the file once with what is wrong, draws song 2's
// page (its picture the plain shape where it is refused, its title and
// lyrics set in their boxes), and plays on; no control byte reaches stderr.
class BeyondBounds : public ::testing::TestWithParam<Beyond> {};

TEST_P(BeyondBounds, IsNamedOnceAndThePageDraws) {
    const Beyond& b = GetParam();
    FixtureAssets fixture;
    fixture.set_file_bytes(b.file, b.bytes());
    const std::string path = (fs::path(fixture.dir()) / b.file).string();
    testlog::start();
    {
        AppSession app(fixture.dir());
        EXPECT_TRUE(fs::exists(song_2_shot(app, fixture.dir())));
        for (int other : {2, 20}) expect_plays(app, other);
    }
    std::string err = testlog::finish();
    EXPECT_EQ(line_count(err), 1) << err.substr(0, 400);
    EXPECT_EQ(lines_naming(err, path), 1) << err.substr(0, 400);
    EXPECT_EQ(lines_naming(err, b.line), 1) << err.substr(0, 400);
    EXPECT_LT(err.size(), 400u);
    EXPECT_EQ(
        std::count_if(err.begin(), err.end(),
                      [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
        0);
}

INSTANTIATE_TEST_SUITE_P(Content, BeyondBounds, ::testing::ValuesIn(kBeyond),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Song 2's page drawn with its catalogue line changed; the picture.
std::vector<uint32_t> song_2_page(const std::function<void(std::vector<std::string>&)>& edit) {
    FixtureAssets fixture;
    fixture.set_file_bytes("songs/catalogue.tsv", catalogue_with_song_2(edit));
    AppSession app(fixture.dir());
    const std::string shot = song_2_shot(app, fixture.dir());
    SDL_Surface* png = IMG_Load(shot.c_str());
    if (!png) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(png);
    std::vector<uint32_t> out(480 * 640);
    for (int y = 0; y < 640; ++y)
        std::memcpy(&out[size_t(y) * 480], static_cast<char*>(rgba->pixels) + y * rgba->pitch,
                    480 * 4);
    SDL_FreeSurface(rgba);
    return out;
}

// The longest title (120 bytes) and lyrics (40 lines of 200 bytes) the
// catalogue allows stay within their boxes on the page: every pixel
// outside the number's, the title's and the lyrics' boxes is as it is with
// a title and lyrics of one word, and the long ones are drawn.
TEST(TextAtTheBounds, StaysWithinItsBoxes) {
    const std::vector<uint32_t> short_text = song_2_page([](auto& c) {
        c[2] = "Bulan";
        c[4] = "la";
    });
    const std::vector<uint32_t> long_text = song_2_page([](auto& c) {
        c[2] = repeated("Bulan Sabit Tersenyum ", 6).substr(0, 120);
        std::string lyrics;
        for (int i = 0; i < 40; ++i)
            lyrics += (i ? " / " : "") + repeated("Bulan sabit di langit malam ", 8).substr(0, 200);
        c[4] = lyrics;
    });
    ASSERT_EQ(short_text.size(), long_text.size());
    ASSERT_FALSE(short_text.empty());
    struct Box {
        int x1, y1, x2, y2;
    };
    const Box boxes[] = {{0, 34, 480, 64}, {30, 64, 450, 140}, {50, 340, 430, 490}};
    size_t outside = 0, inside = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x) {
            const bool in = std::any_of(std::begin(boxes), std::end(boxes), [&](const Box& b) {
                return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2;
            });
            const bool differs = short_text[size_t(y) * 480 + x] != long_text[size_t(y) * 480 + x];
            (in ? inside : outside) += differs;
        }
    EXPECT_EQ(outside, 0u) << "pixels changed outside the boxes";
    EXPECT_GT(inside, 10000u) << "the long title and lyrics are drawn";
}

// Lyrics of more lines than the card holds at their size, or of lines wider
// than it, are set smaller to fit it whole: the last line of six shows, and
// so does the end of a line too wide for the card.
TEST(TextAtTheBounds, EveryLineOfLongLyricsIsDrawn) {
    const struct {
        const char* what;
        std::string one, other;
    } cases[] = {
        {"the sixth of six lines", "Satu / Dua / Tiga / Empat / Lima / Enam",
         "Satu / Dua / Tiga / Empat / Lima / Tujuh"},
        {"the end of a wide line", repeated("Bulan sabit ", 6) + "malam",
         repeated("Bulan sabit ", 6) + "pagi"},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> a = song_2_page([&](auto& cat) { cat[4] = c.one; });
        const std::vector<uint32_t> b = song_2_page([&](auto& cat) { cat[4] = c.other; });
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b) << c.what;
    }
}

}  // namespace
