// Lets the window thread know when the mixer can no longer be inside a pass that began
// before a voice was halted, so that the voice's ring may be emptied without a lock on
// the real-time path.
//
// The mixer calls enter() and leave() around each pass (odd count = inside). A voice
// stores its new state (sequentially consistent), then calls waitUntilOutside(): any pass
// that began after that store sees the new state, and one already running is waited for.
// A pass only mixes, so the wait is a few microseconds at most.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace reduduz::audio {

class MixEpoch {
public:
    void enter() noexcept { count_.fetch_add(1); }
    void leave() noexcept { count_.fetch_add(1); }

    void waitUntilOutside() const noexcept
    {
        const std::uint64_t seen = count_.load();
        if ((seen & 1U) == 0) {
            return;
        }
        while (count_.load() == seen) {
            std::this_thread::yield();
        }
    }

private:
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace reduduz::audio
