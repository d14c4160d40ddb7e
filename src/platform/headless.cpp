#include "platform/headless.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace plat {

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
    ScreenshotFrames shown;
    for (const Command& c : script) shown.note(c);
    int status = 0;
    for (const Command& c : script)
        if (!step(c, shown.drawn(c.line), status)) break;
    return status;
}

int HeadlessSession::run(ScriptReader& script) {
    int status = 0;
    Command c;
    while (script.next(c))
        if (!step(c, script.screenshots().drawn(c.line), status)) break;
    return status;
}

// Runs one command, drawing its last frame if asked; false when the run
// stops there (quit, the app ended, or a screenshot not written: status 1).
bool HeadlessSession::step(const Command& c, bool draw, int& status) {
    if (rt_->ended()) return false;
    switch (c.op) {
        case Command::Op::Frames:
            for (long long f = 0; f < c.count && !rt_->ended(); ++f)
                frame(draw && f + 1 == c.count);
            break;
        case Command::Op::Down:
        case Command::Op::Tap:
            input_.pointer_x = c.x;
            input_.pointer_y = c.y;
            input_.went_down = !sdk_.take_press(c.x, c.y);
            if (c.op == Command::Op::Tap) {
                frame(false);
                input_.went_up = true;
                if (!rt_->ended()) frame(draw);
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
                             printable(c.text, kWholePath).c_str());
                status = 1;
                return false;
            }
            break;
        case Command::Op::Quit:
            return false;
    }
    return !rt_->ended();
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
    JsonWriter j;
    j.begin_object();
    rt_->dump_fields(j);
    j.key("links");
    j.begin_array();
    for (const std::string& u : links_.urls) j.value(std::string_view(u));
    j.end_array();
    j.key("shares");
    j.begin_array();
    for (const std::string& t : shares_.texts) j.value(std::string_view(t));
    j.end_array();
    j.key("sdk");
    j.begin_array();
    for (const SdkCall& call : sdk_.calls()) {
        j.begin_object();
        j.key("api");
        j.value(std::string_view(call.api));
        j.key("call");
        j.value(std::string_view(call.call));
        j.key("args");
        j.begin_array();
        for (const std::string& a : call.args) j.value(std::string_view(a));
        j.end_array();
        j.end_object();
    }
    j.end_array();
    j.end_object();
    return j.str();
}

bool HeadlessSession::screenshot(const std::string& path) {
    if (!surface_ || !renderer_) return false;
    if (!drawn_) canvas_->clear(kBlack);
    SDL_RenderPresent(renderer_);
    return IMG_SavePNG(surface_, path.c_str()) == 0;
}

int run_headless(const Options& options, const App& app) {
    ScriptReader script;
    std::string error;
    if (!options.script.empty() && !script.open(options.script, error)) {
        std::fprintf(stderr, "rinjapel: %s\n", error.c_str());
        return 2;
    }
    int status = 0;
    {
        HeadlessSession h(options, app);
        if (!h.open_record(options.record)) {
            std::fprintf(stderr, "rinjapel: cannot write %s\n",
                         printable(options.record, kWholePath).c_str());
            return 1;
        }
        status = h.run(script);
    }
    TTF_Quit();
    return status;
}

}  // namespace plat
