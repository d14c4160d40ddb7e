// A monkey: seeded random taps, drags, back keys, display heights, frames and
// SDK notifications fed to the headless app, its rules checked after every
// event. A failing seed prints a script that reproduces the failure.
//
// RINJAPEL_MONKEY_EVENTS=N runs N events a seed instead of the default.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "common/song_count.h"
#include "harness.h"
#include "log_capture.h"
#include "platform/headless.h"
#include "platform/script.h"

namespace {

namespace fs = std::filesystem;
using harness::FixtureAssets;

constexpr long kDefaultEvents = 40000;
constexpr double kSecondsPerFrame = 1.0 / plat::kNominalFrameRate;

// ------------------------------------------------------------------ events

// A number as the script reads it back exactly.
std::string num(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

// A rectangle that taps aim into, borders included.
struct Spot {
    double left, top, right, bottom;
    int weight;
};

// The places that take a press but are no element's: the player's bar and
// buttons, which the player tests itself, and what the SDK shows.
std::vector<Spot> fixed_spots() {
    return {
        {149, 522.75, 329, 543.25, 10},  // the player's bar
        {411, 544, 609, 592, 5},         // the play button's rectangle
        {21, 545, 69, 593, 4},           // the loop button
        {420, 14, 466, 60, 4},           // the interstitial's close button
        {70, 378, 410, 478, 2},          // the consent form's two buttons
        {80, 590, 400, 640, 1},          // a banner at the bottom
    };
}

// Notification types of the newer interface, and a few it does not have.
const std::vector<std::string> kNewTypes = {
    "initialised",
    "consent_information_updated",
    "consent_information_update_failed",
    "consent_form_loaded",
    "consent_form_load_failed",
    "consent_form_shown",
    "banner_loaded",
    "banner_load_failed",
    "interstitial_loaded",
    "interstitial_load_failed",
    "interstitial_fully_shown",
    "interstitial_show_failed",
    "interstitial_dismissed",
    "interstitial_load",
    "unknown",
    "INITIALISED",
    "x",
};
const std::vector<std::string> kOldTypes = {"interstitial_load", "interstitial_closed",
                                            "interstitial_loaded", "other"};

// Makes the event lines of one seed: each line is one command of the
// headless driver's script.
class Monkey {
public:
    explicit Monkey(uint64_t seed) : rng_(seed), spots_(fixed_spots()) {
        for (const Spot& s : spots_) spot_weights_.push_back(s.weight);
    }

    // The next event, aimed at what the app shows now.
    std::string next(const plat::Runtime& rt) {
        rt_ = &rt;
        if (!pending_.empty()) {
            std::string line = pending_.front();
            pending_.erase(pending_.begin());
            return line;
        }
        int r = uniform(0, 99);
        if (r < 22) return "frames " + std::to_string(frame_count());
        if (r < 42) return "tap " + point(aimed());
        if (r < 50) return "tap " + point(anywhere());
        if (r < 55) return drag();
        if (r < 60) return held_press();
        if (r < 64) {
            // The back key counts only in a frame that builds song 2's screen
            // or the title screen, so it often comes right before a tap.
            if (uniform(0, 1)) pending_.push_back("tap " + point(aimed()));
            return "back";
        }
        if (r < 67) return "display-height " + std::to_string(display_height());
        if (r < 79) return "sdk new " + pick(kNewTypes) + junk_entries();
        if (r < 83) return old_notification();
        if (r < 85) return "sdk old-status " + pick({"ready", "not_ready", "READY", "?"});
        if (r < 87) return std::string("sdk loaded ") + (uniform(0, 1) ? "true" : "false");
        if (r < 89)
            return "sdk consent " + std::to_string(uniform(0, 3)) + " " +
                   std::to_string(uniform(0, 3));
        // A key: the keyboard's presses keep the rules a tap keeps.
        if (r < 93) return "key " + pick({"tab", "shift-tab", "enter", "space", "left", "right"});
        // A lone pointer change, which the next frame sees.
        int k = uniform(0, 2);
        if (k == 0) return "down " + point(uniform(0, 1) ? aimed() : anywhere());
        if (k == 1) return "move " + point(anywhere());
        return "up";
    }

private:
    struct Point {
        double x, y;
    };

    // A whole number from lo to hi, a real from lo to hi, one of the words.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double real(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    std::string pick(const std::vector<std::string>& v) {
        return v[size_t(uniform(0, int(v.size()) - 1))];
    }

    // Mostly a few frames, now and then several seconds.
    int frame_count() {
        int r = uniform(0, 99);
        if (r < 40) return uniform(1, 10);
        if (r < 70) return uniform(11, 120);
        return uniform(121, 600);
    }

    // A display height: a phone's, a tiny one or any other.
    int display_height() {
        int r = uniform(0, 3);
        if (r == 0) return pick_int({640, 800, 1280, 2340});
        if (r == 1) return uniform(1, 100);
        return uniform(101, 4000);
    }
    // One of the numbers.
    int pick_int(std::initializer_list<int> v) {
        return *(v.begin() + uniform(0, int(v.size()) - 1));
    }

    // A point in something that takes presses: an element's press area or
    // a fixed spot; whole pixels mostly, the exact borders at times.
    Point aimed() {
        Spot s = uniform(0, 9) < 6 ? element_spot() : fixed_spot();
        int r = uniform(0, 9);
        if (r == 0) return {uniform(0, 1) ? s.left : s.right, real(s.top, s.bottom)};
        if (r == 1) return {real(s.left, s.right), uniform(0, 1) ? s.top : s.bottom};
        if (r == 2) return {real(s.left, s.right), real(s.top, s.bottom)};
        return {double(uniform(int(s.left), int(s.right))),
                double(uniform(int(s.top), int(s.bottom)))};
    }

    // One of the fixed spots, by their weights.
    Spot fixed_spot() {
        std::discrete_distribution<size_t> which(spot_weights_.begin(), spot_weights_.end());
        return spots_[which(rng_)];
    }

    // The press area of a live element that takes presses; the exit button
    // less often, since it ends the run.
    Spot element_spot() {
        std::vector<plat::Rect> areas;
        for (const plat::Element* e : rt_->elements()) {
            if (!e->kind().has(plat::kOnPress) || e->kind().art.empty()) continue;
            if (e->kind().name == "exit_game" && uniform(0, 3)) continue;
            areas.push_back(e->press_area());
        }
        if (areas.empty()) return fixed_spot();
        const plat::Rect& a = areas[size_t(uniform(0, int(areas.size()) - 1))];
        return Spot{a.left, a.top, a.right, a.bottom, 1};
    }

    // Anywhere, off the screen as well.
    Point anywhere() {
        if (uniform(0, 19) == 0)
            return {double(uniform(-100000, 100000)), double(uniform(-100000, 100000))};
        return {double(uniform(-100, 580)), double(uniform(-100, 740))};
    }

    // A point as the script writes it.
    static std::string point(Point p) { return num(p.x) + " " + num(p.y); }

    // A drag: down, moves with frames between them, up; mostly on the bar.
    std::string drag() {
        Point p = uniform(0, 2) ? Point{real(149, 329), real(522.75, 543.25)} : aimed();
        int steps = uniform(1, 12);
        for (int i = 0; i < steps; ++i) {
            pending_.push_back("frames " + std::to_string(uniform(1, 8)));
            int r = uniform(0, 9);
            if (r == 0)
                p.x = 149;  // the bar's left end: starts over
            else if (r == 1)
                p.x = real(-50, 149);
            else if (r == 2)
                p.x = real(329, 530);
            else if (r > 3)
                p.x = std::clamp(p.x + real(-40, 40), -100.0, 580.0);
            if (uniform(0, 4) == 0) p.y = real(400, 640);
            pending_.push_back("move " + point(p));
        }
        pending_.push_back("frames " + std::to_string(uniform(1, 4)));
        if (uniform(0, 9)) pending_.push_back("up");  // now and then the release never comes
        pending_.push_back("frames " + std::to_string(uniform(1, 4)));
        return "down " + point(p);
    }

    // A grown-up's press held on one of the consent form's buttons for
    // about the second that answers it: sometimes a little short of it.
    std::string held_press() {
        Point p{real(70, 410), uniform(0, 1) ? real(378, 422) : real(434, 478)};
        pending_.push_back("frames " + std::to_string(uniform(55, 70)));
        pending_.push_back("up");
        return "down " + point(p);
    }

    // key=value entries, some of them meaningful, some junk.
    std::string junk_entries() {
        std::string out;
        int n = uniform(0, 3) == 0 ? uniform(1, 4) : 0;
        for (int i = 0; i < n; ++i) {
            int r = uniform(0, 5);
            if (r == 0)
                out += " type=" + junk_word(0);
            else if (r == 1)
                out += " id=" + pick({"new-sdk", "old-sdk", ""});
            else if (r == 2)
                out += " loaded=" + pick({"1", "0", "true", "", "11"});
            else
                out += " " + junk_word(1) + "=" + junk_word(0);
        }
        return out;
    }
    // A word of printable and high bytes, fit to be a key (min_length 1:
    // no '=') or a value.
    std::string junk_word(int min_length) {
        std::string w;
        int n = uniform(min_length, 12);
        for (int i = 0; i < n; ++i) {
            int c = uniform(0, 9) == 0 ? uniform(128, 255) : uniform(33, 126);
            if (c == '=' && w.empty()) c = 'k';  // a key may not start with '='
            w += char(c);
        }
        if (min_length > 0) std::replace(w.begin(), w.end(), '=', 'e');
        return w;
    }

    // A notification of the older interface, mostly its interstitial-load result.
    std::string old_notification() {
        int r = uniform(0, 3);
        std::string loaded = pick({"1", "0", "1", "2", "yes"});
        if (r < 2) return "sdk old interstitial_load loaded=" + loaded + junk_entries();
        return "sdk old " + pick(kOldTypes) + junk_entries();
    }

    std::mt19937_64 rng_;
    const plat::Runtime* rt_ = nullptr;
    std::vector<Spot> spots_;
    std::vector<int> spot_weights_;
    std::vector<std::string> pending_;
};

// --------------------------------------------------------------- the rules

// The song number at the end of a family's kind name ("o_next7" → 7), or 0.
int song_of(std::string_view kind, std::string_view family) {
    if (kind.size() <= family.size() || kind.substr(0, family.size()) != family) return 0;
    int n = 0;
    for (char c : kind.substr(family.size())) {
        if (c < '0' || c > '9' || n > 100) return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= rinjapel::kSongCount ? n : 0;
}

// The entries of the short list: songs 1 to 30.
std::set<int> short_list_songs() {
    std::set<int> s;
    for (int n = 1; n <= 30; ++n) s.insert(n);
    return s;
}

// What one check carries from event to event.
struct Memory {
    bool power_saving_off = false;
};

// Where the monkey has been, so that a run that never leaves the title
// screen does not pass for a good one.
struct Coverage {
    long on_cover = 0, on_list = 0, on_song = 0, with_voice = 0, app_ends = 0;
    std::set<int> songs;

    // Counts the state after one event.
    void note(plat::HeadlessSession& s) {
        const plat::Runtime& rt = s.runtime();
        int song = 0;
        bool list = false;
        for (const plat::Element* e : rt.elements()) {
            if (int n = song_of(e->kind().name, "oPlayer_Tavlin")) song = n;
            if (e->kind().name == "object34") list = true;
        }
        if (rt.ended()) ++app_ends;
        if (rt.screen() == "cover") ++on_cover;
        if (list) ++on_list;
        if (song) {
            ++on_song;
            songs.insert(song);
        }
        if (!s.mixer().voices().empty()) ++with_voice;
    }
};

// Checks what must hold between any two events; "" when all holds, else
// what is wrong.
std::string check_rules(plat::HeadlessSession& session, Memory& memory) {
    const plat::Runtime& rt = session.runtime();
    if (rt.frames_run() == 0 || rt.ended()) return "";  // nothing after the end matters
    const std::string& screen = rt.screen();
    if (screen != "cover" && screen != "rm_main") return "the screen is '" + screen + "'";
    if (rt.screen_starting())
        return rt.elements().empty() ? "" : "elements stand while a screen waits to start";

    std::map<std::string, int> count;
    std::vector<int> players, pages, entries;
    std::vector<const plat::Element*> homes;
    for (const plat::Element* e : rt.elements()) {
        const std::string& k = e->kind().name;
        ++count[k];
        if (int n = song_of(k, "oPlayer_Tavlin"))
            players.push_back(n);
        else if (int n = song_of(k, "o_"))
            pages.push_back(n);
        else if (int n = song_of(k, "j"))
            entries.push_back(n);
        if (k == "object34") homes.push_back(e);
    }
    auto family_count = [&](std::string_view family) {
        int c = 0;
        for (const auto& [k, n] : count)
            if (song_of(k, family)) c += n;
        return c;
    };
    auto one = [&](const std::string& k) { return count.count(k) && count[k] == 1; };
    auto none = [&](const std::string& k) { return !count.count(k); };

    if (players.size() > 1) return std::to_string(players.size()) + " players";
    int song = players.empty() ? 0 : players[0];
    if (song) {
        if (pages.size() != 1 || pages[0] != song)
            return "the player of song " + std::to_string(song) +
                   " stands without its page, or beside another";
        std::string n = std::to_string(song);
        if (!one("object7") || !one("o_back" + n) || !one("o_next" + n) ||
            family_count("o_back") != 1 || family_count("o_next") != 1)
            return "song screen " + n + " lacks a button or has two";
        for (const char* deco : {"obintang", "obunga", "rame", "kacamata"})
            if (!one(deco)) return "song screen " + n + " has not one " + deco;
        if (!entries.empty() || !homes.empty()) return "a list stands beside song screen " + n;
    } else {
        if (!pages.empty()) return "a page stands without a player";
        if (family_count("o_back") || family_count("o_next") || !none("object7"))
            return "a song screen's button stands without a player";
    }
    if (!entries.empty()) {
        std::set<int> shown(entries.begin(), entries.end());
        if (shown.size() != entries.size()) return "a list entry stands twice";
        bool full = shown.size() == size_t(rinjapel::kSongCount),
             short_list = shown == short_list_songs();
        if (!full && !short_list) return std::to_string(shown.size()) + " list entries";
        if (homes.size() != 1 || homes[0]->x != (full ? 437 : 442) || homes[0]->y != 1)
            return "the list's home button is missing or misplaced";
        for (const char* deco : {"obintang", "obunga", "rame", "kacamata", "bintang"})
            if (!none(deco)) return std::string("a list shows the decoration ") + deco;
    } else if (!homes.empty()) {
        return "a home button stands without a list";
    }

    // The voices: only the shown song's, at most the page's and the player's.
    std::vector<plat::VoiceInfo> voices = session.mixer().voices();
    if (voices.size() > 2) return std::to_string(voices.size()) + " voices";
    int looping = 0;
    for (const plat::VoiceInfo& v : voices) {
        if (!song) return "a voice of " + v.sound_name + " plays where no song screen is shown";
        if (v.sound_name != "sound_" + std::to_string(song))
            return "a voice of " + v.sound_name + " plays on song screen " + std::to_string(song);
        if (!(v.position >= 0 && v.position <= v.length + 1e-9))
            return "a voice stands at " + num(v.position) + " s of " + num(v.length);
        looping += v.looping;
    }
    if (looping > 1 || int(voices.size()) - looping > 1) return "two voices of one kind";

    // What stands on which screen.
    if (screen == "cover") {
        if (song || !entries.empty()) return "a song screen or a list stands on the title screen";
        for (const char* k : {"ads_hovren", "o_iklan", "o_ad_manager", "exit_game"})
            if (!one(k)) return std::string("the title screen has not one ") + k;
        if (family_count("o_promo") != 8) return "the title screen has not its 8 promo buttons";
        for (const char* k : {"o_ad_banner", "o_ad_interstitial"})
            if (!none(k)) return std::string(k) + " stands on the title screen";
    } else {
        if (!song && entries.empty()) return "the songs screen shows neither a list nor a song";
        for (const char* k : {"o_ad_manager", "o_ad_banner", "o_ad_interstitial"})
            if (!one(k)) return std::string("the songs screen has not one ") + k;
        for (const char* k : {"o_main", "exit_game", "o_share", "bintang", "o_backgr1", "o_backgr2",
                              "o_backgr3", "olagu", "ogame", "exitgame", "object109", "olevel1",
                              "object112", "ads_hovren", "o_iklan"})
            if (!none(k)) return std::string(k) + " stands on the songs screen";
        if (family_count("o_promo")) return "a promo button stands on the songs screen";
    }

    // Power saving, once off, stays off.
    if (!rt.power_saving())
        memory.power_saving_off = true;
    else if (memory.power_saving_off)
        return "power saving came back on";
    return "";
}

// ------------------------------------------------------------------- runs

// How the app is run for one seed.
struct AppSetup {
    std::string assets;
    bool sdk_auto = false;
};

std::unique_ptr<plat::HeadlessSession> start_app(const AppSetup& setup) {
    plat::Options o;
    o.headless = true;
    o.assets = setup.assets;
    o.sdk_auto = setup.sdk_auto;
    o.grown_up_check = false;  // the app's rules are checked; the grown-up check has its own
    testlog::start();          // the fixture's missing song is named each start
    auto s = std::make_unique<plat::HeadlessSession>(o, rinjapel::make_app(true),
                                                     plat::desktop_headless_backend());
    testlog::finish();
    return s;
}

// Runs one event line.
void run_line(plat::HeadlessSession& s, const std::string& line) {
    std::string error;
    std::optional<std::vector<plat::Command>> c = plat::parse_script(line, error);
    ASSERT_TRUE(c.has_value()) << line << ": " << error;
    s.run(*c);
}

struct Failure {
    size_t index;  // of the event after which a rule broke
    std::string what;
};

// Replays lines on a fresh app; the first rule broken, if any.
std::optional<Failure> replay(const AppSetup& setup, const std::vector<std::string>& lines) {
    auto s = start_app(setup);
    Memory memory;
    for (size_t i = 0; i < lines.size() && !s->runtime().ended(); ++i) {
        run_line(*s, lines[i]);
        std::string what = check_rules(*s, memory);
        if (!what.empty()) return Failure{i, what};
    }
    return std::nullopt;
}

// Makes a failing script shorter: drops chunks of lines while it still
// fails, for a bounded time.
std::vector<std::string> shrink(const AppSetup& setup, std::vector<std::string> lines) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (size_t chunk = lines.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t at = 0; at + chunk <= lines.size();) {
            if (std::chrono::steady_clock::now() > deadline) return lines;
            std::vector<std::string> fewer(lines.begin(), lines.begin() + long(at));
            fewer.insert(fewer.end(), lines.begin() + long(at + chunk), lines.end());
            std::optional<Failure> f = replay(setup, fewer);
            if (f) {
                fewer.resize(f->index + 1);
                lines = fewer;
            } else {
                at += chunk;
            }
        }
    }
    return lines;
}

