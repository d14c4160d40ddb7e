/*
 * Plays a script against an app with no window, one command at a time. Pointer, back and
 * notification commands only fill the pending input, which the next frame consumes, so they have
 * no effect until a command that runs frames follows. Other commands act on the host at once, and
 * a dump or a screenshot shows the state the last frame left. A frame is drawn only when a later
 * screenshot needs it, which has to be known before that frame runs. A run stops at quit, when the
 * app ends, or when a picture or the audio cannot be written.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dump.h"
#include "platform/files.h"
#include "platform/log.h"

namespace plat {

HeadlessSession::HeadlessSession(const Options& options, const App& app,
                                 const HeadlessBackend& backend)
    : backend_(backend) {
    HostSetup setup;
    setup.decoder = backend.decoder;
    setup.sdk_auto = options.sdk_auto;
    setup.reduced_motion = options.reduced_motion;
    setup.share = &shares_;
    setup.links = &links_;
    setup.grown_up_check = options.grown_up_check;
    setup.check_seed = 1;  // the same numbers every run
    // With no store named, setup.store stays null and the host keeps its values in its own memory
    // store.
    if (!options.store.empty()) {
        store_ = std::make_unique<DeviceStore>(file_medium(options.store));
        setup.store = store_.get();
    }
    // The setup carries plain pointers to the store, shares and links, so these must exist before
    // the host and outlive it. The picture needs the host's runtime, so it comes after.
    host_ = std::make_unique<Host>(app, options.assets, setup);
    if (backend_.offscreen)
        offscreen_ = backend_.offscreen(host_->runtime(), options.assets, options.scale);
    input_.frame.display_height = kScreenHeight;
    input_.frame.display_width = kScreenWidth;
    host_->start();
}

HeadlessSession::~HeadlessSession() {
    // The picture was made from the host's runtime, so it goes before the host does.
    offscreen_.reset();
    host_.reset();
}

bool HeadlessSession::open_record(const std::string& path, std::string& why) {
    if (path.empty()) return true;
    if (backend_.recorder) wav_ = backend_.recorder(path, why);
    return wav_ != nullptr;
}

bool HeadlessSession::finish_record(std::string& why) {
    if (!wav_) return true;
    bool ok = wav_->finish(why);
    wav_.reset();
    return ok;
}

// Runs one frame and records its 1/60 s of audio.
void HeadlessSession::frame(bool draw) {
    Canvas* c = draw && offscreen_ ? &offscreen_->canvas() : nullptr;
    host_->step(input_, c);
    if (c) drawn_ = true;
    // Presses, releases and back last one frame; the pointer's position and the display's size
    // carry over to the next.
    input_.frame.went_down = input_.frame.went_up = input_.frame.back = false;
    input_.notifications.clear();
    // Audio is written for undrawn frames too, so the recording keeps the script's full time.
    if (wav_ && !wav_->write(host_->frame_audio(), Host::kSamplesPerFrame)) record_failed_ = true;
}

int HeadlessSession::run(const std::vector<Command>& script) {
    // A first pass over the whole script finds which commands a later screenshot shows; the answer
    // is looked up by line.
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
    if (host_->runtime().ended()) return false;
    switch (c.op) {
        case Command::Op::Frames:
            // Only the last frame can be drawn: with a count of 3, f = 2 is the one where f + 1 ==
            // 3.
            for (long long f = 0; f < c.count && !host_->runtime().ended() && !record_failed_; ++f)
                frame(draw && f + 1 == c.count);
            break;
        case Command::Op::Down:
        case Command::Op::Tap:
            input_.frame.pointer_x = c.x;
            input_.frame.pointer_y = c.y;
            input_.frame.went_down = true;
            if (c.op == Command::Op::Tap) {
                // The press and the release need a frame each; frame() clears went_down before
                // went_up is set. Only the release's frame can be drawn.
                frame(false);
                input_.frame.went_up = true;
                if (!host_->runtime().ended()) frame(draw);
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
        case Command::Op::Key:
            host_->key(Key(c.a));
            break;
        case Command::Op::DisplayHeight:
            input_.frame.display_height = c.a;
            break;
        case Command::Op::SdkNew:
        case Command::Op::SdkOld: {
            Notification n = c.op == Command::Op::SdkNew ? SimSdk::new_notification(c.text)
                                                         : sdk().old_notification(c.text);
            // The script's entries go after those the SDK put in.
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
        case Command::Op::Check:
            // The answer presses the check's keys directly, so the guarded action runs here,
            // before any frame. For 0.4 s of frames afterwards the check still takes every press,
            // so a tap sent too soon does not reach the app.
            if (c.text == "answer") host_->check().answer();
            if (c.text == "wrong") host_->check().answer_wrong();
            if (c.text == "on" || c.text == "off") host_->check().set_enabled(c.text == "on");
            break;
        case Command::Op::Media: {
            // Any other word means a seek, with c.x as its seconds. The host turns the action into
            // a press that takes the next two frames.
            const MediaAction a = c.text == "play"       ? MediaAction::PlayPause
                                  : c.text == "previous" ? MediaAction::Previous
                                  : c.text == "next"     ? MediaAction::Next
                                                         : MediaAction::Seek;
            host_->media_action(a, c.x);
            break;
        }
        case Command::Op::SdkCap:
            sdk().set_ad_cap(SimSdk::AdCap{c.flag, c.a, c.b});
            break;
        case Command::Op::Dump: {
            std::string d = dump_json();
            std::fwrite(d.data(), 1, d.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            break;
        }
        case Command::Op::Screenshot: {
            std::string why;
            if (!screenshot(c.text, why)) {
                log_format(LogCategory::App, "line %d: cannot write %s: %s", c.line,
                           printable(c.text, kWholePath).c_str(), why.c_str());
                status = 1;
                return false;
            }
            break;
        }
        case Command::Op::Quit:
            return false;
    }
    // An ended app or a failed audio write stops the run but leaves the status as it was.
    return !host_->runtime().ended() && !record_failed_;
}

int HeadlessSession::run_text(const std::string& text) {
    std::string error;
    std::optional<std::vector<Command>> script = parse_script(text, error);
    if (!script) {
        log_line(LogCategory::App, error);
        std::abort();
    }
    return run(*script);
}

std::string HeadlessSession::dump_json() const {
    // The records hold only pointers, so this list must live until the dump is made.
    const std::vector<Target> shown = host_->targets();
    return plat::dump_json(
        host_->runtime(),
        DumpRecords{&links_.urls, &shares_.texts, &host_->sdk().calls(), &host_->sdk(),
                    host_->focus(), &host_->check(), &host_->corner(), &shown});
}

bool HeadlessSession::screenshot(const std::string& path, std::string& why) {
    if (!offscreen_) {
        why = "no picture to draw on";
        return false;
    }
    // If no frame was drawn yet, the picture is made plain black before it is saved.
    if (!drawn_) offscreen_->canvas().clear(kBlack);
    return offscreen_->save_png(path, why);
}

int run_headless(const Options& options, const App& app, const HeadlessBackend& backend) {
    ScriptReader script;
    std::string error;
    if (!options.script.empty() && !script.open(options.script, error)) {
        log_line(LogCategory::App, error);
        return 2;
    }
    HeadlessSession h(options, app, backend);
    const std::string record = printable(options.record, kWholePath);
    std::string why;
    if (!h.open_record(options.record, why)) {
        log_format(LogCategory::App, "cannot write %s: %s", record.c_str(), why.c_str());
        return 1;
    }
    int status = h.run(script);
    // The recording is completed even when the run stopped early, and a failure here replaces the
    // run's own status.
    if (!h.finish_record(why)) {
        log_format(LogCategory::App, "cannot write %s: %s", record.c_str(), why.c_str());
        return 1;
    }
    return status;
}

}  // namespace plat
