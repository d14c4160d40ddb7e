// The ad elements and the simulated ad SDK, driven headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "app/app.h"
#include "harness.h"
#include "platform/sim_sdk.h"
#include "recording_canvas.h"
#include "temp_dir.h"

namespace {

using harness::AppSession;
using harness::elements_of;
using harness::json;
using plat::SimSdk;

// The expected calls below are built from the app's own unit constants, so a change of an
// identifier needs no change here. They are std::string so that a literal such as "new
// setup_banner " can be joined in front of them with +.
const std::string kBanner = rinjapel::kAdBannerUnitId;
const std::string kInterstitial = rinjapel::kAdInterstitialUnitId;
const std::string kApp = rinjapel::kAdApplicationId;

const std::string kTapStart =
    harness::tap_on("start");  // o_main: to rm_main at the end of the frame

// Script lines that press a button of the consent form and hold it for the
// second that takes it.
std::string hold_on(const plat::Rect& b) {
    // The press is aimed at the middle of the rectangle. The form takes the answer once the hold
    // is full, so the final "up" merely releases the pointer, which leaves it free for the next
    // press in the same script.
    return "down " + std::to_string((b.left + b.right) / 2) + " " +
           std::to_string((b.top + b.bottom) / 2) + "\nframes " +
           std::to_string(plat::SimSdk::kHoldFrames) + "\nup\n";
}

// The dump's SDK calls from the n-th on, each as "api call arg arg ...".
std::vector<std::string> calls_from(const json& d, size_t n = 0) {
    // A test notes the number of calls before a step and passes it as n, to see just what the step
    // added; an n at or past the end gives an empty list. A record with api "old", call
    // "move_banner" and args "0" and "590" becomes "old move_banner 0 590". The order of the calls
    // is kept, since many tests compare whole lists.
    std::vector<std::string> out;
    for (size_t i = n; i < d["sdk"].size(); ++i) {
        const json& c = d["sdk"][i];
        std::string s = std::string(c["api"]) + " " + std::string(c["call"]);
        for (const json& a : c["args"]) s += " " + std::string(a);
        out.push_back(s);
    }
    return out;
}

// Only the calls about banners.
std::vector<std::string> banner_calls(const std::vector<std::string>& calls) {
    // The match is on the text "banner" anywhere in the line, so create, remove, move and setup
    // calls are kept alike and calls about interstitials fall out. The song list's timed
    // interstitial can therefore run beside a banner test without disturbing its expected list.
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.find("banner") != std::string::npos) out.push_back(c);
    return out;
}

// Whole lines are compared, arguments included: "new create_banner 6 true" does not count "new
// create_banner 6 false". Each comparison adds 0 or 1.
int count_of(const std::vector<std::string>& calls, const std::string& call) {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

// When several elements are of the kind, the first one in the dump answers. When there is none,
// the result is a null json, so a lookup in it finds null and the test fails on the comparison
// instead of reading past an empty list.
json vars_of(const json& d, const std::string& kind) {
    std::vector<json> e = elements_of(d, kind);
    return e.empty() ? json() : e[0]["vars"];
}

// The app headless on a screen of its own, holding only the given kinds
// (the app's two screens stand beside it), or in the SDK's auto mode.
class FixtureSession {
public:
    // With an empty list of kinds the app is left as it is and starts on its own first screen,
    // which is how the auto mode tests use it. Otherwise a screen named "fixture" is added and
    // made the first one, with its elements in the order of the list. An empty store path means
    // that nothing is kept between sessions.
    explicit FixtureSession(std::vector<std::string> kinds, bool sdk_auto = false,
                            const std::string& store = "") {
        plat::App app = rinjapel::make_app(true);
        if (!kinds.empty()) {
            // The app's own build is copied out before it is replaced. A lambda that went through
            // app.build instead would be calling itself.
            auto build = app.build;
            app.build = [build, kinds](plat::Runtime& rt, const std::string& dir) {
                // The app's build runs first, because the kinds looked up below by name are the
                // ones it registers.
                build(rt, dir);
                plat::Screen s{"fixture", {}, {}};
                for (const std::string& k : kinds) s.contents.push_back({rt.find_kind(k), 0, 0});
                rt.add_screen(s);
            };
            app.first_screen = "fixture";
        }
        plat::Options o;
        o.headless = true;
        o.assets = harness::built_assets();
        o.sdk_auto = sdk_auto;
        o.store = store;
        // The session is made last, from the finished options and app; that is why it is held by
        // pointer and not constructed in the initialiser list.
        session_ =
            std::make_unique<plat::HeadlessSession>(o, app, plat::desktop_headless_backend());
    }
    // A script that does not parse fails the test with the parser's message and runs none of its
    // commands. The assertion leaves only this method, so the calling test goes on with the
    // session where it stood.
    void run(const std::string& script) {
        std::string error;
        auto commands = plat::parse_script(script, error);
        ASSERT_TRUE(commands.has_value()) << error;
        session_->run(*commands);
    }
    json dump() const { return json::parse(session_->dump_json()); }
    plat::HeadlessSession& session() { return *session_; }

private:
    std::unique_ptr<plat::HeadlessSession> session_;
};

// ------------------------------------------------------------ targeting and set-up

TEST(AdTargeting, ComesBeforeEveryOtherCallOnTheTitleScreen) {
    // The list follows the order of the elements on the title screen: the manager's calls on the
    // newer interface, then those of ads_hovren, then those of o_iklan. Comparing the whole list
    // catches a missing, extra or misplaced call. The last line puts the banner at 640 - 50 = 590,
    // the display height less the banner height.
    AppSession s;
    s.run("frames 1\n");
    EXPECT_EQ(calls_from(s.dump()), (std::vector<std::string>{
                                        "new set_max_ad_content_rating 0",
                                        "new set_child_directed true",
                                        "new set_under_age_of_consent true",
                                        "new initialise",
                                        "new setup_banner " + kBanner,
                                        "new setup_interstitial " + kInterstitial,
                                        "old request_interstitial",
                                        "old initialise " + kInterstitial + " " + kApp,
                                        "old request_interstitial",
                                        "old initialise " + kBanner,
                                        "old add_banner " + kBanner + " basic",
                                        "old move_banner 0 590",
                                    }));
}

TEST(AdTargeting, ComesFirstOnTheSongListToo) {
    AppSession s;
    s.run("frames 1\n");
    // The title screen's calls are counted first, so that the comparison below starts with the
    // song list's own.
    size_t before = s.dump()["sdk"].size();
    s.run(std::string(kTapStart) + "frames 1\n");
    json d = s.dump();
    ASSERT_EQ(d["screen"], "rm_main");
    // One frame in, neither timed kind has acted yet: the interstitial waits six frames and the
    // banner sixty. The set-up calls of the song list's manager are thus the whole list. Nothing
    // was reported ready, so leaving the title screen adds no show either.
    EXPECT_EQ(calls_from(d, before), (std::vector<std::string>{
                                         "new set_max_ad_content_rating 0",
                                         "new set_child_directed true",
                                         "new set_under_age_of_consent true",
                                         "new initialise",
                                         "new setup_banner " + kBanner,
                                         "new setup_interstitial " + kInterstitial,
                                     }));
}

TEST(AdTargeting, TheOlderBannerSitsOnTheBottomOfTheDisplayItIsCreatedOn) {
    AppSession s;
    // The height is changed before the first frame, so the banner is created on the new display:
    // 700 - 50 = 650. Moving it is the last thing the title screen's set-up does, hence the look
    // at the last call.
    s.run("display-height 700\nframes 1\n");
    std::vector<std::string> calls = calls_from(s.dump());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "old move_banner 0 650");
}

