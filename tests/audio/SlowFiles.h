// A file source that answers like slow storage: real files, with a delay before each
// open and read, or reads held until released (a share that stops answering). It counts
// the calls per file and the calls made from one watched thread.
#pragma once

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
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    /// Reads waiting in hold().
    [[nodiscard]] int waiting() const { return waiting_.load(); }

    int open(const std::string& path, int flags) override
    {
        note();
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
            ++reads_[paths_[fd]];
            ++waiting_;
            released_.wait(lock, [&] { return !held_; });
            --waiting_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(readMs.load()));
        return FileSource::readAt(fd, data, bytes, offset, flags);
    }

private:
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
    std::map<int, std::string> paths_;
    std::map<std::string, int> reads_;
};

}  // namespace reduduz::testing
