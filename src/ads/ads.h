// The ad elements: ads_hovren, o_iklan, o_ad_manager, o_ad_banner and
// o_ad_interstitial, and the app-wide variables they write.
#pragma once

#include <string>

#include "audio/catalogue.h"
#include "platform/runtime.h"

namespace rinjapel {

// The app-wide variables.
struct AppGlobals : plat::Globals {
    std::string BANNER_ID;
    int ConsentStatus = 0;
    int ConsentType = 0;
    bool interLoading = false;

    void describe(plat::VarWriter& out) const override {
        out.field("BANNER_ID", BANNER_ID);
        out.field("ConsentStatus", ConsentStatus);
        out.field("ConsentType", ConsentType);
        out.field("interLoading", interLoading);
    }
};

// Registers the five ad kinds and their parent kind.
void register_ad_kinds(plat::Runtime& rt, const Catalogue& catalogue);

}  // namespace rinjapel
