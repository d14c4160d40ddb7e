#include "ads/ads.h"

#include <charconv>
#include <system_error>

#include "ads/ad_settings.h"
#include "app/kinds.h"

namespace rinjapel {

namespace {

using plat::kOnCreate;
using plat::kOnScreenEnd;
using plat::kOnSdk;
using plat::kOnTimer;
using plat::kOnUpdate;

// The older interface's interstitial-load result, and its loaded flag.
constexpr const char* kOldInterstitialLoad = "interstitial_load";
constexpr const char* kLoadedEntry = "loaded";

// The newer interface's banner size code and consent status "required".
constexpr int kBannerSize = 6;
constexpr int kConsentRequired = 2;

AppGlobals& globals(plat::Runtime& rt) {
    return rt.globals<AppGlobals>();
}

// Whether a notification's entry holds the number 1 ("1", "1.0").
bool entry_is_one(const plat::Notification& n, const std::string& key) {
    const std::string* v = n.find(key);
    if (!v) return false;
    double d = 0;
    const char* end = v->data() + v->size();
    auto [stop, ec] = std::from_chars(v->data(), end, d);
    return ec == std::errc() && stop == end && d == 1;
}

// o_ad_base: the parent of the ad elements that run inherited behaviour.
// That behaviour is deliberately empty: an ad element shows nothing, takes no
// press and arms no timer of its own, so each ad timer runs exactly once.
class AdElement : public plat::Element {
public:
    // Inherited create behaviour: nothing.
    void on_create() override {}
    // Inherited update behaviour: nothing.
    void on_update() override {}
};

// ads_hovren: an interstitial of the older interface, shown when the screen
// ends if one has loaded by then.
class ScreenEndInterstitial : public AdElement {
public:
    // Requests an interstitial before and after initialising the older interface.
    void on_create() override {
        set_timer(3);  // armed, though the kind has no timer handler
        AdElement::on_create();
        plat::AdSdkOld& sdk = rt().sdk_old();
        sdk.request_interstitial();
        globals(rt()).interLoading = true;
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

    void describe(plat::VarWriter& out) const override {
        out.field("app_id", app_id);
        out.field("interstitial_id", interstitial_id);
        out.field("interstitial_loaded", interstitial_loaded);
    }

private:
    std::string app_id;
    std::string interstitial_id;
    bool interstitial_loaded = false;
};

// o_iklan: the older interface's banner, at the bottom left of the display.
class OldBanner : public plat::Element {
public:
    // Adds the banner and moves it to the bottom left of the display.
    void on_create() override {
        plat::AdSdkOld& sdk = rt().sdk_old();
        std::string& banner_id = globals(rt()).BANNER_ID;
        banner_id = kAdBannerUnitId;
        sdk.initialise({banner_id});
        sdk.add_banner(banner_id, sdk.basic_banner_size());
        double y = rt().display_height() - sdk.banner_height();
        sdk.move_banner(0, y);
    }
};

// o_ad_manager: children's targeting and the newer interface's set-up, then
// the banner, the consent form and every loaded interstitial on its
// notifications.
class AdManager : public plat::Element {
public:
    // Targeting for children first, then initialising and the two units.
    void on_create() override {
        plat::AdSdkNew& sdk = rt().sdk_new();
        sdk.set_max_ad_content_rating(0);
        sdk.set_child_directed(true);
        sdk.set_under_age_of_consent(true);
        sdk.initialise();
        std::string& banner_id = globals(rt()).BANNER_ID;
        banner_id = kAdBannerUnitId;
        INTERSTITIAL_ID = kAdInterstitialUnitId;
        sdk.setup_banner(banner_id);
        sdk.setup_interstitial(INTERSTITIAL_ID);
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
            AppGlobals& g = globals(rt());
            g.ConsentStatus = sdk.consent_status();
            g.ConsentType = sdk.consent_type();
        } else if (*type == "interstitial_loaded") {
            sdk.show_interstitial();
        }
    }

    void describe(plat::VarWriter& out) const override {
        out.field("INTERSTITIAL_ID", INTERSTITIAL_ID);
    }

private:
    std::string INTERSTITIAL_ID;
};

// o_ad_banner: about a second after creation, a banner at the bottom; it is
// re-created whenever the display height changes.
class TimedBanner : public AdElement {
public:
    // Arms the timer for about a second; no banner yet.
    void on_create() override {
        set_timer(rt().frame_rate() * 1);
        banner_type = kBannerSize;
        AdElement::on_create();
        text = "Banner";
        displayHeight = rt().display_height();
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
        AdElement::on_update();
        if (pressed && rt().display_height() != displayHeight) {
            plat::AdSdkNew& sdk = rt().sdk_new();
            sdk.remove_banner();
            sdk.create_banner(banner_type, bottom);
            displayHeight = rt().display_height();
        }
    }

    void describe(plat::VarWriter& out) const override {
        out.field("banner_type", banner_type);
        out.field("text", text);
        out.field("displayHeight", displayHeight);
        out.field("pressed", pressed);
        out.field("bottom", bottom);
    }

private:
    int banner_type = 0;
    std::string text;
    int displayHeight = 0;
    bool pressed = false;
    bool bottom = true;
};

// o_ad_interstitial: about a tenth of a second after creation, shows a loaded
// interstitial or requests one.
class TimedInterstitial : public AdElement {
public:
    // Arms the timer for about a tenth of a second.
    void on_create() override {
        set_timer(rt().frame_rate() * 0.1);
        AdElement::on_create();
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

    void describe(plat::VarWriter& out) const override { out.field("text", text); }

private:
    std::string text;
};

// Registers kind `name` made of E, with its look from the screen data.
template <class E>
const plat::Kind& add_ad_kind(plat::Runtime& rt, const Catalogue& catalogue, std::string name,
                              uint32_t handlers, const plat::Kind* parent) {
    plat::Kind k = kind_of<E>(catalogue, std::move(name), handlers);
    k.parent = parent;
    return rt.add_kind(std::move(k));
}

}  // namespace

// The base kind o_ad_base first; the kinds that run inherited behaviour name it.
void register_ad_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    rt.set_globals(std::make_unique<AppGlobals>());
    const plat::Kind& base =
        add_ad_kind<AdElement>(rt, catalogue, "o_ad_base", kOnCreate | kOnUpdate, nullptr);
    add_ad_kind<ScreenEndInterstitial>(rt, catalogue, "ads_hovren",
                                       kOnCreate | kOnUpdate | kOnScreenEnd | kOnSdk, &base);
    add_ad_kind<OldBanner>(rt, catalogue, "o_iklan", kOnCreate, nullptr);
    add_ad_kind<AdManager>(rt, catalogue, "o_ad_manager", kOnCreate | kOnSdk, nullptr);
    add_ad_kind<TimedBanner>(rt, catalogue, "o_ad_banner", kOnCreate | kOnTimer | kOnUpdate, &base);
    add_ad_kind<TimedInterstitial>(rt, catalogue, "o_ad_interstitial", kOnCreate | kOnTimer, &base);
}

}  // namespace rinjapel
