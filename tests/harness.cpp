#include "harness.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "app/app.h"

namespace harness {

namespace fs = std::filesystem;

// The table of named screen points, read once.
const json& screen_points() {
    // Parsing is told not to throw: a missing or malformed file gives a value that is no object,
    // hence an empty table, and each lookup then reports its own failure. Being a function-local
    // static, the table is ready even for file-scope constants built from tap_on.
    static const json points = [] {
        std::ifstream in(RINJAPEL_SCREEN_POINTS);
        json table = json::parse(in, nullptr, false);
        return table.is_object() ? table["points"] : json::object();
    }();
    return points;
}

ScreenPoint screen_point(const std::string& name) {
    const json& points = screen_points();
    if (!points.contains(name)) {
        ADD_FAILURE() << "no screen point " << name << " in " << RINJAPEL_SCREEN_POINTS;
        return {};
    }
    return {points[name]["x"].get<double>(), points[name]["y"].get<double>()};
}

// The tap at a named point, in the script language
std::string tap_on(const std::string& name) {
    const ScreenPoint p = screen_point(name);
    char line[64];
    std::snprintf(line, sizeof line, "tap %g %g\n", p.x, p.y);
    return line;
}

std::string built_assets() {
    return RINJAPEL_ASSETS_DIR;
}

// The extension picks the encoding, and anything but .ogg or .flac becomes 16-bit WAV. The tone is
// a 440 Hz sine, the same in both channels, with level as its peak amplitude. Half a second at a
// rate of 48000 makes 24000 frames, so 48000 interleaved floats.
void write_tone(const fs::path& file, double seconds, int rate, double level) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    std::string ext = file.extension().string();
    info.format = ext == ".ogg"    ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                  : ext == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                   : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_count_t frames = sf_count_t(std::llround(seconds * rate));
    std::vector<float> buf(size_t(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i) {
        float v = float(level * std::sin(2 * M_PI * 440.0 * double(i) / rate));
        buf[size_t(i) * 2] = buf[size_t(i) * 2 + 1] = v;
    }
    sf_writef_float(f, buf.data(), frames);
    sf_close(f);
}

FixtureAssets::FixtureAssets() {
    std::random_device rd;
    dir_ = (fs::temp_directory_path() / ("rinjapel-assets-" + std::to_string(rd()))).string();
    fs::create_directories(fs::path(dir_) / "songs");
    fs::path built = built_assets();
    // These folders are linked whole, while songs is a real folder with a link per file, so one
    // song can be replaced without touching the built assets.
    for (const char* sub : {"art", "fonts", "icon"})
        if (fs::exists(built / sub))
            fs::create_directory_symlink(built / sub, fs::path(dir_) / sub);
    for (const auto& entry : fs::directory_iterator(built / "songs"))
        fs::create_symlink(entry.path(), fs::path(dir_) / "songs" / entry.path().filename());
}

FixtureAssets::~FixtureAssets() {
    std::error_code ec;
    // Links are removed, not followed, so the built assets survive.
    fs::remove_all(dir_, ec);
}

void FixtureAssets::set_song_length(int n, double seconds) {
    fs::path f = fs::path(dir_) / "songs" / ("sound_" + std::to_string(n) + ".ogg");
    // The link must go first: writing through it would overwrite the built song. With seconds at
    // zero or below, the song simply stays missing.
    fs::remove(f);
    if (seconds > 0) {
        // The catalogue names .ogg files; libsndfile reads a file by its contents.
        fs::path wav = fs::path(dir_) / "songs" / ("fixture_" + std::to_string(n) + ".wav");
        write_tone(wav, seconds);
        fs::rename(wav, f);
    }
}

void FixtureAssets::set_song_bytes(int n, const std::string& bytes) {
    fs::path f = fs::path(dir_) / "songs" / ("sound_" + std::to_string(n) + ".ogg");
    fs::remove(f);
    std::ofstream(f, std::ios::binary) << bytes;
}

// The path of a file of the folder, made safe to replace: a linked folder
// becomes a folder of links, and the file's own link goes.
fs::path FixtureAssets::own_copy_path(const std::string& relative) {
    fs::path f = fs::path(dir_) / relative;
    fs::path folder = f.parent_path();
    if (fs::is_symlink(folder)) {
        // The target has to be read while the link still exists.
        fs::path target = fs::read_symlink(folder);
        fs::remove(folder);
        fs::create_directory(folder);
        for (const auto& entry : fs::directory_iterator(target))
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    fs::remove(f);
    return f;
}

void FixtureAssets::set_file_bytes(const std::string& relative, const std::string& bytes) {
    std::ofstream(own_copy_path(relative), std::ios::binary) << bytes;
}

void FixtureAssets::remove_file(const std::string& relative) {
    // Making the path replaceable already deletes the file's link, so nothing more is needed.
    own_copy_path(relative);
}

AppSession::AppSession(const std::string& assets, bool with_ads, double scale) {
    plat::Options o;
    o.headless = true;
    o.assets = assets;
    o.scale = scale;
    session_ = std::make_unique<plat::HeadlessSession>(
        o, rinjapel::make_app(with_ads, [this](rinjapel::AppState& app) { app_ = &app; }),
        plat::desktop_headless_backend());
}

void AppSession::run(const std::string& script) {
    std::string error;
    auto commands = plat::parse_script(script, error);
    ASSERT_TRUE(commands.has_value()) << error;
    // Reached only if the whole script parsed; otherwise the assertion returns with no command
    // run.
    session_->run(*commands);
}

json AppSession::dump() const {
    return json::parse(session_->dump_json());
}

double AppSession::last_frame_peak() const {
    const float* a = session_->last_audio();
    double peak = 0;
    for (int i = 0; i < plat::Host::kSamplesPerFrame * 2; ++i)
        peak = std::max(peak, double(std::fabs(a[i])));
    return peak;
}

std::vector<json> elements_of(const json& dump, const std::string& kind) {
    std::vector<json> out;
    for (const json& e : dump["elements"])
        if (e["kind"] == kind) out.push_back(e);
    return out;
}

std::vector<std::string> kinds(const json& dump) {
    std::vector<std::string> out;
    for (const json& e : dump["elements"]) out.push_back(e["kind"]);
    return out;
}

bool has_element(const json& dump, const std::string& kind, double x, double y) {
    for (const json& e : elements_of(dump, kind))
        if (e["x"] == x && e["y"] == y) return true;
    return false;
}

}  // namespace harness
