// How many songs the app holds: the one place that says it.
#pragma once

namespace rinjapel {

inline constexpr int kSongCount = 34;

}  // namespace rinjapel
