#include "loudness/GainRule.h"

#include <algorithm>
#include <cmath>

namespace reduduz::loudness {

int EvenLoudnessGain(const Measurement& song) noexcept
{
    if (!std::isfinite(song.loudnessLufs) || !(song.samplePeak > 0.0) || !std::isfinite(song.samplePeak)) {
        return 0;
    }
    const double toTarget = TargetLufs - song.loudnessLufs;
    const double toCeiling = PeakCeilingDbfs - 20.0 * std::log10(song.samplePeak);
    // Rounded down, so that the hundredths never lift the peak past the ceiling.
    const double gain = std::max(std::min({toTarget, toCeiling, MaxLiftDb}), -MaxCutDb);
    return static_cast<int>(std::floor(gain * 100.0 + 1e-9));
}

}  // namespace reduduz::loudness
