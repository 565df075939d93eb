#include "catalogue/ProbePool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace reduduz {

std::size_t ProbePool::FilesInFlight(int helperThreads) noexcept
{
    // Several files per helper: when the oldest file is slow to come from the disk, or the owner
    // is listing a directory, the helpers go on with the files after it instead of waiting.
    // One for the owner alone.
    const auto helpers = static_cast<std::size_t>(std::max(helperThreads, 0));
    return std::min<std::size_t>(8 * helpers, 256) + 1;
}

ProbePool::ProbePool(int helperThreads, ProbeSetup setup, HelperStart start)
    : setup_(std::move(setup)),
      slots_(FilesInFlight(helperThreads)),
      wantedHelpers_(static_cast<std::size_t>(std::max(helperThreads, 0))),
      storageWaits_(start == HelperStart::WhenFilesWait)
{
    helpers_.reserve(wantedHelpers_);
}

ProbePool::~ProbePool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void ProbePool::Probe(Slot& slot) const noexcept
{
    // The probe's own account of its storage calls, on whichever thread it runs.
    const scanning::StorageWatch watch(setup_.answers, setup_.computeLimit);
    try {
        slot.result = setup_.probeFile ? setup_.probeFile(slot.directoryFd, slot.name, setup_.options)
                                       : ProbeFileAt(slot.directoryFd, slot.name, setup_.options);
    } catch (...) {
        slot.error = std::current_exception();
    }
}

void ProbePool::ProbeOnOwner(Slot& slot) noexcept
{
    if (storageWaits_) {
        Probe(slot);
        return;
    }
    // A probe from the file cache takes some microseconds (tens with the ID3v2 text); one that
    // reads the storage waits for one read or more, a hundred microseconds or more on a fast
    // disk, milliseconds on a spinning one or a share. A few slow ones more than quick ones (a probe held up by other work on the
    // machine now and then does not count) and the files are coming from the storage.
    constexpr auto kSlowProbe = std::chrono::microseconds(100);
    constexpr int kSlowProbesToStart = 4;
    const auto start = std::chrono::steady_clock::now();
    Probe(slot);
    if (std::chrono::steady_clock::now() - start >= kSlowProbe)
        storageWaits_ = ++slowProbes_ >= kSlowProbesToStart;
    else
        slowProbes_ = std::max(slowProbes_ - 1, 0);
}

void ProbePool::Submit(int directoryFd, const char* name)
{
    // A helper is woken or started only when a few files wait for one. On a warm cache the
    // helpers that run keep up, and waking one per file would cost more than its probe; on a
    // cold one the files pile up at once and every helper gets going.
    constexpr std::uint64_t kWaitingToWake = 8;
    bool wake = false;
    bool start = false;
    {
        const std::lock_guard lock(mutex_);
        Slot& slot = slots_[tail_ % slots_.size()];
        slot.directoryFd = directoryFd;
        slot.name = name;
        slot.done = false;
        slot.error = nullptr;
        ++tail_;
        const bool waiting = tail_ - claimed_ >= kWaitingToWake;
        wake = waiting && idleHelpers_ > 0;
        start = waiting && idleHelpers_ == 0 && storageWaits_;
    }
    if (wake)
        work_.notify_one();
    else if (start)
        StartHelperIfUseful();
}

void ProbePool::StartHelperIfUseful()
{
    // Only the owner starts helpers, so the count cannot change under us.
    if (helpers_.size() >= wantedHelpers_)
        return;
    try {
        helpers_.emplace_back([this] { HelperLoop(); });
    } catch (const std::system_error&) {
        wantedHelpers_ = helpers_.size();  // the system gives no more threads: make do
    }
}

ProbeResult ProbePool::TakeOldest()
{
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[head_ % slots_.size()];
    if (claimed_ == head_) {
        // No helper has taken it: probing it here is sooner than waking one.
        ++claimed_;
        lock.unlock();
        ProbeOnOwner(slot);
        lock.lock();
        slot.done = true;
    }
    while (!slot.done) {
        ownerWaiting_ = true;
        finished_.wait(lock);
    }
    ownerWaiting_ = false;
    ++head_;
    lock.unlock();
    if (slot.error)
        std::rethrow_exception(std::exchange(slot.error, nullptr));
    return std::move(slot.result);
}

void ProbePool::HelperLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stopping_ && claimed_ == tail_) {
            ++idleHelpers_;
            work_.wait(lock);
            --idleHelpers_;
        }
        if (stopping_)
            return;
        const std::uint64_t number = claimed_++;
        Slot& slot = slots_[number % slots_.size()];
        lock.unlock();
        Probe(slot);
        lock.lock();
        slot.done = true;
        if (ownerWaiting_ && number == head_)
            finished_.notify_one();
    }
}

}  // namespace reduduz
