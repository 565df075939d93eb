// Probes files on helper threads while the walk goes on listing directories, and hands the
// results back in the order the files were handed in, so the catalogue and the problem lists
// come out exactly as a probe of one file after the other would make them.
//
// Threads: one owner thread (the walk) calls every member; the helpers only probe. Files are
// handed in through a ring of a fixed number of slots (FilesInFlight), so no more files are in
// flight than the helpers can use. A helper is woken, or started up to the number asked for,
// only when several files wait for one: on a warm file cache the owner and a few helpers keep up
// without a wake per file, on a cold one the files pile up and every helper waits on the disk.
// With HelperStart::WhenStorageWaits none is started before the owner's own probes are seen
// waiting on the storage, so a scan of a warm cache is the owner's alone.
// When the oldest file is not yet taken by a helper, the owner probes it itself instead of
// waiting, so with no helpers at all the files are probed one after the other on the owner thread.
//
// Lock order: there is one mutex; nothing else is locked while it is held. Probing runs outside it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "catalogue/Probe.h"
#include "catalogue/StorageWatch.h"

namespace reduduz {

/// When helpers are started.
enum class HelperStart {
    WhenFilesWait,     ///< whenever several files wait for a prober
    WhenStorageWaits,  ///< likewise, but only once the owner's own probes are seen waiting on the
                       ///< storage: on a warm file cache a probe is work for the processor, which
                       ///< the owner alone does best (helpers add hand-overs and compete with it)
};

/// How the pool probes each file.
struct ProbeSetup {
    ProbeOptions options = {};
    ProbeFileCall probeFile = {};  ///< probes instead of ProbeFileAt when set
    /// Where the probes' storage calls are noted (StorageWatch.h), if anywhere.
    scanning::Answers* answers = nullptr;
    /// A probe that computes this long on one file, its waits on the storage not counted, is
    /// refused every further call, so it gives the file up; none, no limit.
    std::optional<scanning::Clock::duration> computeLimit = std::nullopt;
};

class ProbePool {
public:
    /// Up to `helperThreads` helpers (0: the owner probes alone), started as `start` says; every
    /// file is probed as `setup` says.
    ProbePool(int helperThreads, ProbeSetup setup, HelperStart start = HelperStart::WhenFilesWait);
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;
    /// Stops the helpers after the file each is probing; results not taken are dropped.
    ~ProbePool();

    /// The most files handed in and not yet taken, with that many helpers.
    [[nodiscard]] static std::size_t FilesInFlight(int helperThreads) noexcept;

    /// True when no further file can be handed in before the oldest result is taken.
    [[nodiscard]] bool Full() const noexcept { return tail_ - head_ == slots_.size(); }
    /// True when every file handed in has had its result taken.
    [[nodiscard]] bool Empty() const noexcept { return tail_ == head_; }

    /// Hands in the file `name` of the open directory `directoryFd`; both must stay valid until
    /// its result is taken. Must not be called when Full().
    void Submit(int directoryFd, const char* name);

    /// The result of the oldest file handed in and not yet taken, once it is probed (by a helper
    /// or, if none has taken it yet, right here). Must not be called when Empty(). Rethrows what
    /// the probe of that file threw.
    [[nodiscard]] ProbeResult TakeOldest();

    /// Helpers running now; at most the number asked for.
    [[nodiscard]] int HelperCount() const noexcept { return static_cast<int>(helpers_.size()); }

private:
    struct Slot {
        int directoryFd = -1;
        const char* name = nullptr;
        ProbeResult result;
        std::exception_ptr error;
        bool done = false;
    };

    void Probe(Slot& slot) const noexcept;
    void ProbeOnOwner(Slot& slot) noexcept;
    void StartHelperIfUseful();
    void HelperLoop();

    const ProbeSetup setup_;          // set before any helper starts, read by all
    std::vector<Slot> slots_;         // file number n lives in slots_[n % size]
    std::size_t wantedHelpers_;
    // Owner thread only: whether helpers may be started, and the owner's slow probes less its
    // quick ones (never below 0) until then.
    bool storageWaits_;
    int slowProbes_ = 0;

    // Counters of files handed in: [head_, claimed_) are being probed or done, [claimed_, tail_)
    // wait for a prober. Written only under mutex_; Full() and Empty() read them on the owner
    // thread, which is the only one that writes head_ and tail_.
    std::uint64_t head_ = 0;
    std::uint64_t claimed_ = 0;
    std::uint64_t tail_ = 0;
    std::mutex mutex_;
    std::condition_variable work_;      // helpers wait here for files
    std::condition_variable finished_;  // the owner waits here for the oldest file
    int idleHelpers_ = 0;
    bool ownerWaiting_ = false;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;  // joined by the destructor before any member goes
};

}  // namespace reduduz
