// The Rinjapel app: its kinds and screens, as the drivers run it.
#pragma once

#include "platform/driver.h"

namespace rinjapel {

// The app as the platform's drivers take it; with_ads places the ad elements.
plat::App make_app(bool with_ads);

}  // namespace rinjapel
