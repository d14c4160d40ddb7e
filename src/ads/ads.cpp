#include "ads/ads.h"

#include "ads/ad_settings.h"
#include "common/kinds.h"
#include "platform/number.h"

namespace rinjapel {

namespace {

// The older interface's interstitial-load result, and its loaded flag.
constexpr const char* kOldInterstitialLoad = "interstitial_load";
constexpr const char* kLoadedEntry = "loaded";

// The newer interface's banner size code and consent status "required".
constexpr int kBannerSize = 6;
constexpr int kConsentRequired = 2;

// Whether a notification's entry holds the number 1 ("1", "1.0").
bool entry_is_one(const plat::Notification& n, const std::string& key) {
    const std::string* v = n.find(key);
    if (!v) return false;
    double d = 0;
    return plat::parse_double(*v, d) && d == 1;
}

// o_ad_base: the parent kind of the ad elements that run inherited
// behaviour, which they run through run_parent. That behaviour is
// deliberately empty: an ad element shows nothing, takes no press and arms
// no timer of its own, so each ad timer runs exactly once.
class AdElement : public plat::Element {
public:
    explicit AdElement(AppGlobals& globals) : globals_(globals) {}
    // Inherited create behaviour: nothing.
    void on_create() override {}
    // Inherited update behaviour: nothing.
    void on_update() override {}

protected:
    AppGlobals& globals_;
};

// ads_hovren: an interstitial of the older interface, shown when the screen
// ends if one has loaded by then.
class ScreenEndInterstitial : public AdElement {
public:
    using AdElement::AdElement;

    // Requests an interstitial before and after initialising the older interface.
    void on_create() override {
        set_timer(3);  // armed, though the kind has no timer handler
        run_parent(plat::kOnCreate);
        plat::AdSdkOld& sdk = rt().sdk_old();
        sdk.request_interstitial();
        globals_.interstitial_loading = true;
        app_id = kAdApplicationId;
        interstitial_id = kAdInterstitialUnitId;
        sdk.initialise({interstitial_id, app_id});
        sdk.request_interstitial();
        interstitial_loaded = false;
    }

    // Notes a ready interstitial; it runs no inherited behaviour.
    void on_update() override {
        plat::AdSdkOld& sdk = rt().sdk_old();
        if (sdk.interstitial_status() == sdk.ready_status() && !interstitial_loaded)
            interstitial_loaded = true;
    }

    // Shows the ready interstitial, once; requests none again.
    void on_screen_end() override {
        if (!interstitial_loaded) return;
        interstitial_loaded = false;
        rt().sdk_old().show_interstitial();
    }

    // Only the older interface's own load result with loaded flag 1 counts.
    void on_sdk(const plat::Notification& n) override {
        const std::string* id = n.find("id");
        if (!id || *id != rt().sdk_old().notification_id()) return;
        const std::string* type = n.find("type");
        if (type && *type == kOldInterstitialLoad && entry_is_one(n, kLoadedEntry))
            interstitial_loaded = true;
    }

    void read_vars(const plat::VarSink& out) const override;

    std::string app_id;
    std::string interstitial_id;
    bool interstitial_loaded = false;
};

// o_iklan: the older interface's banner, at the bottom left of the display.
class OldBanner : public plat::Element {
public:
    explicit OldBanner(AppGlobals& globals) : globals_(globals) {}

    // Adds the banner and moves it to the bottom left of the display.
    void on_create() override {
        plat::AdSdkOld& sdk = rt().sdk_old();
        std::string& banner_id = globals_.banner_id;
        banner_id = kAdBannerUnitId;
        sdk.initialise({banner_id});
        sdk.add_banner(banner_id, sdk.basic_banner_size());
        double y = rt().display_height() - sdk.banner_height();
        sdk.move_banner(0, y);
    }

private:
    AppGlobals& globals_;
};

// o_ad_manager: children's targeting and the newer interface's set-up, then
// the banner, the consent form and every loaded interstitial on its
// notifications.
class AdManager : public plat::Element {
public:
    explicit AdManager(AppGlobals& globals) : globals_(globals) {}

    // Targeting for children first, then initialising and the two units.
    void on_create() override {
        plat::AdSdkNew& sdk = rt().sdk_new();
        sdk.set_max_ad_content_rating(0);
        sdk.set_child_directed(true);
        sdk.set_under_age_of_consent(true);
        sdk.initialise();
        std::string& banner_id = globals_.banner_id;
        banner_id = kAdBannerUnitId;
        interstitial_unit_id = kAdInterstitialUnitId;
        sdk.setup_banner(banner_id);
        sdk.setup_interstitial(interstitial_unit_id);
    }

    // Acts on the types it names of the newer interface's own notifications;
    // every other type, failures included, and every notification of the
    // older interface, is ignored.
    void on_sdk(const plat::Notification& n) override {
        plat::AdSdkNew& sdk = rt().sdk_new();
        const std::string* id = n.find("id");
        if (!id || *id != sdk.notification_id()) return;
        const std::string* type = n.find("type");
        if (!type) return;
        if (*type == "initialised") {
            sdk.create_banner(kBannerSize, true);
        } else if (*type == "consent_information_updated") {
            if (sdk.consent_status() == kConsentRequired) sdk.load_consent_form();
        } else if (*type == "consent_form_loaded") {
            sdk.show_consent_form();
        } else if (*type == "consent_form_shown") {
            globals_.consent_status = sdk.consent_status();
            globals_.consent_type = sdk.consent_type();
        } else if (*type == "interstitial_loaded") {
            sdk.show_interstitial();
        }
    }

