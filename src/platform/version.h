// The app's version as the build names it: the project's version and the
// source tree's commit (with "-dirty" when it had changes), the same in
// every driver built from one tree.
#pragma once

#include <string_view>

namespace plat {

// The build's version, e.g. "1.0.0+cf6cfa1".
std::string_view app_version();
// Whether the grown-up check is on when nothing turns it off (a build
// setting, RINJAPEL_GROWN_UP_CHECK).
bool grown_up_check_by_default();

}  // namespace plat
