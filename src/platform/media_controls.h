// What a phone's lock screen shows of the app's sound and what its media
// buttons press: the app says what plays and where its own buttons are, and
// the platform presses them as a finger would.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime.h"

namespace plat {

// What plays now, as the lock screen shows it.
struct NowPlaying {
    std::string title;
    std::string artwork;  // an art file of the assets folder, "art/page_mosque.svg"
    bool playing = false;
    double position = 0, length = 0;
    bool operator==(const NowPlaying&) const = default;
};

enum class MediaAction { PlayPause, Previous, Next, Seek };

// A screen point a media button presses.
struct PressPoint {
    double x = 0, y = 0;
};

struct MediaControls {
    // What plays, or nothing where no song plays.
    std::function<std::optional<NowPlaying>(const Runtime&)> now_playing;
    // Where the app's own button for the action lies (for Seek, the point
    // of the bar at seconds), or nothing where there is none on the screen.
    std::function<std::optional<PressPoint>(const Runtime&, MediaAction, double seconds)>
        press_point;
};

}  // namespace plat
