// The two voices, one per player instance, mixed into interleaved stereo float at the one
// output rate.
//
// Threading: voices are created and destroyed with the mixer on the window thread; mix()
// runs on the output's thread (see Voice for what each thread may call).
//
// Closing never waits long for the storage: a decode thread still inside a system call
// after CloseWaitLimit is left to the end of the program, with its voice.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/FileSource.h"
#include "audio/MixEpoch.h"
#include "audio/Voice.h"
#include "audio/Wake.h"

namespace reduduz::audio {

class Mixer {
public:
    static constexpr int VoiceCount = 2;

    /// How long closing waits for a decode thread that is inside a read.
    static constexpr std::chrono::milliseconds CloseWaitLimit{500};

    /// The voices open their files through `files`, which outlives the mixer (and, when a
    /// decode thread is left behind, the program's end).
    Mixer(int outputRate, FeedMode mode, FileSource& files = SystemFiles());
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    [[nodiscard]] int rate() const noexcept { return rate_; }
    [[nodiscard]] FeedMode feedMode() const noexcept { return mode_; }
    /// Throws std::out_of_range for an index other than 0 or 1.
    [[nodiscard]] Voice& voice(int index);

    /// Output thread: overwrites `out` (2 floats per frame) with the next frames of sound.
    /// Returns false when nothing will sound in the next pass either until a voice starts
    /// playing: an output may then sleep in waitForStart().
    bool mix(std::span<float> out) noexcept;

    /// Output thread: the count to hand to waitForStart(); take it before mix().
    [[nodiscard]] std::uint32_t starts() const noexcept { return started_.seen(); }
    /// Output thread: sleeps until a voice starts after `seen`, or wakeOutput() is called.
    void waitForStart(std::uint32_t seen) const noexcept { started_.wait(seen); }
    /// Any thread: ends a waitForStart() (an output that stops).
    void wakeOutput() noexcept { started_.notify(); }

    /// Window thread: asks the decode threads to end (the destructor waits for them), so
    /// that they stop reading while the output stops.
    void beginClose() noexcept;
    /// Window thread, once the output has stopped: asks the decode threads to end and waits
    /// for them until `deadline`; a voice whose thread is still inside a call to the storage
    /// then goes with the program. No voice may be used afterwards.
    void close(std::chrono::steady_clock::time_point deadline) noexcept;

    /// FeedMode::Inline: decodes what the next `frames` frames of mix() will take.
    void feedFor(std::size_t frames);

private:
    int rate_;
    FeedMode mode_;
    MixEpoch epoch_;
    Wake started_;
    std::array<std::unique_ptr<Voice>, VoiceCount> voices_;
};

}  // namespace reduduz::audio
