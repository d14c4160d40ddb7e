#include "platform/sdl/desktop.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/log.h"
#include "platform/sdl/sdl_offscreen.h"
#include "platform/sndfile/sndfile_decoder.h"
#include "platform/sndfile/wav_writer.h"

namespace plat {

// build/assets beside the program, or share/rinjapel of its install prefix.
std::string find_assets_dir() {
    namespace fs = std::filesystem;
    std::string base;
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    for (fs::path candidate :
         {fs::path(base) / "assets", fs::path(base) / ".." / "share" / "rinjapel"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return (fs::path(base) / "assets").string();
}

// libsndfile's decoder, the SDL surface and libsndfile's WAV writer
HeadlessBackend desktop_headless_backend() {
    HeadlessBackend b;
    b.decoder = make_sndfile_decoder;
    b.offscreen = make_sdl_offscreen;
    b.recorder = [](const std::string& path, std::string& why) -> std::unique_ptr<Recorder> {
        auto wav = std::make_unique<WavWriter>(path);
        if (!wav->ok()) {
            why = wav->why();
            return nullptr;
        }
        return wav;
    };
    return b;
}

int run_main(int argc, char** argv, const App& app) {
    // Blocks of a megabyte and more (pictures: a page at 1620 x 2160 is 14
    // MB) are mapped on their own and given back whole when freed. In the
    // heap a freed picture stays resident, and the next ones go beside it.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    Options options;
    options.started = double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    std::string error;
    if (!parse_options(argc, argv, options, error)) {
        if (!error.empty()) log_line(LogCategory::App, error);
        std::fputs(usage_text(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    // A headless run with no --script reads one piped in; at a terminal it
    // says what to give rather than run nothing.
    if (options.headless && options.script.empty()) {
        if (isatty(STDIN_FILENO)) {
            std::fputs("rinjapel: --headless runs a script: give --script FILE, or pipe one in\n",
                       stderr);
            return 2;
        }
        options.script = "-";
    }
    if (options.assets.empty()) options.assets = find_assets_dir();
    if (!check_assets_dir(options.assets, app.asset_folders)) return 2;
    if (!options.sdk_given) options.sdk_auto = !options.headless;
    if (!options.headless && options.store.empty()) options.store = desktop_store_path(app.title);
    if (!options.headless) return run_window(options, app);
    int status = run_headless(options, app, desktop_headless_backend());
    if (TTF_WasInit()) TTF_Quit();
    return status;
}

}  // namespace plat
