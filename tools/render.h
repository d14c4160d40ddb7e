// Plays a whole score into one finished stereo buffer.
#pragma once

#include "instruments.h"
#include "score.h"

namespace songtool {

// The level every song's loudest sample is brought to.
inline constexpr double kPeakDecibels = -3.0;

// Plays score at rate frames a second into a buffer of exactly the score's
// length: melody, chords, bass and beat in a soft room, brought to a peak of
// kPeakDecibels and faded out over the last seconds.
StereoBuffer render_song(const Score& score, int rate);

}  // namespace songtool
