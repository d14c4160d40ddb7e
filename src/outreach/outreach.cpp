#include "outreach/outreach.h"

#include <array>

#include "app/kinds.h"
#include "outreach/store_links.h"

namespace rinjapel {

namespace {

using plat::kOnCreate;
using plat::kOnPress;

// The sibling apps behind the promo buttons o_promo1 .. o_promo8.
constexpr std::array<std::string_view, 8> kPromoPackages = {
    "com.morvani.torvimak", "com.morvani.pernuvi",  "com.morvani.gilmotra",  "com.morvani.fesrumi",
    "com.morvani.qunitaro", "com.morvani.zembrica", "com.morvani.vostaplin", "com.morvani.yarmonek",
};

// o_share: hands the share text to the share facility.
class ShareButton : public plat::Element {
public:
    void on_press() override { rt().share().share_text(share_text(kStoreHost)); }
};

// o_promoN: opens a sibling app's store page. o_promo2 also ends the app
// when the back key went down in the frame in which it is created.
class PromoButton : public plat::Element {
public:
    explicit PromoButton(std::string_view package) : package_(package) {}
    void on_create() override {  // only o_promo2 has this handler
        if (rt().back_key_went_down()) rt().end_app();
    }
    void on_press() override { rt().links().open_link(store_link(kStoreHost, package_)); }

private:
    std::string_view package_;
};

}  // namespace

void register_outreach_kinds(plat::Runtime& rt, const Catalogue& catalogue) {
    add_kind<ShareButton>(rt, catalogue, "o_share", kOnPress);
    for (int i = 1; i <= 8; ++i)
        add_kind<PromoButton>(rt, catalogue, family_name("o_promo", i),
                              kOnPress | (i == 2 ? uint32_t(kOnCreate) : 0u),
                              kPromoPackages[size_t(i - 1)]);
}

}  // namespace rinjapel
