// Plays note events on FluidSynth with a General MIDI SoundFont.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arrange.h"
#include "score.h"

namespace songtool {

// Interleaved stereo frames at a rate.
struct StereoBuffer {
    int rate = 0;
    std::vector<float> samples;  // left, right, left, right ...

    std::size_t frames() const { return samples.size() / 2; }
};

// Plays events on the score's channels through FluidSynth with the SoundFont
// at soundfont_path (its reverb and chorus on), into exactly frames frames
// at rate. Throws std::runtime_error when the synthesizer or the SoundFont
// cannot be set up.
StereoBuffer play_events(const std::vector<Channel>& channels, const std::vector<NoteEvent>& events,
                         int64_t frames, int rate, const std::string& soundfont_path);

}  // namespace songtool