TEST(AdGlobals, AreWrittenOnTheTitleScreen) {
    AppSession s;
    s.run("frames 1\n");
    json d = s.dump();
    EXPECT_EQ(d["globals"]["BANNER_ID"], kBanner);
    // The global says that a load is under way and becomes true with the request, while
    // interstitial_loaded of ads_hovren stays false until the SDK reports the interstitial ready.
    EXPECT_EQ(d["globals"]["interLoading"], true);
    EXPECT_EQ(d["globals"]["ConsentStatus"], 0);
    EXPECT_EQ(d["globals"]["ConsentType"], 0);
    json h = vars_of(d, "ads_hovren");
    EXPECT_EQ(h["app_id"], kApp);
    EXPECT_EQ(h["interstitial_id"], kInterstitial);
    EXPECT_EQ(h["interstitial_loaded"], false);
    EXPECT_EQ(vars_of(d, "o_ad_manager")["INTERSTITIAL_ID"], kInterstitial);
}

TEST(AdGlobals, BannerIdHoldsTheBannerUnitWhicheverKindComesFirst) {
    // What each kind is expected to do with the banner unit when it stands alone. The cases join
    // the two lists in the order of creation, so they show that neither kind depends on the other
    // having run first.
    const std::vector<std::string> iklan = {"old initialise " + kBanner,
                                            "old add_banner " + kBanner + " basic"};
    const std::vector<std::string> manager = {"new setup_banner " + kBanner};
    auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        std::vector<std::string> order;
        std::vector<std::string> calls;  // those that name the banner unit
    } cases[] = {
        {{"o_iklan", "o_ad_manager"}, both(iklan, manager)},
        {{"o_ad_manager", "o_iklan"}, both(manager, iklan)},
        {{"o_iklan"}, iklan},
        {{"o_ad_manager"}, manager},
    };
    for (const auto& c : cases) {
        FixtureSession s(c.order);
        s.run("frames 1\n");
        json d = s.dump();
        EXPECT_EQ(d["globals"]["BANNER_ID"], kBanner) << c.order[0];
        // Keeping just the calls that name the unit leaves out the targeting calls, the
        // interstitial's set-up and move_banner, which carries no unit.
        std::vector<std::string> naming;
        for (const std::string& call : calls_from(d))
            if (call.find(kBanner) != std::string::npos) naming.push_back(call);
        EXPECT_EQ(naming, c.calls) << c.order[0];
    }
}

TEST(AdKinds, RunTheirInheritedBehaviourFromTheBaseKindAndHaveNoArt) {
    AppSession s;
    plat::Runtime& rt = s.runtime();
    const plat::Kind* base = rt.find_kind("o_ad_base");
    ASSERT_NE(base, nullptr);
    // A null parent marks a kind that stands on its own. The parent is compared by address, so it
    // has to be the very kind the runtime returns for "o_ad_base".
    const struct {
        const char* kind;
        const plat::Kind* parent;
    } cases[] = {
        {"ads_hovren", base},      {"o_ad_banner", base}, {"o_ad_interstitial", base},
        {"o_ad_manager", nullptr}, {"o_iklan", nullptr},
    };
    for (const auto& c : cases) {
        // The kind must exist before it is dereferenced on the next line; the assertion ends the
        // test if it does not.
        ASSERT_NE(rt.find_kind(c.kind), nullptr) << c.kind;
        const plat::Kind& k = *rt.find_kind(c.kind);
        EXPECT_EQ(k.parent, c.parent) << c.kind;
        EXPECT_TRUE(k.art.empty()) << c.kind;
        EXPECT_FALSE(k.has(plat::kOnPress) || k.has(plat::kOnDraw)) << c.kind;
    }
}

// ------------------------------------------------------------ ads_hovren

TEST(ScreenEndInterstitial, ShowsAtScreenEndOnlyWhenReportedReady) {
    // Each script runs on the title screen, and the flag it leaves in ads_hovren decides what
    // happens when the screen ends. In "ready, then not" the flag was set during the frame in
    // between and a later status does not clear it. The 1.0 row shows that the flag is not
    // compared as the text "1". The last three rows need both the older interface's identifier and
    // the exact type interstitial_load to be checked.
    const struct {
        const char* name;
        const char* script;
        bool shown;
    } cases[] = {
        {"nothing ready", "", false},
        {"status ready", "sdk old-status ready\n", true},
        {"another status", "sdk old-status loading\n", false},
        {"ready, then not", "sdk old-status ready\nframes 1\nsdk old-status not_ready\n", true},
        {"notification loaded 1", "sdk old interstitial_load loaded=1\n", true},
        {"notification loaded 1.0", "sdk old interstitial_load loaded=1.0\n", true},
        {"notification loaded 0", "sdk old interstitial_load loaded=0\n", false},
        {"notification without a flag", "sdk old interstitial_load\n", false},
        {"another old type", "sdk old interstitial_closed loaded=1\n", false},
        {"another identifier", "sdk new interstitial_load loaded=1\n", false},
        {"a newer notification", "sdk new interstitial_loaded loaded=1\n", false},
    };
    for (const auto& c : cases) {
        AppSession s;
        s.run(std::string("frames 1\n") + c.script + "frames 2\n");
        EXPECT_EQ(vars_of(s.dump(), "ads_hovren")["interstitial_loaded"], c.shown) << c.name;
        // Leaving the screen is what triggers the show. The request count stays at 2, the two from
        // the title screen's set-up: leaving requests nothing more, whether or not an interstitial
        // was shown.
        s.run(std::string(kTapStart) + "frames 30\n");
        std::vector<std::string> calls = calls_from(s.dump());
        EXPECT_EQ(count_of(calls, "old show_interstitial"), c.shown ? 1 : 0) << c.name;
        EXPECT_EQ(count_of(calls, "old request_interstitial"), 2) << c.name;
    }
}

TEST(ScreenEndInterstitial, ShowsOncePerReadyInterstitial) {
    // Back to the title screen and out again: the new ads_hovren starts unready.
    AppSession s;
    // The interstitial is reported ready by a notification and not by the older status, so the new
    // ads_hovren finds no ready status to pick up when the title screen comes back.
    s.run("frames 1\nsdk old interstitial_load loaded=1\nframes 1\n");
    s.run(kTapStart + "frames 5\n" + harness::tap_on("list_home") + "frames 5\n");
    json d = s.dump();
    ASSERT_EQ(d["screen"], "cover");
    EXPECT_EQ(vars_of(d, "ads_hovren")["interstitial_loaded"], false);
    s.run(std::string(kTapStart) + "frames 5\n");
    // Two visits to the title screen make two requests each, hence 4. The second departure shows
    // nothing, because its ads_hovren was never told that an interstitial was ready.
    std::vector<std::string> calls = calls_from(s.dump());
    EXPECT_EQ(count_of(calls, "old show_interstitial"), 1);
    EXPECT_EQ(count_of(calls, "old request_interstitial"), 4);
}

// ------------------------------------------------------------ o_ad_manager

