// Brings a rendered song to its loudness: measured as EBU R128 does, with
// its true peaks held under a ceiling, faded in and out.
#pragma once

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

// The finished song: raw scaled by gain_db, its peaks limited to
// ceiling_db (sample peaks, with a short look-ahead so no peak is clipped),
// faded in over a few milliseconds and out over its last seconds.
StereoBuffer master(const StereoBuffer& raw, double gain_db, double ceiling_db);

// Masters raw so that it measures kTargetLufs within 0.2 LU and
// its true peak stays headroom_db under kPeakCeilingDbtp; returns the result
// and what it measures.
StereoBuffer master_to_target(const StereoBuffer& raw, double headroom_db, Loudness& measured);

}  // namespace songtool
