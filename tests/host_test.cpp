// The host, stepped one frame at a time as every driver steps it, on a small
// app of its own: the frame's audio on the virtual clock or through an
// output, presses the SDK's overlay takes, notifications and the share toast.
// It needs no SDL and no libsndfile: sounds decode through stb_vorbis.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/stb_vorbis_decoder.h"
#include "recording_canvas.h"

namespace {

using plat::Host;
using plat::StepInput;

// What the test app's one element saw.
struct Seen {
    int presses = 0;
    std::vector<std::string> notes;  // notification types, with the frame they came in
};

// Plays the tone, looping, from its creation; counts presses; notes notifications.
class Listener : public plat::Element {
public:
    explicit Listener(Seen& seen) : seen_(seen) {}
    void on_create() override { rt().audio().start(rt().audio().find_sound("tone"), 0, true); }
    void on_press() override { ++seen_.presses; }
    void on_sdk(const plat::Notification& n) override {
        const std::string* type = n.find("type");
        seen_.notes.push_back((type ? *type : "") + "@" + std::to_string(rt().frames_run()));
    }

private:
    Seen& seen_;
};

// An app of one full-screen element on one screen.
plat::App listener_app(Seen& seen) {
    plat::App app;
    app.first_screen = "only";
    app.build = [&seen](plat::Runtime& rt, const std::string&) {
        rt.load_sound("tone", RINJAPEL_TONE_OGG);
        plat::Kind k;
        k.name = "listener";
        k.art.w = plat::kScreenWidth;
        k.art.h = plat::kScreenHeight;
        k.handlers = plat::kOnCreate | plat::kOnPress | plat::kOnSdk;
        k.make = [&seen] { return std::make_unique<Listener>(seen); };
        const plat::Kind& listener = rt.add_kind(std::move(k));
        rt.add_screen(plat::Screen{"only", {{&listener, 0, 0}}, {}});
    };
    return app;
}

// Keeps what the host asks of an output.
class FakeOutput : public plat::AudioOutput {
public:
    void tick(double now) override { ticks.push_back(now); }
    void set_paused(bool p) override { paused = p; }
    bool has_device() const override { return true; }
    std::vector<double> ticks;
    bool paused = false;
};

// A share facility that shows a toast while told to.
class ToastShare : public plat::ShareFacility {
public:
    void share_text(const std::string&) override {}
    std::string toast() const override { return showing ? "shared" : ""; }
    void tick() override { ++ticks; }
    bool showing = true;
    int ticks = 0;
};

plat::HostSetup setup() {
    plat::HostSetup s;
    s.decoder = plat::make_stb_vorbis_decoder;
    return s;
}

double peak(const float* samples) {
    double p = 0;
    for (int i = 0; i < Host::kSamplesPerFrame * plat::Mixer::kChannels; ++i)
        p = std::max(p, double(std::fabs(samples[i])));
    return p;
}

TEST(Host, WithoutAnOutputEachStepMixesOneFrameOfSamples) {
    Seen seen;
    Host host(listener_app(seen), "", setup());
    host.start();
    StepInput in;
    for (int i = 0; i < 33; ++i) host.step(in, nullptr);
    std::vector<plat::VoiceInfo> voices = host.mixer().voices();
    ASSERT_EQ(voices.size(), 1u);
    // 33 frames of 800 samples at 48 kHz, wrapped by the loop of 4800 samples.
    ASSERT_NEAR(voices[0].length, 0.1, 1e-9);
    EXPECT_NEAR(voices[0].position * plat::Mixer::kOutputRate, (33 * 800) % 4800, 1e-6);
    EXPECT_GT(peak(host.frame_audio()), 0.01);
}

TEST(Host, WithAnOutputTheOutputPlaysOnTheStepsClock) {
    Seen seen;
    Host host(listener_app(seen), "", setup());
    FakeOutput output;
    host.set_audio_output(&output);
    host.start();
    StepInput in;
    for (double t : {10.0, 10.25, 10.5}) {
        in.now_seconds = t;
        host.step(in, nullptr);
    }
    EXPECT_EQ(output.ticks, (std::vector<double>{10.0, 10.25, 10.5}));
    ASSERT_EQ(host.mixer().voices().size(), 1u);
    EXPECT_EQ(host.mixer().voices()[0].position, 0);  // no device pulled, the host mixed nothing
    EXPECT_EQ(peak(host.frame_audio()), 0);
    host.set_background(true);
    EXPECT_TRUE(output.paused);
}

TEST(Host, APressOnWhatTheSdkShowsNeverReachesTheApp) {
    Seen seen;
    Host host(listener_app(seen), "", setup());
    host.start();
    StepInput in;
    host.step(in, nullptr);
    in.frame.went_down = true;
    in.frame.pointer_x = 240;
    in.frame.pointer_y = 320;
    host.step(in, nullptr);
    EXPECT_EQ(seen.presses, 1);
    // An interstitial over the app takes the next press.
    host.sdk().set_loaded(true);
    host.sdk().new_api().show_interstitial();
    ASSERT_TRUE(host.sdk().interstitial_shown());
    host.step(in, nullptr);
    EXPECT_EQ(seen.presses, 1);
    // Its close button closes it; once the guard after it has passed,
    // presses reach the app again.
    const plat::Rect close = plat::SimSdk::kCloseButton;
    in.frame.pointer_x = (close.left + close.right) / 2;
    in.frame.pointer_y = (close.top + close.bottom) / 2;
    host.step(in, nullptr);
    EXPECT_FALSE(host.sdk().interstitial_shown());
    EXPECT_EQ(seen.presses, 1);
    StepInput idle;
    for (int i = 0; i < plat::SimSdk::kPressGuardFrames; ++i) host.step(idle, nullptr);
    in.frame.pointer_x = 240;
    in.frame.pointer_y = 320;
    host.step(in, nullptr);
    EXPECT_EQ(seen.presses, 2);
    // The back key closes a shown interstitial and does not reach the app.
    host.sdk().set_loaded(true);
    host.sdk().new_api().show_interstitial();
    StepInput back;
    back.frame.back = true;
    host.step(back, nullptr);
    EXPECT_FALSE(host.sdk().interstitial_shown());
    EXPECT_FALSE(host.runtime().back_key_went_down());
}

TEST(Host, TheInputsNotificationsArriveInThatFrame) {
    Seen seen;
    Host host(listener_app(seen), "", setup());
    host.start();
    StepInput in;
    host.step(in, nullptr);
    in.notifications = {plat::Notification{{{"type", "first"}}},
                        plat::Notification{{{"type", "second"}}}};
    host.step(in, nullptr);
    EXPECT_EQ(seen.notes, (std::vector<std::string>{"first@2", "second@2"}));
}

TEST(Host, TheShareToastIsDrawnOverEveryDrawnFrameWhileShown) {
    Seen seen;
    ToastShare share;
    plat::HostSetup s = setup();
    s.share = &share;
    Host host(listener_app(seen), "", s);
    host.start();
    StepInput in;
    testcanvas::RecordingCanvas canvas;
    host.step(in, &canvas);
    host.step(in, nullptr);  // not drawn, still ticked
    share.showing = false;
    host.step(in, &canvas);
    EXPECT_EQ(canvas.texts(), std::vector<std::string>{"shared"});
    EXPECT_EQ(share.ticks, 3);
}

// The letterbox continues the frame's backdrop (the listener's art covers
// the whole screen): once it is drawn, again only after the letterbox was
// cleared; a frame with no backdrop asks for the plain letterbox.
TEST(Host, TheLetterboxContinuesTheBackdropOnlyWhenClearedOrChanged) {
    Seen seen;
    Host host(listener_app(seen), "", setup());
    host.start();
    StepInput in;
    testcanvas::RecordingCanvas canvas(testcanvas::RecordingCanvas::Keep::Drawing);
    auto edges = [&](bool cleared) {
        canvas.calls.clear();
        host.step(in, &canvas);
        const bool plain_again = !host.continue_backdrop(canvas, cleared);
        return std::count(canvas.calls.begin(), canvas.calls.end(), "edges ") +
               (plain_again ? 100 : 0);
    };
    EXPECT_EQ(edges(false), 1) << "the first frame's backdrop";
    EXPECT_EQ(edges(false), 0) << "the same backdrop, the letterbox kept";
    EXPECT_EQ(edges(true), 1) << "the letterbox cleared";
    host.runtime().destroy_kind(*host.runtime().find_kind("listener"));
    EXPECT_EQ(edges(false), 100) << "no backdrop: the plain letterbox again";
    EXPECT_EQ(edges(false), 0);
}

}  // namespace