TEST(AdManager, ActsOnEachNotificationAsItsTableSays) {
    // An empty list means that the notification causes no call at all. Of the four consent
    // statuses tried, just 2 makes the manager load the form. A "sdk consent" line sets the codes
    // the SDK will answer, and the notification after it makes the manager ask for them. Some rows
    // reuse a type the manager acts on but send it from the older interface, so its identifier has
    // to be checked along with its type.
    const struct {
        const char* script;
        std::vector<std::string> calls;
    } cases[] = {
        {"sdk new initialised\n", {"new create_banner 6 true"}},
        {"sdk consent 2 0\nsdk new consent_information_updated\n", {"new load_consent_form"}},
        {"sdk consent 0 0\nsdk new consent_information_updated\n", {}},
        {"sdk consent 1 0\nsdk new consent_information_updated\n", {}},
        {"sdk consent 3 2\nsdk new consent_information_updated\n", {}},
        {"sdk consent 2 0\nsdk new consent_information_update_failed\n", {}},
        {"sdk new consent_form_loaded\n", {"new show_consent_form"}},
        {"sdk new consent_form_load_failed\n", {}},
        {"sdk new consent_form_shown\n", {}},
        {"sdk new banner_loaded\n", {}},
        {"sdk new banner_load_failed\n", {}},
        {"sdk new interstitial_loaded\n", {"new show_interstitial"}},
        {"sdk new interstitial_load_failed\n", {}},
        {"sdk new interstitial_fully_shown\n", {}},
        {"sdk new interstitial_show_failed\n", {}},
        {"sdk new interstitial_dismissed\n", {}},
        {"sdk new something_else\n", {}},
        {"sdk old interstitial_load loaded=1\n", {}},
        // The older interface's notifications, whatever their types, are not its own.
        {"sdk old initialised\n", {}},
        {"sdk consent 2 0\nsdk old consent_information_updated\n", {}},
        {"sdk old consent_form_loaded\n", {}},
        {"sdk old interstitial_loaded\n", {}},
    };
    for (const auto& c : cases) {
        AppSession s;
        s.run("frames 1\n");
        // The title screen has no timed kinds, so what follows this count is the answer to the
        // scripted notification.
        size_t before = s.dump()["sdk"].size();
        s.run(std::string(c.script) + "frames 2\n");
        EXPECT_EQ(calls_from(s.dump(), before), c.calls) << c.script;
    }
}

TEST(AdManager, IgnoresANotificationWithoutAType) {
    AppSession s;
    s.run("frames 1\n");
    size_t before = s.dump()["sdk"].size();
    // These are posted directly, because a script's "sdk" line names a type. The first carries an
    // identifier and a flag but no type, the second is wholly empty; the elements must cope with a
    // field they look up being absent.
    s.runtime().post_notification(plat::Notification{{{"id", "new-sdk"}, {"loaded", "1"}}});
    s.runtime().post_notification(plat::Notification{});
    s.run("frames 2\n");
    EXPECT_TRUE(calls_from(s.dump(), before).empty());
}

TEST(AdManager, StoresNoConsentFromTheOlderInterface) {
    AppSession s;
    // The SDK already answers 3 and 2 here, so a zero in the global proves that the older
    // interface's notification was passed over. The same type from the newer interface then stores
    // the 3.
    s.run("frames 1\nsdk consent 3 2\nsdk old consent_form_shown\nframes 2\n");
    EXPECT_EQ(s.dump()["globals"]["ConsentStatus"], 0);
    s.run("sdk new consent_form_shown\nframes 1\n");
    EXPECT_EQ(s.dump()["globals"]["ConsentStatus"], 3);
}

TEST(AdManager, InitialisedMakesOneBottomBannerAndRequestsNoInterstitial) {
    AppSession s;
    // The 120 frames leave room for a late second banner or a delayed request to appear. The
    // manager shows interstitials that are reported loaded but does not ask for one itself.
    s.run("frames 1\nsdk new initialised\nframes 120\n");
    std::vector<std::string> calls = calls_from(s.dump());
    EXPECT_EQ(count_of(calls, "new create_banner 6 true"), 1);
    EXPECT_EQ(count_of(calls, "new request_interstitial"), 0);
    // The title screen's older banner stood in the same slot before, so "new" also shows that it
    // has been replaced. The last argument of create_banner, true, is the one that puts it at the
    // bottom.
    const SimSdk::Banner& b = s.session().sdk().banner();
    EXPECT_TRUE(b.shown && b.at_edge && b.bottom);
    EXPECT_EQ(b.api, "new");
}

TEST(ConsentChain, RunsToTheStoredCodesWhenConsentIsRequired) {
    // The user's choice on the simulated form gives the codes stored.
    const struct {
        plat::Rect button;
        int type;
    } cases[] = {{SimSdk::kConsentButton, 2}, {SimSdk::kDeclineButton, 3}};
    for (const auto& c : cases) {
        AppSession s;
        s.run("frames 1\n");
        size_t before = s.dump()["sdk"].size();
        // In manual mode the SDK does not answer by itself, so the script sends each notification
        // of the chain. The frame after each lets the manager act before the next one comes.
        s.run("sdk consent 2 0\nsdk new consent_information_updated\nframes 1\n");
        s.run("sdk new consent_form_loaded\nframes 1\n");
        json d = s.dump();
        EXPECT_EQ(calls_from(d, before),
                  (std::vector<std::string>{"new load_consent_form", "new show_consent_form"}));
        ASSERT_TRUE(s.session().sdk().consent_form_shown());
        // Showing the form stores nothing. The codes reach the globals after the user's answer,
        // when the closed form is notified, which is why one more frame is run after the hold.
        EXPECT_EQ(d["globals"]["ConsentStatus"], 0);
        s.run(hold_on(c.button) + "frames 1\n");
        d = s.dump();
        EXPECT_FALSE(s.session().sdk().consent_form_shown());
        EXPECT_EQ(d["globals"]["ConsentStatus"], 3);
        EXPECT_EQ(d["globals"]["ConsentType"], c.type);
    }
}

TEST(ConsentChain, StoresWhatTheSdkAnswersWhenTheFormIsShown) {
    AppSession s;
    // No form is up here; the notification alone makes the manager read both codes. It stores them
    // as answered, so 1 and 1 arrive unchanged.
    s.run("frames 1\nsdk consent 1 1\nsdk new consent_form_shown\nframes 1\n");
    json d = s.dump();
    EXPECT_EQ(d["globals"]["ConsentStatus"], 1);
    EXPECT_EQ(d["globals"]["ConsentType"], 1);
}

TEST(ConsentChain, AFailureEndsIt) {
    AppSession s;
    s.run("frames 1\n");
    size_t before = s.dump()["sdk"].size();
    // The 300 frames, five seconds, would reveal a retry or a form shown in spite of the failure.
    // The load call made before the failure remains the only one.
    s.run(
        "sdk consent 2 0\nsdk new consent_information_updated\nframes 1\n"
        "sdk new consent_form_load_failed\nframes 300\n");
    EXPECT_EQ(calls_from(s.dump(), before), (std::vector<std::string>{"new load_consent_form"}));
}

// ------------------------------------------------------------ o_ad_banner

// On the song list at the frame its o_ad_banner is created, with the calls
// made since (the song list's set-up excluded).
struct SongList {
    // Shared start of the tests for the timed kinds. The script given to the constructor runs on
    // the title screen, before the tap, to prepare the SDK's state; calls made there come before
    // start and are not returned by calls().
    AppSession s;
    size_t start = 0;
    explicit SongList(const std::string& before_tap = "") {
        s.run("frames 1\n" + before_tap);
        s.run(kTapStart);  // two frames; the song list starts as the second begins
        start = s.dump()["sdk"].size();
    }
    std::vector<std::string> calls() { return calls_from(s.dump(), start); }
};

TEST(TimedBanner, CreatesItsBannerAboutASecondAfterCreation) {
    SongList l;
    // The timer is one second, 60 frames at 60 frames a second. Frame 59 still shows nothing and
    // frame 60 creates the banner, so a shift of a single frame in either direction fails one of
    // the two checks.
    l.s.run("frames 59\n");  // 59 frames since the one of its creation
    EXPECT_EQ(count_of(l.calls(), "new create_banner 6 true"), 0);
    EXPECT_EQ(vars_of(l.s.dump(), "o_ad_banner")["pressed"], false);
    l.s.run("frames 1\n");
    json v = vars_of(l.s.dump(), "o_ad_banner");
    EXPECT_EQ(count_of(l.calls(), "new create_banner 6 true"), 1);
    EXPECT_EQ(v["pressed"], true);
    EXPECT_EQ(v["bottom"], true);
    EXPECT_EQ(v["banner_type"], 6);
    EXPECT_EQ(v["text"], "Banner");
    EXPECT_EQ(v["displayHeight"], 640);
}

