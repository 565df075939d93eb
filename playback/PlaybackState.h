// What the playing side of the main window holds: which player plays, the queue of six, the
// fade flags and the counters of the displays. Window thread only.
#pragma once

#include <array>
#include <cstdint>

namespace reduduz {

/// Number of queue slots, `playlist(0)` .. `playlist(5)`.
inline constexpr int QueueSlots = 6;

/// What `aktuell` shows while no song is loaded: the mark of the idle state.
inline constexpr const char* NoSongText = "- no song selected -";

struct PlaybackState {
    std::int16_t ActivePlayer = 0;  ///< the instance that plays the current song
    std::int16_t OtherPlayer = 0;   ///< during a cross-fade, the instance of the old song
    /// Song numbers, slot 0 next; 0 is free. Song numbers reach 99,999, so they are ints.
    std::array<int, QueueSlots> Queue{};
    std::int16_t QueueLength = 0;
    int CurrentSong = 0;
    std::int16_t CrossFading = 0;
    std::int16_t FadingOut = 0;
    std::int16_t FadingIn = 0;
    bool Playing = false;
    int FadeReference = 0;  ///< seconds: the position of the old song the cross-fade is measured from
    /// Seconds: the position of the current song a fade-out or fade-in is measured from. Apart
    /// from the cross-fade's, so that either can start while the other runs.
    int ManualFadeReference = 0;
    std::int16_t CancelBarActive = 0;
    std::int16_t CancelCountdown = 0;
    std::int16_t AnimationFrame = 0;  ///< 0 .. 23
};

}  // namespace reduduz
