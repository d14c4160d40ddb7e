// The Rinjapel app: its kinds and screens, as the drivers run it. Start-up
// is the only code that knows every feature.
#pragma once

#include <functional>

#include "common/app_state.h"
#include "platform/driver.h"

namespace rinjapel {

// The app as the platform's drivers take it; with_ads places the ad
// elements. on_built, when given, sees the app's state once it is built
// (tests run the clearing scripts on it).
plat::App make_app(bool with_ads, std::function<void(AppState&)> on_built = {});

}  // namespace rinjapel