TEST(TimedBanner, ReCreatesOnAChangeOfTheDisplayHeightOnly) {
    // The song list starts at a height of 640, and the height is compared only once the banner
    // exists. In the second case 600 and then 620 come before that, so both changes collapse into
    // a single remove and create. In the third the height is 640 again by then, so nothing is due.
    // In the last, 700 and the return to 640 each cost a remove and a create, while the repeated
    // 700 costs nothing: 1 + 2 + 2 = 5 calls.
    const struct {
        const char* name;
        const char* script;  // from the song list's start
        std::vector<std::string> banner_calls;
    } cases[] = {
        {"the same height throughout", "frames 600\n", {"new create_banner 6 true"}},
        {"a change before the first timer run, acted on with the banner",
         "display-height 600\nframes 30\n"
         "display-height 620\nframes 100\n",
         {"new create_banner 6 true", "new remove_banner", "new create_banner 6 true"}},
        {"a change there and back before the banner: nothing to do",
         "display-height 600\nframes 30\ndisplay-height 640\nframes 100\n",
         {"new create_banner 6 true"}},
        {"each change after the banner",
         "frames 80\ndisplay-height 700\nframes 5\ndisplay-height 700\nframes 5\n"
         "display-height 640\nframes 5\n",
         {"new create_banner 6 true", "new remove_banner", "new create_banner 6 true",
          "new remove_banner", "new create_banner 6 true"}},
    };
    for (const auto& c : cases) {
        SongList l;
        l.s.run(c.script);
        EXPECT_EQ(banner_calls(l.calls()), c.banner_calls) << c.name;
    }
}

TEST(TimedBanner, ItsTimerRunsOnceSinceTheBaseKindArmsNothing) {
    SongList l;
    // Twenty seconds would hold many runs of a one-second timer. A second run would show up as a
    // move_banner call, to one edge or the other, so both arguments are counted.
    l.s.run("frames 1200\n");
    std::vector<std::string> calls = l.calls();
    EXPECT_EQ(count_of(calls, "new create_banner 6 true"), 1);
    EXPECT_EQ(count_of(calls, "new move_banner 0") + count_of(calls, "new move_banner 1"), 0);
}

TEST(TimedBanner, AFurtherTimerRunMovesTheBannerToTheOtherEdge) {
    // Only a re-arming inherited behaviour would bring this; it is run by hand.
    SongList l;
    // After 70 frames the timer has run once by itself and the banner exists, so the next run is a
    // further one and moves it.
    l.s.run("frames 70\n");
    plat::Element* banner = nullptr;
    for (const plat::Element* e : l.s.runtime().elements())
        if (e->kind().name == "o_ad_banner") banner = const_cast<plat::Element*>(e);
    ASSERT_NE(banner, nullptr);
    banner->on_timer();
    EXPECT_EQ(vars_of(l.s.dump(), "o_ad_banner")["bottom"], false);
    EXPECT_FALSE(l.s.session().sdk().banner().bottom);
    l.s.run("display-height 600\nframes 1\n");  // re-created at the edge it now stands on
    banner->on_timer();
    // The first run by hand moves the banner to the top, argument 0. The change of height then
    // re-creates it with false, which shows that the edge is remembered across a re-creation, and
    // the second run takes it back to the bottom, argument 1.
    EXPECT_EQ(banner_calls(l.calls()),
              (std::vector<std::string>{"new create_banner 6 true", "new move_banner 0",
                                        "new remove_banner", "new create_banner 6 false",
                                        "new move_banner 1"}));
    EXPECT_TRUE(l.s.session().sdk().banner().bottom);
}

// ------------------------------------------------------------ o_ad_interstitial

TEST(TimedInterstitial, ShowsALoadedOneOrRequestsOneAfterATenthOfASecond) {
    // A tenth of a second is six frames. The timer's single run asks the SDK whether an
    // interstitial is loaded and either shows it or requests one, not both.
    const struct {
        bool loaded;
        std::vector<std::string> calls;
    } cases[] = {
        {false, {"new request_interstitial"}},
        {true, {"new show_interstitial"}},
    };
    for (const auto& c : cases) {
        // The loaded state is set on the title screen. It causes no show there, since the manager
        // reacts to the notification and not to the state.
        SongList l(c.loaded ? "sdk loaded true\n" : "sdk loaded false\n");
        l.s.run("frames 5\n");  // 5 frames since the one of its creation
        EXPECT_TRUE(l.calls().empty()) << c.loaded;
        l.s.run("frames 1\n");
        EXPECT_EQ(l.calls(), c.calls) << c.loaded;
        l.s.run("frames 600\n");
        // By now the timed banner has been created as well, so the calls are counted by name and
        // no longer compared as a whole. The sum of 1 says that the timer has not run again in ten
        // seconds.
        std::vector<std::string> later = l.calls();
        EXPECT_EQ(
            count_of(later, "new request_interstitial") + count_of(later, "new show_interstitial"),
            1)
            << c.loaded;
        EXPECT_EQ(vars_of(l.s.dump(), "o_ad_interstitial")["text"], "Interstitial");
    }
}

TEST(TimedInterstitial, WhatItRequestedIsShownOnLoadingByALiveManager) {
    SongList l;
    // The request goes out at the sixth frame. The state is set before the notification is sent,
    // so that the show the manager then asks for finds an interstitial to display.
    l.s.run("frames 10\nsdk loaded true\nsdk new interstitial_loaded\nframes 1\n");
    EXPECT_EQ(l.calls(),
              (std::vector<std::string>{"new request_interstitial", "new show_interstitial"}));
    EXPECT_TRUE(l.s.session().sdk().interstitial_shown());
}

TEST(TimedInterstitial, WithoutAManagerALoadedOneWaitsForTheNextTimerRun) {
    // The fixture screen holds this one kind, so the list of calls starts with its own and needs
    // no offset.
    FixtureSession s({"o_ad_interstitial"});
    s.run("frames 10\nsdk loaded true\nsdk new interstitial_loaded\nframes 10\n");
    EXPECT_EQ(calls_from(s.dump()), (std::vector<std::string>{"new request_interstitial"}));
    // Going to the same screen again creates the element anew with a fresh timer. That timer finds
    // the interstitial loaded and shows it, where the first one had to request it.
    s.session().runtime().go_to_screen("fixture");
    s.run("frames 10\n");
    EXPECT_EQ(calls_from(s.dump()),
              (std::vector<std::string>{"new request_interstitial", "new show_interstitial"}));
}

// ------------------------------------------------------------ the ads-free build

TEST(AdsFree, NoAdElementAndNoSdkCallOnEitherScreen) {
    // The second argument turns the ads off. The notifications sent below would otherwise bring a
    // banner and an interstitial, so they check that nothing is left listening for them.
    AppSession s(harness::built_assets(), false);
    s.run("frames 1\n");
    json cover = s.dump();
    s.run(std::string(kTapStart) +
          "frames 300\nsdk new initialised\nsdk new interstitial_loaded\n"
          "frames 2\n");
    json songs = s.dump();
    EXPECT_EQ(songs["screen"], "rm_main");
    // The loop goes over pointers so that the two dumps are not copied.
    for (const json* d : {&cover, &songs}) {
        for (const char* k :
             {"ads_hovren", "o_iklan", "o_ad_manager", "o_ad_banner", "o_ad_interstitial"})
            EXPECT_TRUE(elements_of(*d, k).empty()) << k;
        EXPECT_TRUE((*d)["sdk"].empty());
        EXPECT_EQ((*d)["globals"]["BANNER_ID"], "");
    }
    EXPECT_FALSE(s.session().sdk().banner().shown);
}

