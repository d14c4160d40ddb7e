#include "outreach/outreach.h"

#include <array>
#include <string>

#include "common/kinds.h"
#include "outreach/store_links.h"

namespace rinjapel {

namespace {

// The sibling apps behind the promo buttons o_promo1 .. o_promo8.
constexpr std::array<std::string_view, kPromoCount> kPromoPackages = {
    "com.morvani.torvimak", "com.morvani.pernuvi",  "com.morvani.gilmotra",  "com.morvani.fesrumi",
    "com.morvani.qunitaro", "com.morvani.zembrica", "com.morvani.vostaplin", "com.morvani.yarmonek",
};

// o_share: hands the share text to the share facility.
class ShareButton : public plat::Element {
public:
    void on_press() override { rt().share().share_text(share_text(kStoreHost)); }
};

// o_promoN: opens a sibling app's store page.
class PromoButton : public plat::Element {
public:
    explicit PromoButton(std::string_view package) : package_(package) {}
    void on_press() override { rt().links().open_link(store_link(kStoreHost, package_)); }

private:
    std::string_view package_;
};

// o_promo2: also ends the app when the back key went down in the frame in
// which it is created.
class BackKeyPromoButton : public PromoButton {
public:
    using PromoButton::PromoButton;
    void on_create() override {
        if (rt().back_key_went_down()) rt().end_app();
    }
};

// The promo buttons' size, and their press areas: as wide as their spacing
// of 48 pixels leaves without touching, a fingertip tall.
constexpr double kPromoSize = 40;
constexpr plat::Margins kPromoReach{3.5, (kFingerSize - kPromoSize) / 2, 3.5,
                                    (kFingerSize - kPromoSize) / 2};

// What a screen reader calls a promo button: the sibling app by the name its
// package ends with ("com.morvani.torvimak": "Aplikasi Torvimak").
std::string promo_spoken(std::string_view package) {
    std::string name(package.substr(package.rfind('.') + 1));
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return "Aplikasi " + name;
}

}  // namespace

OutreachKinds register_outreach_kinds(plat::Runtime& rt, AppState& app) {
    OutreachKinds k;
    k.share = &add_kind<ShareButton>(
        rt, app,
        {"o_share", image_look("share.svg", 48, 48, kDepthButton, reach_to_finger(48, 48)),
         kClearedWithContents, "Bagikan aplikasi ini"});
    for (int i = 1; i <= kPromoCount; ++i) {
        std::string_view package = kPromoPackages[size_t(i - 1)];
        KindDescription about{family_name("o_promo", i),
                              image_look("promo_" + std::to_string(i) + ".svg", kPromoSize,
                                         kPromoSize, kDepthButton, kPromoReach),
                              0, promo_spoken(package)};
        k.promos[size_t(i - 1)] = i == 2 ? &add_kind<BackKeyPromoButton>(rt, app, about, package)
                                         : &add_kind<PromoButton>(rt, app, about, package);
    }
    return k;
}

}  // namespace rinjapel