    void read_vars(const plat::VarSink& out) const override;

    std::string interstitial_unit_id;

private:
    AppGlobals& globals_;
};

// o_ad_banner: about a second after creation, a banner at the bottom; it is
// re-created whenever the display height changes.
class TimedBanner : public AdElement {
public:
    using AdElement::AdElement;

    // Arms the timer for about a second; no banner yet.
    void on_create() override {
        set_timer(rt().frame_rate() * 1);
        banner_type = kBannerSize;
        run_parent(plat::kOnCreate);
        text = "Banner";
        display_height_seen = rt().display_height();
        pressed = false;
        bottom = true;  // names the edge where the banner stands from the start
    }

    // The first run creates the banner; a later one moves it to the other edge.
    void on_timer() override {
        plat::AdSdkNew& sdk = rt().sdk_new();
        if (!pressed) {
            pressed = true;
            sdk.create_banner(banner_type, true);
        } else {
            bottom = !bottom;
            sdk.move_banner(bottom ? 1 : 0);
        }
    }

    // After the banner's creation, a new display height re-creates it.
    void on_update() override {
        run_parent(plat::kOnUpdate);
        if (pressed && rt().display_height() != display_height_seen) {
            plat::AdSdkNew& sdk = rt().sdk_new();
            sdk.remove_banner();
            sdk.create_banner(banner_type, bottom);
            display_height_seen = rt().display_height();
        }
    }

    void read_vars(const plat::VarSink& out) const override;

    int banner_type = 0;
    std::string text;
    int display_height_seen = 0;  // the display height the banner was last placed for
    bool pressed = false;
    bool bottom = true;
};

// o_ad_interstitial: about a tenth of a second after creation, shows a loaded
// interstitial or requests one.
class TimedInterstitial : public AdElement {
public:
    using AdElement::AdElement;

    // Arms the timer for about a tenth of a second.
    void on_create() override {
        set_timer(rt().frame_rate() * 0.1);
        run_parent(plat::kOnCreate);
        text = "Interstitial";
    }

    // One decision: show the loaded interstitial or request one.
    void on_timer() override {
        plat::AdSdkNew& sdk = rt().sdk_new();
        if (sdk.is_interstitial_loaded())
            sdk.show_interstitial();
        else
            sdk.request_interstitial();
    }

    void read_vars(const plat::VarSink& out) const override;

    std::string text;
};

// Each kind's variables, in the dump's order.
constexpr plat::Var<ScreenEndInterstitial> kScreenEndInterstitialVars[] = {
    plat::var<&ScreenEndInterstitial::app_id>("app_id"),
    plat::var<&ScreenEndInterstitial::interstitial_id>("interstitial_id"),
    plat::var<&ScreenEndInterstitial::interstitial_loaded>("interstitial_loaded"),
};
constexpr plat::Var<AdManager> kAdManagerVars[] = {
    plat::var<&AdManager::interstitial_unit_id>("INTERSTITIAL_ID"),
};
constexpr plat::Var<TimedBanner> kTimedBannerVars[] = {
    plat::var<&TimedBanner::banner_type>("banner_type"),
    plat::var<&TimedBanner::text>("text"),
    plat::var<&TimedBanner::display_height_seen>("displayHeight"),
    plat::var<&TimedBanner::pressed>("pressed"),
    plat::var<&TimedBanner::bottom>("bottom"),
};
constexpr plat::Var<TimedInterstitial> kTimedInterstitialVars[] = {
    plat::var<&TimedInterstitial::text>("text"),
};

void ScreenEndInterstitial::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kScreenEndInterstitialVars, out);
}
void AdManager::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kAdManagerVars, out);
}
void TimedBanner::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kTimedBannerVars, out);
}
void TimedInterstitial::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kTimedInterstitialVars, out);
}

// An ad kind: invisible, at the buttons' depth, on no clearing list.
KindDescription ad_kind(const char* name) {
    return {name, Look{plat::Art{}, kDepthButton}};
}

}  // namespace

// The base kind o_ad_base first; the kinds that run inherited behaviour name it.
AdKinds register_ad_kinds(plat::Runtime& rt, AppState& app) {
    auto globals = std::ref(app.globals);
    const plat::Kind& base = add_kind<AdElement>(rt, app, ad_kind("o_ad_base"), globals);
    AdKinds k;
    k.screen_end_interstitial = &add_child_kind<ScreenEndInterstitial, AdElement>(
        rt, app, ad_kind("ads_hovren"), base, globals);
    k.old_banner = &add_kind<OldBanner>(rt, app, ad_kind("o_iklan"), globals);
    k.manager = &add_kind<AdManager>(rt, app, ad_kind("o_ad_manager"), globals);
    k.timed_banner =
        &add_child_kind<TimedBanner, AdElement>(rt, app, ad_kind("o_ad_banner"), base, globals);
    k.timed_interstitial = &add_child_kind<TimedInterstitial, AdElement>(
        rt, app, ad_kind("o_ad_interstitial"), base, globals);
    return k;
}

}  // namespace rinjapel