TEST(AdScreens, TheAdElementsStandFirstOnEachScreen) {
    AppSession s;
    s.run("frames 1\n");
    std::vector<std::string> cover = harness::kinds(s.dump());
    // At least three elements must be there before the iterators below step three forward. The
    // manager has to stay in front, because its set-up makes the targeting calls that must precede
    // the calls of the other ad elements.
    ASSERT_GE(cover.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(cover.begin(), cover.begin() + 3),
              (std::vector<std::string>{"o_ad_manager", "ads_hovren", "o_iklan"}));
    s.run(std::string(kTapStart) + "frames 1\n");
    std::vector<std::string> songs = harness::kinds(s.dump());
    ASSERT_GE(songs.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(songs.begin(), songs.begin() + 3),
              (std::vector<std::string>{"o_ad_manager", "o_ad_banner", "o_ad_interstitial"}));
}

// ------------------------------------------------------------ the simulated SDK

// A simulated SDK whose notifications are kept, with the frames run so far.
struct Sim {
    // Declared before the SDK, so that it is constructed before the callback can push into it and
    // destroyed after the SDK is gone. The callback holds the address of this Sim, which must
    // therefore not be copied or moved.
    std::vector<plat::Notification> posted;
    SimSdk sdk;
    explicit Sim(SimSdk::Mode mode)
        : sdk(mode, [this](plat::Notification n) { posted.push_back(std::move(n)); }) {}
    void ticks(int n) {
        for (int i = 0; i < n; ++i) sdk.tick();
    }
    // Each posted notification is expected to carry a type; find is dereferenced without a check.
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const plat::Notification& n : posted) out.push_back(*n.find("type"));
        return out;
    }
};

TEST(SimSdk, OneBannerSlotServesBothInterfaces) {
    Sim s(SimSdk::Mode::Manual);
    // The two interfaces place a banner differently: the older by its top left corner, the newer
    // by an edge. On the 480 by 640 display the bottom edge puts a banner of height 50 at 640 - 50
    // = 590, the same row the older call names outright.
    s.sdk.old_api().add_banner("unit", s.sdk.old_api().basic_banner_size());
    EXPECT_EQ(s.sdk.old_api().banner_height(), 50);
    s.sdk.old_api().move_banner(0, 590);
    plat::Rect r = s.sdk.banner_rect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 590);
    EXPECT_EQ(s.sdk.banner().api, "old");

    s.sdk.new_api().setup_banner("unit");
    s.sdk.new_api().create_banner(6, false);  // replaces the older one
    r = s.sdk.banner_rect();
    EXPECT_EQ(s.sdk.banner().api, "new");
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 0);
    s.sdk.new_api().move_banner(1);
    EXPECT_EQ(s.sdk.banner_rect().top, 590);
    s.sdk.new_api().remove_banner();
    EXPECT_FALSE(s.sdk.banner().shown);
    // The older interface reads its height from the same slot, so a removal through the newer one
    // brings it to 0.
    EXPECT_EQ(s.sdk.old_api().banner_height(), 0);
}

TEST(SimSdk, RecordsOnlyTheCallsThatChangeSomething) {
    Sim s(SimSdk::Mode::Manual);
    // Five queries come first, and the list of calls must still be empty after them. A move is
    // recorded even with no banner up, with its argument kept as text. The element tests rely on
    // this: a query made on each frame would otherwise flood their expected lists.
    s.sdk.old_api().interstitial_status();
    s.sdk.old_api().banner_height();
    s.sdk.new_api().is_interstitial_loaded();
    s.sdk.new_api().consent_status();
    s.sdk.new_api().consent_type();
    EXPECT_TRUE(s.sdk.calls().empty());
    s.sdk.new_api().move_banner(1);
    ASSERT_EQ(s.sdk.calls().size(), 1u);
    EXPECT_EQ(s.sdk.calls()[0].call, "move_banner");
    EXPECT_EQ(s.sdk.calls()[0].args, std::vector<std::string>{"1"});
}

TEST(SimSdk, ManualModeSendsNothingByItself) {
    Sim s(SimSdk::Mode::Manual);
    plat::AdSdkNew& n = s.sdk.new_api();
    // These calls include the ones that auto mode answers. Ten seconds later nothing has been
    // posted, and the two requests have left no interstitial loaded on either interface.
    n.initialise();
    n.setup_banner("b");
    n.setup_interstitial("i");
    n.create_banner(6, true);
    n.request_interstitial();
    n.load_consent_form();
    s.sdk.old_api().initialise({"i", "a"});
    s.sdk.old_api().request_interstitial();
    s.ticks(600);
    EXPECT_TRUE(s.posted.empty());
    EXPECT_FALSE(n.is_interstitial_loaded());
    EXPECT_EQ(s.sdk.old_api().interstitial_status(), "not_ready");
}

TEST(SimSdk, AutoModeAnswersEachCallAfterAShortDelay) {
    // Each case gives a call and the types it must bring, in order. Initialising is followed by
    // the consent update without a further call. A step taken too early is answered with a failure
    // and not with silence: a banner without its unit, a request before initialising, a show with
    // nothing loaded.
    const struct {
        const char* name;
        std::function<void(SimSdk&)> call;
        std::vector<std::string> types;
    } cases[] = {
        {"initialise",
         [](SimSdk& s) { s.new_api().initialise(); },
         {"initialised", "consent_information_updated"}},
        {"create a banner",
         [](SimSdk& s) {
             s.new_api().setup_banner("b");
             s.new_api().create_banner(6, true);
         },
         {"banner_loaded"}},
        {"create a banner without its unit",
         [](SimSdk& s) { s.new_api().create_banner(6, true); },
         {"banner_load_failed"}},
        {"request an interstitial",
         [](SimSdk& s) {
             s.new_api().initialise();
             s.new_api().setup_interstitial("i");
             s.new_api().request_interstitial();
         },
         {"initialised", "consent_information_updated", "interstitial_loaded"}},
        {"request an interstitial before initialising",
         [](SimSdk& s) { s.new_api().request_interstitial(); },
         {"interstitial_load_failed"}},
        {"load the consent form",
         [](SimSdk& s) { s.new_api().load_consent_form(); },
         {"consent_form_loaded"}},
        {"show an interstitial with none loaded",
         [](SimSdk& s) { s.new_api().show_interstitial(); },
         {"interstitial_show_failed"}},
    };
    for (const auto& c : cases) {
        Sim s(SimSdk::Mode::Auto);
        c.call(s.sdk);
        EXPECT_TRUE(s.posted.empty()) << c.name;
        // It tells how many frames the first answer waits, and none is left
        // waiting once all are delivered.
        const long ahead = s.sdk.frames_to_next_delivery();
        ASSERT_GT(ahead, 0) << c.name;
        s.ticks(int(ahead) - 1);
        EXPECT_TRUE(s.posted.empty()) << c.name;
        s.ticks(1);
        EXPECT_FALSE(s.posted.empty()) << c.name;
        s.ticks(120);
        EXPECT_EQ(s.types(), c.types) << c.name;
        EXPECT_EQ(s.sdk.frames_to_next_delivery(), -1) << c.name;
    }
}

TEST(SimSdk, AutoModeReportsItsConsentStatusOnTheFirstUpdate) {
    // The status reads 0 until the update arrives, even though the setting was made before
    // initialising. The default setting is 2, the status that makes the manager load the form.
    for (int status : {1, 2}) {
        Sim s(SimSdk::Mode::Auto);
        s.sdk.set_auto_settings(SimSdk::AutoSettings{status, true});
        s.sdk.new_api().initialise();
        EXPECT_EQ(s.sdk.new_api().consent_status(), 0);
        s.ticks(60);
        EXPECT_EQ(s.sdk.new_api().consent_status(), status);
    }
    EXPECT_EQ(SimSdk::AutoSettings{}.consent_status, 2);
}

