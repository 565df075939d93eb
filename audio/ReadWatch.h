// How the storage calls of one decode thread go: when the call under way began, so that the
// window thread sees storage that stopped answering, and how long the calls took, so that the
// decode thread keeps enough sound ahead of a slow one.
//
// A thread stuck in a call can be given up (abandon()): the window thread then goes on with a
// new decode thread, and the old one, should its call ever return, throws ReadAbandoned from
// it and from every later call, so that it leaves without touching the voice again.
//
// Threading: begin(), end(), check() and takeLongest() on the decode thread that owns the
// watch; stalledFor() and abandon() on any thread (the window thread).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "audio/FileSource.h"

namespace reduduz::audio {

class ReadWatch {
public:
    using Duration = std::chrono::steady_clock::duration;

    /// Times the calls by `clock`'s now(), which outlives the watch.
    explicit ReadWatch(FileSource& clock) noexcept : clock_(&clock) {}

    /// Decode thread: throws ReadAbandoned once the thread was given up.
    void check() const
    {
        if (since_.load(std::memory_order_acquire) == Abandoned) {
            throw ReadAbandoned{};
        }
    }
    /// Decode thread: a call that may wait on the storage begins.
    void begin() noexcept;
    /// Decode thread: the call returned. Throws ReadAbandoned when the thread was given up
    /// meanwhile.
    void end();

    /// Decode thread: the longest call since the last take, zero when none.
    [[nodiscard]] Duration takeLongest() noexcept;

    /// Any thread: how long the call under way has lasted; zero when none.
    [[nodiscard]] Duration stalledFor() const noexcept;
    /// Any thread: gives the thread up when it is inside a call that began at least `limit`
    /// ago. True when it did: the thread touches nothing of its voice any more.
    bool abandon(Duration limit) noexcept;

private:
    static constexpr std::int64_t Idle = 0;
    static constexpr std::int64_t Abandoned = -1;

    [[nodiscard]] std::int64_t now() const noexcept;

    FileSource* clock_;
    // Nanoseconds on the clock at which the call under way began (at least 1), Idle, or
    // Abandoned. Only a compare-exchange leaves a call, so the window thread gives up a
    // thread only while it is really inside one.
    std::atomic<std::int64_t> since_{Idle};
    std::int64_t began_ = 0;    // decode thread only: when the call under way began
    std::int64_t longest_ = 0;  // decode thread only
};

}  // namespace reduduz::audio
