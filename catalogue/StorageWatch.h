// How the scan tells storage that does not answer from a probe that is busy computing.
//
// Every call of the scan that may wait on the storage - opening and reading a directory, asking
// for an entry's kind, opening a file, its fstat, each read of the probe, its close - stands
// inside a StorageCall. The call reports to the StorageWatch installed on its thread, which keeps
// two accounts:
//  - the scan's Answers (when the watch has one): whether a call is waiting and since when the
//    scan last heard from the storage, which the thread that waits for the scan reads to tell a
//    silent folder from a slow one, without counting the time the probe spends computing;
//  - the probe's own time: all of it but its waits on the storage is its computing, and once
//    that passes the watch's limit every further call is refused, so a probe that computes for
//    long on one crafted file fails its next read, and that file is listed as damaged.
//
// A call counts as a wait only when it takes kShortestWait or more. A read answered from the
// file cache takes microseconds of the processor, as computing does, and a loop over millions of
// a crafted file's boxes spends most of its time in such reads; a slow disk or a share answers in
// milliseconds. A probe of a good file makes a handful of calls, so the short waits it counts as
// computing come nowhere near the limit.
//
// The computing time is wall time, not the thread's processor time: the thread's clock costs a
// system call (microseconds on a virtual machine, as much as the rest of a warm probe), the coarse
// monotonic clock some nanoseconds. A probe that is kept off the processor counts as computing
// too, but it takes a whole second of that on one file to give it up.
//
// Threads: a StorageWatch belongs to the thread it is installed on, for its lifetime; Answers is
// written by every thread of one scan and read by the thread that waits for it.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

namespace reduduz::scanning {

using Clock = std::chrono::steady_clock;
/// A clock in steady_clock's time; tests stand in one they move by hand.
using NowCall = Clock::time_point (*)() noexcept;

/// A storage call that takes this long or longer is a wait; a shorter one is counted as
/// computing. Well above a tick of the coarse clock, so that its rounding cannot make a wait of
/// a quick call.
inline constexpr std::chrono::milliseconds kShortestWait{10};

/// steady_clock's time to the last tick of the system timer (a few milliseconds), read without a
/// system call.
[[nodiscard]] Clock::time_point CoarseNow() noexcept;

/// When the storage under one scan was last heard from. Quiet is the time since then that counts
/// against the folder: while a call is waiting, the time since the last answer or since the calls
/// began waiting, whichever is later; while none is, the time since the last call began or
/// ended - nothing else of the scan waits or computes for long, each probe giving up within its
/// computing limit, so that is long only when a probe computes where it cannot give up.
class Answers {
public:
    explicit Answers(Clock::time_point start = CoarseNow()) noexcept : quietSince_(start.time_since_epoch().count()) {}

    // A call that begins while others wait leaves the stamp alone: a new question is no answer.
    // An ending call stamps before it stops counting, so that a call beginning just then either
    // sees it waiting or stamps after it. Each stamp is of its own moment: the order of two
    // threads' stamps can swap only by the few instructions between the clock and the store.
    void CallBegins(Clock::time_point now) noexcept
    {
        if (waiting_.load(std::memory_order_acquire) == 0)
            quietSince_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
        waiting_.fetch_add(1, std::memory_order_acq_rel);
    }

    void CallEnds(Clock::time_point now) noexcept
    {
        quietSince_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }

    /// The time from which the scan counts as quiet.
    [[nodiscard]] Clock::time_point QuietSince() const noexcept
    {
        return Clock::time_point(Clock::duration(quietSince_.load(std::memory_order_relaxed)));
    }

private:
    std::atomic<int> waiting_{0};
    std::atomic<Clock::rep> quietSince_;
};

/// The account of the storage calls made on one thread, installed on it for its lifetime (and
/// taking the place of the one installed before, which it puts back at its end).
class StorageWatch {
public:
    /// Calls report to `answers` when given. With `computeLimit`, calls are refused once the
    /// thread has spent that long outside storage calls since the watch began.
    explicit StorageWatch(Answers* answers, std::optional<Clock::duration> computeLimit = std::nullopt,
                          NowCall now = CoarseNow) noexcept;
    StorageWatch(const StorageWatch&) = delete;
    StorageWatch& operator=(const StorageWatch&) = delete;
    ~StorageWatch();

    /// The watch installed on this thread, or null.
    [[nodiscard]] static StorageWatch* Current() noexcept;

    /// A call begins; false, and nothing noted, when the computing limit is passed.
    [[nodiscard]] bool CallBegins() noexcept;
    void CallEnds() noexcept;

    /// False once the computing limit is passed: a probe's loop asks this where it reads nothing.
    [[nodiscard]] bool MayGoOn() noexcept;

private:
    [[nodiscard]] bool WithinLimit(Clock::time_point now) noexcept;

    Answers* answers_;
    std::optional<Clock::duration> computeLimit_;
    NowCall now_;
    Clock::time_point start_;
    Clock::time_point callStart_{};
    Clock::duration waited_{};
    bool givenUp_ = false;
    StorageWatch* previous_;
};

/// One call that may wait on the storage, noted with the watch on this thread, if any. Check
/// Allowed() before making the call.
class StorageCall {
public:
    StorageCall() noexcept : watch_(StorageWatch::Current())
    {
        if (watch_ != nullptr && !watch_->CallBegins())
            watch_ = nullptr, allowed_ = false;
    }
    StorageCall(const StorageCall&) = delete;
    StorageCall& operator=(const StorageCall&) = delete;
    ~StorageCall()
    {
        if (watch_ != nullptr)
            watch_->CallEnds();
    }

    /// False when the probe on this thread has computed past its limit: the call is not to be made.
    [[nodiscard]] bool Allowed() const noexcept { return allowed_; }

private:
    StorageWatch* watch_;
    bool allowed_ = true;
};

}  // namespace reduduz::scanning
