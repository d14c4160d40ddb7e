// The lock screen's media controls for the app: what plays is the song of
// the player on the screen, and its buttons are the player's play button,
// the song screen's previous and next buttons and a point of the seek bar.
#pragma once

#include "platform/media_controls.h"

namespace rinjapel {

plat::MediaControls media_controls();

}  // namespace rinjapel
