// Brings a rendered song to its loudness: measured as EBU R128 does, with
// its true peaks held under a ceiling, faded in and out.
#pragma once

#include <cstddef>

#include "synth.h"

namespace songtool {

// The loudness every song is brought to and the ceiling of its true peaks.
inline constexpr double kTargetLufs = -16.0;
inline constexpr double kPeakCeilingDbtp = -1.0;

// Integrated loudness (LUFS) and true peak (dBTP), as libebur128 measures them.
struct Loudness {
    double integrated = 0;
    double true_peak = 0;
};

// Measures buffer's integrated loudness and, unless only loudness is asked
// for, its true peak (else -inf).
Loudness measure(const StereoBuffer& buffer, bool peaks = true);

// The level under which a song's end counts as silent, and how long it may
// be silent before auto-next or a loop moves on.
inline constexpr double kQuietDbfs = -40.0;
inline constexpr double kLongestQuietEnd = 0.8;

// Takes the rumble and any drift of the zero line out of buffer: a
// second-order Butterworth high-pass at hz.
void high_pass(StereoBuffer& buffer, double hz);

// The finished song: raw scaled by gain_db, its peaks limited to
// ceiling_db (sample peaks, with a short look-ahead so no peak is clipped),
// faded in over a few milliseconds and, from frame fade_from (where the
// last note ends and only its decay rings), out to silence on its last frame.
StereoBuffer master(const StereoBuffer& raw, double gain_db, double ceiling_db,
                    std::size_t fade_from);

// Masters raw so that it measures kTargetLufs within 0.2 LU and
// its true peak stays headroom_db under kPeakCeilingDbtp, fading out from
// frame fade_from; returns the result and what it measures.
StereoBuffer master_to_target(const StereoBuffer& raw, double headroom_db, std::size_t fade_from,
                              Loudness& measured);

// Seconds at the end of buffer whose samples all lie under kQuietDbfs.
double quiet_end(const StereoBuffer& buffer);

}  // namespace songtool
