// A wake-up call between threads: one side calls notify(), the other sleeps in wait()
// until a notify() it has not seen yet. Nothing polls, and a notify() that comes between
// seen() and wait() is not lost. notify() takes no lock (a futex wake at most), so the
// output's real-time thread may call it.
#pragma once

#include <atomic>
#include <cstdint>

namespace reduduz::audio {

class Wake {
public:
    /// The count to hand to wait(): take it before looking for work.
    [[nodiscard]] std::uint32_t seen() const noexcept { return count_.load(std::memory_order_acquire); }
    /// Sleeps until a notify() after `seen` (returns at once if one came already).
    void wait(std::uint32_t seen) const noexcept { count_.wait(seen, std::memory_order_acquire); }
    void notify() noexcept
    {
        count_.fetch_add(1, std::memory_order_release);
        count_.notify_all();
    }

private:
    std::atomic<std::uint32_t> count_{0};
};

}  // namespace reduduz::audio