// The script of a failing run, with how to replay it.
std::string failure_report(uint64_t seed, const AppSetup& setup,
                           const std::vector<std::string>& lines, const std::string& what,
                           const std::string& kept) {
    std::string out = "# monkey seed " + std::to_string(seed) + ": " + what + "\n";
    out += "# replay: rinjapel --headless --sdk " +
           std::string(setup.sdk_auto ? "auto" : "manual") + " --assets " + kept +
           "/assets --script " + kept + "/monkey.txt\n";
    for (const std::string& l : lines) out += l + "\n";
    out += "dump\n";
    return out;
}

// Song lengths for a seed: 2 to 5 s, one of them at times a whole number
// of seconds or a hair over one, and now and then a song of length 0.
std::map<int, double> song_lengths(uint64_t seed) {
    std::mt19937_64 rng(seed * 7919 + 1);
    std::map<int, double> out;
    for (int n = 1; n <= rinjapel::kSongCount; ++n)
        out[n] = std::uniform_real_distribution<double>(2, 5)(rng);
    out[int(rng() % rinjapel::kSongCount) + 1] = 3.0;
    out[int(rng() % rinjapel::kSongCount) + 1] = 2.004;
    if (seed % 2 == 0) out[int(rng() % rinjapel::kSongCount) + 1] = 0;
    return out;
}

