#include "platform/headless.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/dump.h"

namespace plat {

namespace {

bool read_script(const std::string& path, std::string& text) {
    if (path.empty()) return true;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// For each command, whether the last frame it runs must be drawn: only the
// frames that a later screenshot shows before any other frame runs.
std::vector<bool> frames_to_draw(const std::vector<Command>& script) {
    std::vector<bool> draw(script.size(), false);
    bool wanted = false;
    for (size_t i = script.size(); i-- > 0;) {
        const Command& c = script[i];
        if (c.op == Command::Op::Screenshot) wanted = true;
        bool runs = (c.op == Command::Op::Frames && c.count > 0) || c.op == Command::Op::Tap;
        if (runs) {
            draw[i] = wanted;
            wanted = false;
        }
    }
    return draw;
}

}  // namespace

HeadlessSession::HeadlessSession(const Options& options, const App& app)
    : mixer_(false),
      sdk_(options.sdk_auto ? SimSdk::Mode::Auto : SimSdk::Mode::Manual,
           [this](Notification n) { rt_->post_notification(std::move(n)); }),
      scale_(options.scale) {
    if (!TTF_WasInit()) TTF_Init();
    rt_ = std::make_unique<Runtime>(driver_services(mixer_, sdk_, shares_, links_));
    app.build(*rt_, options.assets);
    int w = int(kScreenWidth * scale_), h = int(kScreenHeight * scale_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (renderer_) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_, options.assets, rt_->fonts());
        canvas_->set_view(scale_, 0, 0);
    }
    input_.display_height = kScreenHeight;
    input_.display_width = kScreenWidth;
    rt_->start(app.first_screen);
}

HeadlessSession::~HeadlessSession() {
    canvas_.reset();
    rt_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessSession::open_record(const std::string& path) {
    if (path.empty()) return true;
    wav_ = std::make_unique<WavWriter>(path);
    return wav_->ok();
}

// Runs one frame: the runtime, the SDK's delays, then 1/60 s of audio.
void HeadlessSession::frame(bool draw) {
    Canvas* c = nullptr;
    if (draw && canvas_) {
        canvas_->clear(kBlack);
        c = canvas_.get();
    }
    rt_->frame(input_, c);
    if (c) {
        sdk_.draw_overlay(*c);
        drawn_ = true;
    }
    input_.went_down = input_.went_up = input_.back = false;
    sdk_.tick();
    mixer_.pump();
    mixer_.mix(audio_, kFramesPerTick);
    if (wav_) wav_->write(audio_, kFramesPerTick);
}

int HeadlessSession::run(const std::vector<Command>& script) {
    std::vector<bool> draw = frames_to_draw(script);
    for (size_t i = 0; i < script.size() && !rt_->ended(); ++i) {
        const Command& c = script[i];
        switch (c.op) {
            case Command::Op::Frames:
                for (long long f = 0; f < c.count && !rt_->ended(); ++f)
                    frame(draw[i] && f + 1 == c.count);
                break;
            case Command::Op::Down:
            case Command::Op::Tap:
                input_.pointer_x = c.x;
                input_.pointer_y = c.y;
                input_.went_down = !sdk_.take_press(c.x, c.y);
                if (c.op == Command::Op::Tap) {
                    frame(false);
                    input_.went_up = true;
                    if (!rt_->ended()) frame(draw[i]);
                }
                break;
            case Command::Op::Move:
                input_.pointer_x = c.x;
                input_.pointer_y = c.y;
                break;
            case Command::Op::Up:
                input_.went_up = true;
                break;
            case Command::Op::Back:
                input_.back = true;
                break;
            case Command::Op::DisplayHeight:
                input_.display_height = c.a;
                break;
            case Command::Op::SdkNew:
            case Command::Op::SdkOld: {
                Notification n = c.op == Command::Op::SdkNew ? SimSdk::new_notification(c.text)
                                                             : sdk_.old_notification(c.text);
                n.entries.insert(n.entries.end(), c.entries.begin(), c.entries.end());
                rt_->post_notification(std::move(n));
                break;
            }
            case Command::Op::SdkOldStatus:
                sdk_.set_old_status(c.text);
                break;
            case Command::Op::SdkLoaded:
                sdk_.set_loaded(c.flag);
                break;
            case Command::Op::SdkConsent:
                sdk_.set_consent(c.a, c.b);
                break;
            case Command::Op::Dump: {
                std::string d = dump_json();
                std::fwrite(d.data(), 1, d.size(), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
                break;
            }
            case Command::Op::Screenshot:
                if (!screenshot(c.text)) {
                    std::fprintf(stderr, "rinjapel: line %d: cannot write %s\n", c.line,
                                 c.text.c_str());
                    return 1;
                }
                break;
            case Command::Op::Quit:
                return 0;
        }
    }
    return 0;
}

int HeadlessSession::run_text(const std::string& text) {
    std::string error;
    std::optional<std::vector<Command>> script = parse_script(text, error);
    if (!script) {
        std::fprintf(stderr, "rinjapel: %s\n", error.c_str());
        std::abort();
    }
    return run(*script);
}

std::string HeadlessSession::dump_json() const {
    return plat::dump_json(*rt_, DumpRecords{&links_.urls, &shares_.texts, &sdk_.calls()});
}

bool HeadlessSession::screenshot(const std::string& path) {
    if (!surface_ || !renderer_) return false;
    if (!drawn_) canvas_->clear(kBlack);
    SDL_RenderPresent(renderer_);
    return IMG_SavePNG(surface_, path.c_str()) == 0;
}

int run_headless(const Options& options, const App& app) {
    std::string text, error;
    if (!read_script(options.script, text)) {
        std::fprintf(stderr, "rinjapel: cannot read script %s\n", options.script.c_str());
        return 2;
    }
    std::optional<std::vector<Command>> script = parse_script(text, error);
    if (!script) {
        std::fprintf(stderr, "rinjapel: %s\n", error.c_str());
        return 2;
    }
    int status = 0;
    {
        HeadlessSession h(options, app);
        if (!h.open_record(options.record)) {
            std::fprintf(stderr, "rinjapel: cannot write %s\n", options.record.c_str());
            return 1;
        }
        status = h.run(*script);
    }
    TTF_Quit();
    return status;
}

}  // namespace plat