TEST(SimSdk, AutoModeLoadsTheOlderInterstitialOnlyAfterInitialising) {
    Sim s(SimSdk::Mode::Auto);
    plat::AdSdkOld& o = s.sdk.old_api();
    // Before initialising, the older interface drops a request without posting anything, unlike
    // the newer one, which answers with a failure. After it, a load takes exactly 60 frames: not
    // ready after 59, ready after 60.
    o.request_interstitial();
    s.ticks(120);
    EXPECT_TRUE(s.posted.empty());
    o.initialise({"i", "a"});
    o.request_interstitial();
    s.ticks(59);
    EXPECT_NE(o.interstitial_status(), o.ready_status());
    s.ticks(1);
    EXPECT_EQ(o.interstitial_status(), o.ready_status());
    ASSERT_EQ(s.posted.size(), 1u);
    EXPECT_EQ(*s.posted[0].find("id"), o.notification_id());
    EXPECT_EQ(*s.posted[0].find("loaded"), "1");
    o.show_interstitial();
    EXPECT_TRUE(s.sdk.interstitial_shown());
    EXPECT_NE(o.interstitial_status(), o.ready_status());  // used up
}

TEST(SimSdk, AnEmptyAutoModeFillFailsEveryRequest) {
    Sim s(SimSdk::Mode::Auto);
    // The second setting is the fill, and false leaves the requests unanswered by an ad. The
    // interfaces report this differently: the older one sends its usual interstitial_load with
    // loaded at 0, the newer one a type of its own. The older request was made first, which puts
    // its answer at index 2, after the two from initialising.
    s.sdk.set_auto_settings(SimSdk::AutoSettings{2, false});
    s.sdk.old_api().initialise({"i", "a"});
    s.sdk.old_api().request_interstitial();
    s.sdk.new_api().initialise();
    s.sdk.new_api().setup_interstitial("i");
    s.sdk.new_api().request_interstitial();
    s.ticks(120);
    EXPECT_EQ(s.types(),
              (std::vector<std::string>{"initialised", "consent_information_updated",
                                        "interstitial_load", "interstitial_load_failed"}));
    EXPECT_EQ(*s.posted[2].find("loaded"), "0");
    EXPECT_FALSE(s.sdk.new_api().is_interstitial_loaded());
    EXPECT_EQ(s.sdk.old_api().interstitial_status(), "not_ready");
}

