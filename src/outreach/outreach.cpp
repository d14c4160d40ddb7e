#include "outreach/outreach.h"

#include <array>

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

// The promo buttons' size.
constexpr double kPromoSize = 40;

}  // namespace

OutreachKinds register_outreach_kinds(plat::Runtime& rt, AppState& app) {
    OutreachKinds k;
    k.share = &add_kind<ShareButton>(
        rt, app, {"o_share", image_look("share.svg", 48, 48, kDepthButton), kByHapusObjek});
    for (int i = 1; i <= kPromoCount; ++i) {
        KindDescription about{family_name("o_promo", i),
                              image_look("promo_" + std::to_string(i) + ".svg", kPromoSize,
                                         kPromoSize, kDepthButton)};
        std::string_view package = kPromoPackages[size_t(i - 1)];
        k.promos[size_t(i - 1)] = i == 2 ? &add_kind<BackKeyPromoButton>(rt, app, about, package)
                                         : &add_kind<PromoButton>(rt, app, about, package);
    }
    return k;
}

}  // namespace rinjapel
