/*
 * Computes the fade percentages, volume curves, play-list length and bar widths as plain
 * arithmetic with no players or state: the tick turns a fade's position into a percentage with
 * FadePercent, passes it to one of the four curves and rounds the result down with WholeVolume.
 */
#include "playback/FadeCurves.h"

#include <algorithm>

namespace reduduz {

int UserVolumeFor(int barHeight) noexcept
{
    const long product = static_cast<long>(barHeight) * SilentVolume;
    long quotient = product / VolumeBarRange;
    // Integer division truncates toward zero, so a negative product with a remainder is lowered by
    // one to give the floor, for example -7 / 2445 gives -1, not 0.
    if (product % VolumeBarRange != 0 && product < 0) {
        --quotient;
    }
    return static_cast<int>(quotient);
}

double FadePercent(int reference, int length, double position) noexcept
{
    if (length <= 0) {
        return 0.0;
    }
    // Example: reference 100, length 10, position 104 gives (100 + 10 - 104) x 100 / 10 = 60; a
    // position before the reference would exceed 100 and is clamped.
    const double p = (reference + length - position) * 100.0 / length;
    return std::clamp(p, 0.0, 100.0);
}

double CrossFadeOldVolume(double p, int v) noexcept
{
    return std::max((v + 4000.0) * p / 100.0 - 4000.0, static_cast<double>(SilentVolume));
}

double CrossFadeNewVolume(double p, int v) noexcept
{
    // For a negative v, 0.6 x v lies above v, so the min holds the new song at v once the curve
    // reaches it, before p gets to 0.
    return std::min((v - (v + 4000.0) * p / 100.0) * 0.6, static_cast<double>(v));
}

double FadeOutVolume(double p, int v) noexcept
{
    return std::max((v + 6000.0) * p / 100.0 - 6000.0, static_cast<double>(SilentVolume));
}

double FadeInVolume(double p, int v) noexcept
{
    return std::min((v - (v + 6000.0) * p / 100.0) * 0.8, static_cast<double>(v));
}

long PlaylistLength(long remaining, std::span<const int> queuedLengths, bool autoFading,
                    int fadingStart, FadeCounting counting) noexcept
{
    long total = remaining;
    const std::size_t n = queuedLengths.size();
    if (autoFading && (n > 0 || counting == FadeCounting::Always)) {
        total -= fadingStart;
    }
    // Example: remaining 100, queued {200, 180}, auto-fading, fadingStart 10 gives 100 - 10 + 200
    // - 10 + 180 = 460, one fadingStart for each of the two transitions.
    for (std::size_t i = 1; i <= n; ++i) {
        total += queuedLengths[i - 1];
        if (autoFading && i != n) {
            total -= fadingStart;
        }
    }
    return total;
}

int PositionBarWidth(double position, double duration) noexcept
{
    if (!(duration > 0.0)) {
        return 0;
    }
    return static_cast<int>(std::floor(PositionBarRange / 100.0 * (position * 100.0 / duration)));
}

}  // namespace reduduz