TEST(SimSdk, TheInterstitialTakesEveryPressAndClosesOnItsButton) {
    Sim s(SimSdk::Mode::Auto);
    // Loading is set directly, so the test needs no initialising and its list of types starts with
    // the show itself.
    s.sdk.set_loaded(true);
    s.sdk.new_api().show_interstitial();
    ASSERT_TRUE(s.sdk.interstitial_shown());
    EXPECT_FALSE(s.sdk.new_api().is_interstitial_loaded());
    s.ticks(1);
    EXPECT_EQ(s.types(), std::vector<std::string>{"interstitial_fully_shown"});
    // The middle, a lower corner and a point up near the top are all off the close button: the
    // press is taken, and the interstitial stays.
    for (auto [x, y] : {std::pair{240.0, 320.0}, {10.0, 630.0}, {400.0, 40.0}})
        EXPECT_TRUE(s.sdk.take_press(x, y)) << x << "," << y;
    EXPECT_TRUE(s.sdk.interstitial_shown());
    const plat::Rect& b = SimSdk::kCloseButton;
    EXPECT_TRUE(s.sdk.take_press((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    EXPECT_FALSE(s.sdk.interstitial_shown());
    EXPECT_EQ(s.types(),
              (std::vector<std::string>{"interstitial_fully_shown", "interstitial_dismissed"}));
    // The close itself is notified at once, without a tick. Presses go on being taken for the
    // length of the guard, so it has to run out before one can reach the app again.
    s.ticks(SimSdk::kPressGuardFrames);
    EXPECT_FALSE(s.sdk.take_press(240, 320));
}

// The network's cap: nothing in the first minute, then one full-screen ad
// every two minutes, counted from the last one shown; a show it refuses
// hears show-failed, in either mode, and its ad stays loaded.
TEST(SimSdk, TheCapSpacesFullScreenAdsAsNetworksDo) {
    const int kSecond = plat::kNominalFrameRate;
    // The cap's numbers are the seconds between two ads and the seconds before the first. With the
    // network's cap the ad at 60 puts the next at 180, so 61 and 179 are refused; the one at 180
    // puts the next at 300, so 299 is refused. The refusals in between do not push the time back.
    const struct {
        const char* name;
        SimSdk::AdCap cap;
        std::vector<int> shows_at;  // seconds since the start
        std::vector<bool> shown;
    } cases[] = {
        {"the network's cap",
         SimSdk::kNetworkCap,
         {0, 59, 60, 61, 179, 180, 299, 300},
         {false, false, true, false, false, true, false, true}},
        {"a shorter one", SimSdk::AdCap{true, 10, 0}, {0, 5, 10}, {true, false, true}},
        {"off", SimSdk::AdCap{}, {0, 1, 2}, {true, true, true}},
    };
    for (SimSdk::Mode mode : {SimSdk::Mode::Manual, SimSdk::Mode::Auto})
        for (const auto& c : cases) {
            Sim s(mode);
            s.sdk.set_ad_cap(c.cap);
            int run = 0;  // frames run
            for (size_t i = 0; i < c.shows_at.size(); ++i) {
                const int at = c.shows_at[i];
                // Runs up to the exact frame of this show. The tick after the previous show is
                // already in run: after the show at 60 s it is 3601, so the show at 61 s needs
                // 3660 - 3601 = 59 more.
                s.ticks(at * kSecond - run);
                // A show that succeeds uses up the ad, so one is loaded again for each attempt.
                // The list is cleared too, so that it holds the answer to this attempt alone.
                s.sdk.set_loaded(true);
                s.posted.clear();
                s.sdk.new_api().show_interstitial();
                s.ticks(1);
                run = at * kSecond + 1;
                EXPECT_EQ(s.sdk.interstitial_shown(), c.shown[i]) << c.name << " at " << at;
                if (!c.shown[i]) {
                    EXPECT_TRUE(s.sdk.new_api().is_interstitial_loaded()) << c.name;
                    EXPECT_EQ(s.types(), std::vector<std::string>{"interstitial_show_failed"})
                        << c.name << " at " << at;
                } else {
                    // The ad is closed before the next attempt; left open, it would make a refused
                    // show look like a successful one.
                    const plat::Rect& b = SimSdk::kCloseButton;
                    s.sdk.take_press((b.left + b.right) / 2, (b.top + b.bottom) / 2);
                }
            }
        }
}

// The older interface's show is capped alike; the ad it refused stays ready.
TEST(SimSdk, TheCapHoldsForTheOlderInterfaceToo) {
    Sim s(SimSdk::Mode::Manual);
    s.sdk.set_ad_cap(SimSdk::kNetworkCap);
    plat::AdSdkOld& o = s.sdk.old_api();
    // The first show comes at the very start, inside the first minute, and is refused. Since the
    // ad stays ready, the second show a minute later needs no new load.
    s.sdk.set_old_status(o.ready_status());
    o.show_interstitial();
    s.ticks(1);
    EXPECT_FALSE(s.sdk.interstitial_shown());
    EXPECT_EQ(o.interstitial_status(), o.ready_status());
    // The refusal carries the older interface's own identifier, so a listener that checks the
    // identifier can tell whose show has failed.
    ASSERT_EQ(s.posted.size(), 1u);
    EXPECT_EQ(*s.posted[0].find("id"), o.notification_id());
    EXPECT_EQ(*s.posted[0].find("type"), "interstitial_show_failed");
    s.ticks(60 * plat::kNominalFrameRate);
    o.show_interstitial();
    EXPECT_TRUE(s.sdk.interstitial_shown());
}

// The form's answer is kept on the device and reported from the next start;
// a kept value the form could not have given is asked for again.
TEST(SimSdk, TheConsentAnswerIsKeptAndReportedAtTheNextStart) {
    // An answer counts when the status is exactly 3 and the type is from 1 to 3. Any other pair
    // tried here is dropped as a whole and reported as 2 and 0, which asks again: a type of 0 or
    // 4, an empty one, a word, or a number with a space behind it. A good type does not rescue a
    // bad status, as "2" with "3" shows.
    const struct {
        const char* status;
        const char* type;
        int reported_status, reported_type;
    } cases[] = {
        {"3", "3", 3, 3}, {"3", "2", 3, 2},     {"3", "1", 3, 1},
        {"2", "3", 2, 0}, {"3", "0", 2, 0},     {"3", "4", 2, 0},
        {"3", "", 2, 0},  {"three", "3", 2, 0}, {"3 ", "3", 2, 0},
    };
    for (const auto& c : cases) {
        // The SDK is given the address of the store, so the store is declared first and outlives
        // it. It must also be set before initialising, as the answer is read for the update that
        // follows.
        plat::DeviceStore store;
        store.write(SimSdk::kConsentStatusKey, c.status);
        store.write(SimSdk::kConsentTypeKey, c.type);
        Sim s(SimSdk::Mode::Auto);
        s.sdk.set_store(&store);
        s.sdk.new_api().initialise();
        s.ticks(60);
        EXPECT_EQ(s.sdk.new_api().consent_status(), c.reported_status) << c.status << c.type;
        EXPECT_EQ(s.sdk.new_api().consent_type(), c.reported_type) << c.status << c.type;
    }
}

TEST(SimSdk, TheCloseButtonFitsAChildsFinger) {
    // The size is in the units of the 480 by 640 display, and both sides have to reach the
    // minimum.
    const plat::Rect& b = SimSdk::kCloseButton;
    EXPECT_GE(b.right - b.left, 64);
    EXPECT_GE(b.bottom - b.top, 64);
}

// After the interstitial or the consent form closes, presses are still
// taken for 0.4 s: the second tap of a double tap presses nothing beneath.
TEST(SimSdk, PressesAreTakenForAMomentAfterAnOverlayCloses) {
    auto centre = [](const plat::Rect& r) {
        return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const struct {
        const char* name;
        bool form;  // the consent form, else the interstitial
        plat::Rect button;
    } cases[] = {{"interstitial", false, SimSdk::kCloseButton},
                 {"consent", true, SimSdk::kConsentButton},
                 {"decline", true, SimSdk::kDeclineButton}};
    EXPECT_EQ(SimSdk::kPressGuardFrames, 24);  // 0.4 s at 60 frames a second
    for (const auto& c : cases) {
        Sim s(SimSdk::Mode::Manual);
        if (c.form) {
            s.sdk.new_api().show_consent_form();
        } else {
            s.sdk.set_loaded(true);
            s.sdk.new_api().show_interstitial();
        }
        auto [x, y] = centre(c.button);
        EXPECT_TRUE(s.sdk.take_press(x, y)) << c.name;
        // A press on the interstitial's button closes it at once, while a press on the form just
        // begins a hold, which must be tracked for its full length. No tick runs in this loop, so
        // the guard has its full count ahead of it below.
        if (c.form)
            for (int f = 0; f < SimSdk::kHoldFrames; ++f) s.sdk.track_pointer(x, y, false);
        EXPECT_FALSE(s.sdk.interstitial_shown() || s.sdk.consent_form_shown()) << c.name;
        // On the 23rd tick a press is still taken and on the 24th it is let through. The press
        // taken in between does not start the guard over.
        s.ticks(SimSdk::kPressGuardFrames - 1);
        EXPECT_TRUE(s.sdk.take_press(x, y)) << c.name;
        s.ticks(1);
        EXPECT_FALSE(s.sdk.take_press(x, y)) << c.name;
    }
}

TEST(SimSdk, TheInterstitialSaysTestAdAndNotWhichInterfaceShowedIt) {
    for (bool older : {true, false}) {
        Sim s(SimSdk::Mode::Manual);
        if (older) {
            // The two branches prepare the ad through their own interface: the older goes by a
            // status text, the newer by a flag. Either way the same overlay is drawn.
            s.sdk.set_old_status("ready");
            s.sdk.old_api().show_interstitial();
        } else {
            s.sdk.set_loaded(true);
            s.sdk.new_api().show_interstitial();
        }
        ASSERT_TRUE(s.sdk.interstitial_shown());
        testcanvas::RecordingCanvas canvas;
        s.sdk.draw_overlay(canvas);
        const std::vector<std::string> texts = canvas.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Iklan uji"), texts.end());
        // The words are searched for as parts of a text and in lower case. A label containing
        // "hold", for instance, would fail as well, since "old" is within it.
        for (const std::string& t : texts)
            for (const char* word : {"interface", "older", "newer", "new", "old"})
                EXPECT_EQ(t.find(word), std::string::npos) << t;
    }
}

// The back key closes the interstitial, as on a phone, and the app does not
// see it in that frame; with no interstitial the app sees it.
TEST(SimSdk, TheBackKeyClosesTheInterstitialAndGoesNoFurther) {
    for (bool shown : {true, false}) {
        AppSession s;
        s.run("frames 1\n");
        if (shown) {
            s.session().sdk().set_loaded(true);
            s.session().sdk().new_api().show_interstitial();
        }
        // The key is either consumed by the interstitial or passed on to the app, so the app's
        // input is expected to be the opposite of shown. In neither case does it end the app.
        s.run("back\nframes 1\n");
        EXPECT_FALSE(s.session().sdk().interstitial_shown());
        EXPECT_EQ(s.runtime().input().back, !shown);
        EXPECT_FALSE(s.dump()["ended"]);
    }
}

// A child's double tap on the close button, which stands over the list's
// home button: the first tap closes the ad, the second, 150 ms later, does
// not go home.
TEST(SimSdk, ADoubleTapOnTheCloseButtonPressesNothingBeneath) {
    AppSession s;
    s.run(std::string("frames 1\n") + kTapStart + "frames 2\n");
    // One object34 stands on the song list, and finding it again at the end shows that the list
    // was not left.
    ASSERT_EQ(elements_of(s.dump(), "object34").size(), 1u);
    s.session().sdk().set_loaded(true);
    s.session().sdk().new_api().show_interstitial();
    // A tap takes two frames, so with the 7 between them the second tap comes 9 frames after the
    // first, 9 / 60 = 0.15 s, well inside the guard of 24. The two frames at the end give a
    // wrongly accepted tap time to change the screen.
    s.run("frames 1\n" + harness::tap_on("interstitial_close") + "frames 7\n" +
          harness::tap_on("interstitial_close") + "frames 2\n");
    json d = s.dump();
    EXPECT_FALSE(s.session().sdk().interstitial_shown());
    EXPECT_EQ(d["screen"], "rm_main");
    EXPECT_EQ(elements_of(d, "object34").size(), 1u);
    // Once the moment has passed, the home button works again.
    s.run("frames 30\n" + harness::tap_on("interstitial_close") + "frames 2\n");
    EXPECT_EQ(s.dump()["screen"], "cover");
}

TEST(SimSdk, ABannerTakesOnlyThePressesOnIt) {
    Sim s(SimSdk::Mode::Manual);
    // The banner starts at 80 from the left and covers the rows from 590 down. The second press
    // lies beside it and the third above it, so both are left to the app.
    s.sdk.new_api().setup_banner("b");
    s.sdk.new_api().create_banner(6, true);
    EXPECT_TRUE(s.sdk.take_press(240, 615));
    EXPECT_FALSE(s.sdk.take_press(40, 615));
    EXPECT_FALSE(s.sdk.take_press(240, 580));
}

// ------------------------------------------------------------ auto mode with the app

TEST(AutoMode, TheTitleScreenGetsItsBannerAndConsentFormAndTheFormTakesThePresses) {
    FixtureSession s({}, true);
    // The cap is lifted because the interstitial expected further down comes within the first
    // minute. The 120 frames let the chain run by itself, from initialising through the consent
    // update to the form.
    s.run("sdk cap off\nframes 120\n");
    SimSdk& sdk = s.session().sdk();
    ASSERT_TRUE(sdk.consent_form_shown());
    EXPECT_TRUE(sdk.banner().shown);
    s.run(std::string(kTapStart) + "frames 2\n");  // o_main lies under the form
    EXPECT_EQ(s.dump()["screen"], "cover");
    s.run(hold_on(SimSdk::kConsentButton) + "frames 1\n");
    json d = s.dump();
    EXPECT_EQ(d["globals"]["ConsentStatus"], 3);
    EXPECT_EQ(d["globals"]["ConsentType"], 2);
    // The older interstitial has loaded by now: leaving the title screen
    // (once the form's press guard has passed) shows it.
    s.run(std::string("frames 24\n") + kTapStart + "frames 1\n");
    EXPECT_EQ(s.dump()["screen"], "rm_main");
    EXPECT_TRUE(sdk.interstitial_shown());
    // The song list's set-up hears the consent already given: no form again.
    s.run("frames 120\n");
    EXPECT_FALSE(sdk.consent_form_shown());
    EXPECT_EQ(count_of(calls_from(s.dump()), "new load_consent_form"), 1);
}

// A child bashing the screen while the consent form is up: taps and short
// presses anywhere, some sliding about, never answer it; a grown-up's press
// held for a second on a choice does, its button filling meanwhile.
TEST(AutoMode, ConsentIsAnsweredOnlyByAPressHeldForASecond) {
    FixtureSession s({}, true);
    s.run("frames 120\n");
    SimSdk& sdk = s.session().sdk();
    ASSERT_TRUE(sdk.consent_form_shown());
    // The seed is fixed, so a failing storm can be run again as it was.
    std::mt19937 random(23);
    auto coord = [&](int max) { return std::to_string(int(random() % unsigned(max))); };
    // The count may be 0, in which case the next step follows without a frame between them.
    auto frames = [&](int max) {
        return "frames " + std::to_string(random() % unsigned(max)) + "\n";
    };
    std::string storm;
    for (int i = 0; i < 80; ++i) {
        // Odd turns tap. Even ones press, wait at most 49 frames, slide to another point and wait
        // at most 19 more, so neither stretch alone reaches the full second.
        storm += (i % 2 ? "tap " + coord(480) + " " + coord(640) + "\n"
                        : "down " + coord(480) + " " + coord(640) + "\n" + frames(50) + "move " +
                              coord(480) + " " + coord(640) + "\n" + frames(20) + "up\n");
        storm += frames(20);
    }
    s.run(storm);
    EXPECT_TRUE(sdk.consent_form_shown());
    EXPECT_EQ(sdk.new_api().consent_status(), 2);

    // Presses that end, or leave the button, a frame before the second is up.
    const plat::Rect& b = SimSdk::kDeclineButton;
    const std::string at = std::to_string((b.left + b.right) / 2) + " " +
                           std::to_string((b.top + b.bottom) / 2) + "\n";
    // One frame short of the full hold. The first press below ends there; the second slides off
    // the button and stays down for five more frames, which must not count towards the second.
    // Afterwards the fraction is back to 0, so a later press does not start with part of the hold
    // done.
    const std::string short_of = "frames " + std::to_string(SimSdk::kHoldFrames - 1) + "\n";
    s.run("down " + at + short_of + "up\nframes 1\n");
    s.run("down " + at + short_of + "move 240 300\nframes 5\nup\nframes 1\n");
    EXPECT_TRUE(sdk.consent_form_shown());
    EXPECT_EQ(sdk.hold_fraction(), 0);

    // 30 of 60 frames is one half. The tolerance of 0.02 is a little more than one frame's share,
    // 1 / 60, so the frame of the press itself may count or not.
    s.run("down " + at + "frames 30\n");
    EXPECT_NEAR(sdk.hold_fraction(), 0.5, 0.02);  // half filled
    s.run("frames " + std::to_string(SimSdk::kHoldFrames - 30) + "\n");
    EXPECT_FALSE(sdk.consent_form_shown());  // taken once full, before the release
    s.run("up\nframes 1\n");
    EXPECT_EQ(s.dump()["globals"]["ConsentType"], 3);
}

// Declined once, the form is not asked again at the next start: the SDK
// reports the kept answer. A store that is damaged, or none, asks again.
TEST(AutoMode, TheConsentAnswerIsRememberedAcrossStarts) {
    testing_support::TempDir dir;
    const std::string store = dir.file("config/rinjapel/device-store");
    // Starts the app once with the given store and tells whether the form came up. It answers
    // nothing, so a start through it leaves the kept answer as it was.
    auto form_asked = [&](const std::string& path) {
        FixtureSession s({}, true, path);
        s.run("frames 120\n");
        return s.session().sdk().consent_form_shown();
    };
    {
        // Each start has a block of its own, so that one session has ended before the next opens
        // the same store.
        FixtureSession s({}, true, store);
        s.run("frames 120\n");
        ASSERT_TRUE(s.session().sdk().consent_form_shown());
        s.run(hold_on(SimSdk::kDeclineButton) + "frames 1\n");
    }
    {
        FixtureSession s({}, true, store);
        s.run("frames 180\n");
        EXPECT_FALSE(s.session().sdk().consent_form_shown());
        EXPECT_EQ(count_of(calls_from(s.dump()), "new load_consent_form"), 0);
        EXPECT_EQ(s.session().sdk().new_api().consent_status(), 3);
        EXPECT_EQ(s.session().sdk().new_api().consent_type(), 3);
    }
    EXPECT_FALSE(form_asked(store));
    // The file is cut off within its second key: the status is there but the type is missing. The
    // stream is a temporary and closes at the end of this statement, so the text is on disk before
    // the next start reads it.
    std::ofstream(store, std::ios::trunc)
        << "rinjapel-device-store 1\nads.consent_status=3\nads.cons";
    EXPECT_TRUE(form_asked(store));
    EXPECT_TRUE(form_asked(""));  // a headless run without a store keeps nothing
}

// The cap as a parent meets it: no full-screen ad in the app's first minute;
// after it, Start shows one, and closing it at once brings no second one
// (the other interface's, loaded meanwhile, is refused), so that the song
// tapped next opens.
TEST(AutoMode, TheCapShowsOneFullScreenAdAndNoSecondOneInARow) {
    // Declining first takes the form out of the way; otherwise it would swallow the tap on Start.
    // With the 60 frames after it this part lasts about four seconds, so the first check falls
    // well within the first minute.
    const std::string declined = "frames 120\n" + hold_on(SimSdk::kDeclineButton) + "frames 60\n";
    {
        FixtureSession s({}, true);
        s.run(declined + kTapStart + "frames 120\n");
        EXPECT_EQ(s.dump()["screen"], "rm_main");
        EXPECT_FALSE(s.session().sdk().interstitial_shown());  // in the first minute
    }
    FixtureSession s({}, true);
    SimSdk& sdk = s.session().sdk();
    const std::string close = harness::tap_on("interstitial_close");
    // The 3600 frames are a full minute by themselves, so the cap allows this first ad whatever
    // the earlier part took.
    s.run(declined + "frames 3600\n" + kTapStart + "frames 1\n");
    ASSERT_TRUE(sdk.interstitial_shown());
    s.run("frames 15\n" + close);
    // The check is made after each frame, so that an ad which appears and is gone again before the
    // end is caught too. These two seconds also outlast the press guard, and the tap on the song
    // reaches the list.
    for (int f = 0; f < 120; ++f) {
        s.run("frames 1\n");
        ASSERT_FALSE(sdk.interstitial_shown()) << "a second ad " << f << " frames later";
    }
    s.run(harness::tap_on("song_7") + "frames 10\n");
    EXPECT_FALSE(elements_of(s.dump(), "oPlayer_Tavlin7").empty());
}

}  // namespace
