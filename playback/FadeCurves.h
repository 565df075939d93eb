// The rules of the fades and displays as pure functions: the fade percentage, the volume
// curves, the user volume of the volume bar and the play-list length. No state, no players.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "audio/Player.h"

namespace reduduz {
/// Height of `lautstaerke2` at which the volume is silent.
inline constexpr int VolumeBarRange = 2445;
/// Width of the position bar `balken1`, and of `balken2` at the end of a song, in twips.
inline constexpr int PositionBarRange = 4980;

/// UserVolume: floor(height x -6000 / 2445) for the height of `lautstaerke2` in twips.
[[nodiscard]] int UserVolumeFor(int barHeight) noexcept;

/// Rounds to the nearest whole number, halves to the even neighbour.
[[nodiscard]] inline long RoundHalfEven(double value) noexcept { return std::lrint(value); }

/// How far a fade has come, 100 at its start down to 0 at its end:
/// (reference + length - position) x 100 / length, clamped to 0 .. 100. A length of 0 or
/// below has no duration, so such a fade stands at its end (0).
[[nodiscard]] double FadePercent(int reference, int length, double position) noexcept;

// The four curves, for percentage p and user volume v, in hundredths of a decibel (not yet
// rounded down to a whole number).
[[nodiscard]] double CrossFadeOldVolume(double p, int v) noexcept;  ///< v at 100, -4000 at 0
[[nodiscard]] double CrossFadeNewVolume(double p, int v) noexcept;  ///< -2400 at 100, rises to v
[[nodiscard]] double FadeOutVolume(double p, int v) noexcept;       ///< v at 100, -6000 at 0
[[nodiscard]] double FadeInVolume(double p, int v) noexcept;        ///< -4800 at 100, rises to v

/// A volume as a player takes it: rounded down to a whole number.
[[nodiscard]] inline int WholeVolume(double volume) noexcept { return static_cast<int>(std::floor(volume)); }

/// How the play-list length counts the automatic cross-fades.
enum class FadeCounting {
    QueuedOnly,  ///< the engine: one `Fading_Start` per transition, none with an empty queue
    Always,      ///< the position bar: one more for the current song, also with an empty queue
};

/// Seconds until the queue has played out: `remaining` of the current song plus the lengths
/// of the queued songs, less `fadingStart` per automatic cross-fade when auto-fading is on.
[[nodiscard]] long PlaylistLength(long remaining, std::span<const int> queuedLengths, bool autoFading,
                                  int fadingStart, FadeCounting counting) noexcept;

/// Width of `balken2` for a position: floor(PositionBarRange / 100 x (position x 100 / duration)); 0 for
/// a duration that is not above 0.
[[nodiscard]] int PositionBarWidth(double position, double duration) noexcept;

}  // namespace reduduz
