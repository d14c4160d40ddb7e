// Turns a score into the note events its channels play, at sample positions.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"

namespace songtool {

// One note starting or ending on a channel (0-based, as the synthesizer
// counts them) at a frame of the rendered file.
struct NoteEvent {
    int64_t frame = 0;
    int channel = 0;
    bool on = false;
    int key = 0;       // MIDI note number
    int velocity = 0;  // 1..127 for a note that starts

    bool operator==(const NoteEvent&) const = default;
};

// Every note of the form on every channel, at rate frames a second: the
// melody, the chords in each chords channel's style, the bass (written or
// on the chords' roots) and the percussion patterns; sorted by frame, a
// note's end before another's start on the same frame.
std::vector<NoteEvent> arrange(const Score& score, int rate);

}  // namespace songtool
