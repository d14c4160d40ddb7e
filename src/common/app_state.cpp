#include "common/app_state.h"

namespace rinjapel {

namespace {

// The app-wide variables, in the dump's order.
constexpr plat::Var<AppGlobals> kGlobalVars[] = {
    plat::var<&AppGlobals::BANNER_ID>("BANNER_ID"),
    plat::var<&AppGlobals::ConsentStatus>("ConsentStatus"),
    plat::var<&AppGlobals::ConsentType>("ConsentType"),
    plat::var<&AppGlobals::interLoading>("interLoading"),
};

}  // namespace

void AppState::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(globals, kGlobalVars, out);
}

}  // namespace rinjapel
