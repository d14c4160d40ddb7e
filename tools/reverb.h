// A small room for the whole mix, so the notes ring softly together.
#pragma once

#include "instruments.h"

namespace songtool {

// Adds a gentle stereo room to buffer, in place; wet sets how much of it
// (0 adds nothing, 1 about as loud as the dry sound in a held chord).
void add_room(StereoBuffer& buffer, double wet);

}  // namespace songtool
