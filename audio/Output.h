// Where the mixed sound goes. An output fixes the rate, then, once started, calls
// Mixer::mix() from its own thread (or, for ManualOutput, from render()) until stopped.
#pragma once

#include "audio/Voice.h"

namespace reduduz::audio {

class Mixer;

/// Frames the outputs take from the mixer at a time, at 48 kHz (about 43 ms): each take is a
/// wake-up of the output's thread, and a pause or a volume change is heard at most about two
/// takes later.
inline constexpr int OutputPeriodFrames = 2048;

class Output {
public:
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// Frames per second the output takes.
    [[nodiscard]] virtual int rate() const noexcept = 0;
    /// How the voices must be fed for this output.
    [[nodiscard]] virtual FeedMode feedMode() const noexcept { return FeedMode::Thread; }
    /// Begins taking sound from `mixer`, which outlives the output's use of it.
    virtual void start(Mixer& mixer) = 0;
    /// Takes no more sound; mix() is not running once this returns.
    virtual void stop() noexcept = 0;

protected:
    Output() = default;
};

}  // namespace reduduz::audio
