#include "settings/ResumeWriter.h"

#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "base/AtomicFile.h"

namespace reduduz {

/// What the writer thread uses: owned by the writer and by its thread together, so that a
/// thread left at work at the end still has it.
struct ResumeWriter::Shared {
    Shared(std::filesystem::path f, SongFileIdentifier i) : file(std::move(f)), identify(std::move(i)) {}

    const std::filesystem::path file;
    const SongFileIdentifier identify;
    std::mutex mutex;
    std::condition_variable wake;  ///< a state arrived, or the writer is to end
    std::condition_variable idle;  ///< the mailbox is empty and nothing is being written
    std::optional<ResumeState> mailbox;
    bool writing = false;
    bool ending = false;
    int written = 0;
    int failed = 0;
    int lastError = 0;  ///< the errno last told on stderr, so that one fault is told once
};

ResumeWriter::ResumeWriter(std::filesystem::path file, SongFileIdentifier identify)
    : shared_(std::make_shared<Shared>(std::move(file), std::move(identify)))
{
}

ResumeWriter::~ResumeWriter()
{
    const auto now = std::chrono::steady_clock::now();
    const bool done = Finish(gaveUp_ ? now : now + EndWaitLimit);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ending = true;
    }
    shared_->wake.notify_one();
    if (!thread_.joinable()) {
        return;
    }
    if (done) {
        thread_.join();
    } else {
        thread_.detach();  // it keeps what it needs; the write lands if the storage answers
    }
}

void ResumeWriter::Post(ResumeState state) noexcept
{
    try {
        {
            std::lock_guard lock(shared_->mutex);
            // The thread first: a state in the mailbox with no thread to take it would hold
            // Finish() for ever.
            if (!thread_.joinable()) {
                thread_ = std::thread([shared = shared_] { Run(shared); });
            }
            shared_->mailbox = std::move(state);
        }
        shared_->wake.notify_one();
    } catch (const std::exception& error) {
        // No memory or no thread: this state is lost, the next one may get through.
        std::cerr << "reduduz: cannot keep the resume state: " << error.what() << '\n';
    }
}

bool ResumeWriter::Finish(std::chrono::steady_clock::time_point deadline) noexcept
{
    std::unique_lock lock(shared_->mutex);
    const auto idle = [this] { return !shared_->mailbox && !shared_->writing; };
    const bool done = deadline == std::chrono::steady_clock::time_point::max()
                          ? (shared_->idle.wait(lock, idle), true)
                          : shared_->idle.wait_until(lock, deadline, idle);
    gaveUp_ = gaveUp_ || !done;
    return done;
}

int ResumeWriter::Written() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->written;
}

int ResumeWriter::Failed() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->failed;
}

void ResumeWriter::Run(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->mailbox.has_value() || shared->ending; });
        if (!shared->mailbox) {
            return;
        }
        ResumeState state = std::move(*shared->mailbox);
        shared->mailbox.reset();
        shared->writing = true;
        lock.unlock();
        Write(*shared, std::move(state));
        lock.lock();
        shared->writing = false;
        if (!shared->mailbox) {
            shared->idle.notify_all();
        }
    }
}

void ResumeWriter::Write(Shared& shared, ResumeState state)
{
    const auto fill = [&shared](SongFileId& song) {
        if (auto found = shared.identify(song.path)) {
            song = std::move(*found);
        } else {
            // A song that is gone cannot come back; written as it is, it will not match.
            song.size = 0;
            song.modifiedNs = 0;
        }
    };
    int error = 0;
    try {
        if (state.current) {
            fill(*state.current);
        }
        for (SongFileId& song : state.queue) {
            fill(song);
        }
        error = WriteFileAtomically(shared.file, SerializeResumeState(state), FileAccess::OwnerOnly,
                                    AtLink::ReplaceLink);
    } catch (const std::exception&) {
        error = ENOMEM;
    }
    std::lock_guard lock(shared.mutex);
    if (error == 0) {
        ++shared.written;
    } else {
        ++shared.failed;
        if (error != shared.lastError) {
            std::cerr << "reduduz: cannot write the resume state " << shared.file.string() << ": "
                      << std::strerror(error) << '\n';
        }
    }
    shared.lastError = error;
}

}  // namespace reduduz
