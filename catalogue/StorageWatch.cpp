/*
 * Keeps one thread's account of storage calls: each call's time of at least kShortestWait counts
 * as waiting, and the rest of the wall time since the watch began counts as computing against the
 * limit. Watches nest per thread through a thread-local pointer, so they must end in the reverse
 * order they began.
 */
#include "catalogue/StorageWatch.h"

#include <time.h>

namespace reduduz::scanning {
namespace {

thread_local StorageWatch* current = nullptr;

}  // namespace

Clock::time_point CoarseNow() noexcept
{
    // The same clock as steady_clock's (CLOCK_MONOTONIC), at the resolution of the timer tick.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                                         std::chrono::nanoseconds(now.tv_nsec)));
}

StorageWatch::StorageWatch(Answers* answers, std::optional<Clock::duration> computeLimit, NowCall now) noexcept
    : answers_(answers),
      computeLimit_(computeLimit),
      now_(now),
      start_(computeLimit ? now() : Clock::time_point{}),
      previous_(current)
{
    current = this;
}

StorageWatch::~StorageWatch() { current = previous_; }

StorageWatch* StorageWatch::Current() noexcept { return current; }

bool StorageWatch::WithinLimit(Clock::time_point now) noexcept
{
    // Giving up is sticky. Example: with a 1 s limit, 1.3 s elapsed and 0.4 s waited, computing is
    // 0.9 s, so calls go on.
    if (!givenUp_ && computeLimit_)
        givenUp_ = now - start_ - waited_ > *computeLimit_;
    return !givenUp_;
}

bool StorageWatch::CallBegins() noexcept
{
    // With neither answers nor a limit, the clock is never read.
    if (answers_ == nullptr && !computeLimit_)
        return true;
    const Clock::time_point now = now_();
    if (!WithinLimit(now))
        return false;
    callStart_ = now;
    if (answers_ != nullptr)
        answers_->CallBegins(now);
    return true;
}

void StorageWatch::CallEnds() noexcept
{
    if (answers_ == nullptr && !computeLimit_)
        return;
    const Clock::time_point now = now_();
    // A shorter call stays in computing time.
    if (now - callStart_ >= kShortestWait)
        waited_ += now - callStart_;
    if (answers_ != nullptr)
        answers_->CallEnds(now);
}

bool StorageWatch::MayGoOn() noexcept
{
    // Once given up, this returns false without reading the clock.
    if (givenUp_ || !computeLimit_)
        return !givenUp_;
    return WithinLimit(now_());
}

}  // namespace reduduz::scanning
