/*
 * Times each storage call of a decode thread with one atomic mark: begin() stores the start time,
 * end() swaps it back to Idle and keeps the longest duration, and abandon() swaps it to Abandoned
 * from another thread. Because end() needs its compare-exchange to succeed, a thread given up
 * mid-call throws instead of going on.
 */
#include "audio/ReadWatch.h"

#include <algorithm>
#include <utility>

namespace reduduz::audio {

std::int64_t ReadWatch::now() const noexcept
{
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now().time_since_epoch()).count();
    return std::max<std::int64_t>(ns, 1);  // never Idle or Abandoned
}

void ReadWatch::begin() noexcept
{
    began_ = now();
    since_.store(began_, std::memory_order_release);
}

void ReadWatch::end()
{
    const std::int64_t ended = now();
    // From the mark this call set: the window thread may have replaced it with Abandoned.
    std::int64_t began = began_;
    if (!since_.compare_exchange_strong(began, Idle, std::memory_order_acq_rel)) {
        throw ReadAbandoned{};
    }
    // Only calls that ended normally count toward longest_.
    longest_ = std::max(longest_, ended - began_);
}

ReadWatch::Duration ReadWatch::takeLongest() noexcept
{
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(std::exchange(longest_, 0)));
}

ReadWatch::Duration ReadWatch::stalledFor() const noexcept
{
    const std::int64_t began = since_.load(std::memory_order_acquire);
    if (began == Idle || began == Abandoned) {
        return Duration::zero();
    }
    // The max with 0 keeps a clock reading earlier than the mark from giving a negative stall.
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(std::max<std::int64_t>(0, now() - began)));
}

bool ReadWatch::abandon(Duration limit) noexcept
{
    std::int64_t began = since_.load(std::memory_order_acquire);
    if (began == Idle || began == Abandoned ||
        now() - began < std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count()) {
        return false;
    }
    // Fails if end() set Idle meanwhile, so a call that has just returned is not given up.
    return since_.compare_exchange_strong(began, Abandoned, std::memory_order_acq_rel);
}

}  // namespace reduduz::audio
