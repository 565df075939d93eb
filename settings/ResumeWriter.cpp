#include "settings/ResumeWriter.h"

#include <cstring>
#include <iostream>

#include "base/AtomicFile.h"

namespace reduduz {

ResumeWriter::ResumeWriter(std::filesystem::path file, SongFileIdentifier identify)
    : file_(std::move(file)), identify_(std::move(identify))
{
}

ResumeWriter::~ResumeWriter()
{
    Finish();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ResumeWriter::Post(ResumeState state) noexcept
{
    try {
        {
            std::lock_guard lock(mutex_);
            // The thread first: a state in the mailbox with no thread to take it would hold
            // Finish() for ever.
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { Run(); });
            }
            mailbox_ = std::move(state);
        }
        wake_.notify_one();
    } catch (const std::exception& error) {
        // No memory or no thread: this state is lost, the next one may get through.
        std::cerr << "reduduz: cannot keep the resume state: " << error.what() << '\n';
    }
}

void ResumeWriter::Finish() noexcept
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !mailbox_ && !writing_; });
}

int ResumeWriter::Written() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

int ResumeWriter::Failed() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

void ResumeWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return mailbox_.has_value() || ending_; });
        if (!mailbox_) {
            return;
        }
        ResumeState state = std::move(*mailbox_);
        mailbox_.reset();
        writing_ = true;
        lock.unlock();
        Write(std::move(state));
        lock.lock();
        writing_ = false;
        if (!mailbox_) {
            idle_.notify_all();
        }
    }
}

void ResumeWriter::Write(ResumeState state)
{
    const auto fill = [this](SongFileId& song) {
        if (auto found = identify_(song.path)) {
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
        error = WriteFileAtomically(file_, SerializeResumeState(state), FileAccess::OwnerOnly, AtLink::ReplaceLink);
    } catch (const std::exception&) {
        error = ENOMEM;
    }
    std::lock_guard lock(mutex_);
    if (error == 0) {
        ++written_;
    } else {
        ++failed_;
        if (error != lastError_) {
            std::cerr << "reduduz: cannot write the resume state " << file_.string() << ": "
                      << std::strerror(error) << '\n';
        }
    }
    lastError_ = error;
}

}  // namespace reduduz
