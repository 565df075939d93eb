// A file source that answers like slow storage: real files, with a delay before each
// open and read, or reads held until released (a share that stops answering). It counts
// the calls per file and the calls made from one watched thread.
//
// A read waits readMs once, or, with readPieceBytes set, readMs for every piece of that many
// bytes it spans in whole pages: a FUSE mount splits a long read into requests of 128 KB,
// each answered as slowly.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "audio/FileSource.h"

namespace reduduz::testing {

class SlowFiles final : public audio::FileSource {
public:
    std::atomic<int> openMs{0};
    std::atomic<int> readMs{0};
    std::atomic<int> readPieceBytes{0};

    /// Calls from this thread are counted in callsFromWatched().
    void watch(std::thread::id thread)
    {
        const std::lock_guard lock(mutex_);
        watched_ = thread;
    }
    [[nodiscard]] int callsFromWatched() const { return fromWatched_.load(); }

    /// Reads of `path` begun so far.
    [[nodiscard]] int readsOf(const std::string& path) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = reads_.find(path);
        return found == reads_.end() ? 0 : found->second;
    }

    /// From now on reads wait until release() (open still answers).
    void hold()
    {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    /// From now on opens and reads of files whose path begins with `prefix` wait until
    /// release(): a share that stopped answering.
    void stopAnswering(const std::string& prefix)
    {
        const std::lock_guard lock(mutex_);
        deadPrefix_ = prefix;
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
            deadPrefix_.clear();
        }
        released_.notify_all();
    }

    /// Moves the clock by which the players time the calls on by `step`, as if that much time
    /// had passed.
    void skip(std::chrono::nanoseconds step) { skippedNs_.fetch_add(step.count()); }
    [[nodiscard]] std::chrono::steady_clock::time_point now() const noexcept override
    {
        return std::chrono::steady_clock::now() + std::chrono::nanoseconds(skippedNs_.load());
    }
    /// Calls waiting in hold() or stopAnswering().
    [[nodiscard]] int waiting() const { return waiting_.load(); }

    int open(const std::string& path, int flags) override
    {
        note();
        {
            std::unique_lock lock(mutex_);
            if (dead(path)) {
                ++waiting_;
                released_.wait(lock, [&] { return !dead(path); });
                --waiting_;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(openMs.load()));
        const int fd = FileSource::open(path, flags);
        const std::lock_guard lock(mutex_);
        paths_[fd] = path;
        return fd;
    }

    ssize_t readAt(int fd, void* data, std::size_t bytes, off_t offset, int flags) override
    {
        note();
        {
            std::unique_lock lock(mutex_);
            const std::string& path = paths_[fd];
            ++reads_[path];
            ++waiting_;
            released_.wait(lock, [&] { return !held_ && !dead(path); });
            --waiting_;
        }
        const std::size_t piece = static_cast<std::size_t>(readPieceBytes.load());
        // Whole pages are asked for: a read that does not begin on a page boundary spans one
        // page more.
        const std::size_t span = static_cast<std::size_t>(offset % 4096) + bytes;
        const std::size_t pieces = piece == 0 ? 1 : std::max<std::size_t>(1, (span + piece - 1) / piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(readMs.load()) * static_cast<long>(pieces));
        return FileSource::readAt(fd, data, bytes, offset, flags);
    }

private:
    // Under mutex_.
    [[nodiscard]] bool dead(const std::string& path) const
    {
        return !deadPrefix_.empty() && path.starts_with(deadPrefix_);
    }

    void note()
    {
        const std::lock_guard lock(mutex_);
        if (std::this_thread::get_id() == watched_) {
            ++fromWatched_;
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id watched_;
    std::atomic<int> fromWatched_{0};
    std::atomic<int> waiting_{0};
    bool held_ = false;
    std::string deadPrefix_;
    std::atomic<std::int64_t> skippedNs_{0};
    std::map<int, std::string> paths_;
    std::map<std::string, int> reads_;
};

}  // namespace reduduz::testing
