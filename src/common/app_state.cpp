#include "common/app_state.h"

namespace rinjapel {

namespace {

// The app-wide variables, in the dump's order.
constexpr plat::Var<AppGlobals> kGlobalVars[] = {
    plat::var<&AppGlobals::banner_id>("BANNER_ID"),
    plat::var<&AppGlobals::consent_status>("ConsentStatus"),
    plat::var<&AppGlobals::consent_type>("ConsentType"),
    plat::var<&AppGlobals::interstitial_loading>("interLoading"),
};

}  // namespace

void AppState::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(globals, kGlobalVars, out);
}

}  // namespace rinjapel
