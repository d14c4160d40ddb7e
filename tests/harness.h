// Test support: the app run headless in process, fixture sounds and assets.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/app_state.h"
#include "platform/sdl/desktop.h"

namespace harness {

using nlohmann::json;

// The assets folder of the build.
std::string built_assets();

// Writes a sound file of a soft tone: seconds long, at rate, as WAV (or
// another libsndfile format by the file's ending).
void write_tone(const std::filesystem::path& file, double seconds, int rate = 48000,
                double level = 0.25);

// A temporary assets folder: the build's art and fonts, its catalogue, and
// the songs' sounds from the build except those replaced by fixtures.
class FixtureAssets {
public:
    FixtureAssets();
    ~FixtureAssets();
    // Song n's sound becomes a tone of that length (0: the file is missing).
    void set_song_length(int n, double seconds);
    // Song n's file holds these bytes (a broken file).
    void set_song_bytes(int n, const std::string& bytes);
    // Any file, by its path inside the folder ("art/knob.svg"), holds these
    // bytes, or is gone; the build's own copy is left alone.
    void set_file_bytes(const std::string& relative, const std::string& bytes);
    void remove_file(const std::string& relative);
    // The full path of a file of the folder with nothing there, for a test to
    // put something else in its place (a folder, a pipe).
    std::string emptied_path(const std::string& relative) {
        return own_copy_path(relative).string();
    }
    const std::string& dir() const { return dir_; }

private:
    std::filesystem::path own_copy_path(const std::string& relative);
    std::string dir_;
};

// The app run headless on an assets folder.
class AppSession {
public:
    explicit AppSession(const std::string& assets = built_assets(), bool with_ads = true,
                        double scale = 1);
    // Runs script lines; a bad script fails the test at once.
    void run(const std::string& script);
    json dump() const;
    plat::HeadlessSession& session() { return *session_; }
    plat::Runtime& runtime() { return session_->runtime(); }
    // The app's state: its variables, catalogue and clearing lists.
    rinjapel::AppState& app() { return *app_; }
    // The peak level of the audio of the last frame run.
    double last_frame_peak() const;

private:
    rinjapel::AppState* app_ = nullptr;
    std::unique_ptr<plat::HeadlessSession> session_;
};

// A named point of the screens (tests/screen_points.json): where a user
// taps a button. An unknown name fails the test.
struct ScreenPoint {
    double x = 0, y = 0;
};
ScreenPoint screen_point(const std::string& name);
// "tap X Y\n" at the named point.
std::string tap_on(const std::string& name);

// The elements of a dump whose kind is `kind`, and the kinds of all of them.
std::vector<json> elements_of(const json& dump, const std::string& kind);
std::vector<std::string> kinds(const json& dump);
// Whether the dump holds an element of that kind at (x, y).
bool has_element(const json& dump, const std::string& kind, double x, double y);

}  // namespace harness
