#include "platform/headless.h"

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

HeadlessSession::HeadlessSession(const Options& options, const App& app,
                                 const HeadlessBackend& backend)
    : backend_(backend) {
    HostSetup setup;
    setup.decoder = backend.decoder;
    setup.sdk_auto = options.sdk_auto;
    setup.share = &shares_;
    setup.links = &links_;
    host_ = std::make_unique<Host>(app, options.assets, setup);
    if (backend_.offscreen)
        offscreen_ = backend_.offscreen(host_->runtime(), options.assets, options.scale);
    input_.frame.display_height = kScreenHeight;
    input_.frame.display_width = kScreenWidth;
    host_->start();
}

HeadlessSession::~HeadlessSession() {
    offscreen_.reset();
    host_.reset();
}

bool HeadlessSession::open_record(const std::string& path) {
    if (path.empty()) return true;
    if (backend_.recorder) wav_ = backend_.recorder(path);
    return wav_ != nullptr;
}

// Runs one frame and records its 1/60 s of audio.
void HeadlessSession::frame(bool draw) {
    Canvas* c = draw && offscreen_ ? &offscreen_->canvas() : nullptr;
    host_->step(input_, c);
    if (c) drawn_ = true;
    input_.frame.went_down = input_.frame.went_up = input_.frame.back = false;
    input_.notifications.clear();
    if (wav_) wav_->write(host_->frame_audio(), Host::kSamplesPerFrame);
}

int HeadlessSession::run(const std::vector<Command>& script) {
    std::vector<bool> draw = frames_to_draw(script);
    for (size_t i = 0; i < script.size() && !host_->runtime().ended(); ++i) {
        const Command& c = script[i];
        switch (c.op) {
            case Command::Op::Frames:
                for (long long f = 0; f < c.count && !host_->runtime().ended(); ++f)
                    frame(draw[i] && f + 1 == c.count);
                break;
            case Command::Op::Down:
            case Command::Op::Tap:
                input_.frame.pointer_x = c.x;
                input_.frame.pointer_y = c.y;
                input_.frame.went_down = true;
                if (c.op == Command::Op::Tap) {
                    frame(false);
                    input_.frame.went_up = true;
                    if (!host_->runtime().ended()) frame(draw[i]);
                }
                break;
            case Command::Op::Move:
                input_.frame.pointer_x = c.x;
                input_.frame.pointer_y = c.y;
                break;
            case Command::Op::Up:
                input_.frame.went_up = true;
                break;
            case Command::Op::Back:
                input_.frame.back = true;
                break;
            case Command::Op::DisplayHeight:
                input_.frame.display_height = c.a;
                break;
            case Command::Op::SdkNew:
            case Command::Op::SdkOld: {
                Notification n = c.op == Command::Op::SdkNew ? SimSdk::new_notification(c.text)
                                                             : sdk().old_notification(c.text);
                n.entries.insert(n.entries.end(), c.entries.begin(), c.entries.end());
                input_.notifications.push_back(std::move(n));
                break;
            }
            case Command::Op::SdkOldStatus:
                sdk().set_old_status(c.text);
                break;
            case Command::Op::SdkLoaded:
                sdk().set_loaded(c.flag);
                break;
            case Command::Op::SdkConsent:
                sdk().set_consent(c.a, c.b);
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
    return plat::dump_json(host_->runtime(),
                           DumpRecords{&links_.urls, &shares_.texts, &host_->sdk().calls()});
}

bool HeadlessSession::screenshot(const std::string& path) {
    if (!offscreen_) return false;
    if (!drawn_) offscreen_->canvas().clear(kBlack);
    return offscreen_->save_png(path);
}

int run_headless(const Options& options, const App& app, const HeadlessBackend& backend) {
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
    HeadlessSession h(options, app, backend);
    if (!h.open_record(options.record)) {
        std::fprintf(stderr, "rinjapel: cannot write %s\n", options.record.c_str());
        return 1;
    }
    return h.run(*script);
}

}  // namespace plat