int events_per_seed() {
    const char* e = std::getenv("RINJAPEL_MONKEY_EVENTS");
    return e ? std::max(1, std::atoi(e)) : int(kDefaultEvents);
}

class MonkeyTest : public ::testing::TestWithParam<uint64_t> {};

TEST_P(MonkeyTest, NoRuleBreaksUnderRandomInput) {
    const uint64_t seed = GetParam();
    FixtureAssets fixture;
    for (auto [n, seconds] : song_lengths(seed)) fixture.set_song_length(n, seconds);
    const AppSetup setup{fixture.dir(), seed % 3 == 1};

    auto started = std::chrono::steady_clock::now();
    Monkey monkey(seed);
    const long events = events_per_seed();
    long frames = 0, sessions = 0;
    std::unique_ptr<plat::HeadlessSession> app;
    std::vector<std::string> lines;  // the events of the current run of the app
    Memory memory;
    Coverage seen;
    for (long i = 0; i < events; ++i) {
        if (!app || app->runtime().ended()) {
            if (app) frames += long(app->runtime().frames_run());
            app = start_app(setup);
            ++sessions;
            lines.clear();
            memory = Memory{};
        }
        lines.push_back(monkey.next(app->runtime()));
        run_line(*app, lines.back());
        std::string what = check_rules(*app, memory);
        seen.note(*app);
        if (what.empty()) continue;

        // Keep the assets and a short script that still fails.
        std::fprintf(stderr, "monkey seed %llu: %s after event %ld; shrinking the script\n",
                     static_cast<unsigned long long>(seed), what.c_str(), i);
        std::vector<std::string> small = shrink(setup, lines);
        std::optional<Failure> f = replay(setup, small);
        std::string kept =
            (fs::temp_directory_path() / ("rinjapel-monkey-" + std::to_string(seed))).string();
        std::error_code ec;
        fs::remove_all(kept, ec);
        fs::create_directories(kept);
        fs::copy(fixture.dir(), kept + "/assets",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::string report = failure_report(seed, setup, small, f ? f->what : what, kept);
        std::ofstream(kept + "/monkey.txt") << report;
        std::fprintf(stderr, "%s", report.c_str());
        FAIL() << "seed " << seed << ": " << what << " (script above, also in " << kept
               << "/monkey.txt)";
    }
    if (app) frames += long(app->runtime().frames_run());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double hours = frames * kSecondsPerFrame / 3600;
    std::printf(
        "monkey seed %llu: %ld events, %ld app runs, %ld frames (%.2f simulated hours) in %.1f s\n",
        static_cast<unsigned long long>(seed), events, sessions, frames, hours, wall);
    std::printf(
        "  after an event: %ld on the title screen, %ld on a list, %ld on a song screen "
        "(%zu songs), %ld with a voice; %ld app ends\n",
        seen.on_cover, seen.on_list, seen.on_song, seen.songs.size(), seen.with_voice,
        seen.app_ends);
    // The run went everywhere: a monkey stuck on one screen proves little.
    if (events >= kDefaultEvents) {
        EXPECT_GT(seen.on_cover, events / 50);
        EXPECT_GT(seen.on_list, events / 50);
        EXPECT_GT(seen.on_song, events / 10);
        EXPECT_GT(seen.with_voice, events / 20);
        EXPECT_EQ(seen.songs.size(), size_t(rinjapel::kSongCount));
        EXPECT_GT(seen.app_ends, 2);
    }
    RecordProperty("events", int(events));
    RecordProperty("frames", int(frames));
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
