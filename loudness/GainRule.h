// The even-loudness gain of a measured song.
#pragma once

#include "loudness/Meter.h"

namespace reduduz::loudness {

/// Every song is brought to this integrated loudness (the ReplayGain 2.0 reference).
inline constexpr double TargetLufs = -18.0;
/// ... unless its loudest sample would then reach above this at full volume.
inline constexpr double PeakCeilingDbfs = -1.0;
/// ... and no song is lifted by more than this: a near-silent one (hiss, a hidden track's
/// pause) would otherwise come out as loud static.
inline constexpr double MaxLiftDb = 12.0;
/// ... and none is lowered by more than this: no real song is that loud, but a damaged cache
/// may say so.
inline constexpr double MaxCutDb = 100.0;

/// The gain in hundredths of a decibel that brings `song` to TargetLufs, lowered as far as
/// needed to keep its sample peak at or below PeakCeilingDbfs, within -MaxCutDb and MaxLiftDb. 0
/// for a song without a loudness (silence, too short to measure) or without a sample above
/// zero.
[[nodiscard]] int EvenLoudnessGain(const Measurement& song) noexcept;

}  // namespace reduduz::loudness
