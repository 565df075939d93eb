// Keeps the resume state file up to date without the window thread ever waiting on storage.
//
// Threads: Post() and Finish() are called from one thread (the window thread); the writing
// happens on a thread of this object's own, started by the first Post(). The two meet in a
// mailbox of one state guarded by a mutex: a newer state replaces one not yet written (only
// the latest matters), and the writer sleeps on a condition variable while the mailbox is
// empty. The writer looks up the songs' sizes and modification times (a stat of a file on
// a slow disk must not hold up the window), then replaces the file atomically, so a kill at
// any moment leaves the last whole state.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "settings/ResumeFile.h"

namespace reduduz {

class ResumeWriter {
public:
    /// `identify` fills in the songs' sizes and modification times before each write.
    explicit ResumeWriter(std::filesystem::path file, SongFileIdentifier identify = IdentifySongFile);
    /// Writes what is still in the mailbox, then ends the thread.
    ~ResumeWriter();
    ResumeWriter(const ResumeWriter&) = delete;
    ResumeWriter& operator=(const ResumeWriter&) = delete;

    /// Hands a state over to be written (only the paths of its songs are read); returns at
    /// once. Never throws.
    void Post(ResumeState state) noexcept;

    /// Waits until every posted state is written: for the end of the program, when the last
    /// state must be on disk before the process goes.
    void Finish() noexcept;

    /// States written so far, and those whose write failed (for tests and diagnostics).
    [[nodiscard]] int Written() const;
    [[nodiscard]] int Failed() const;

private:
    void Run();
    void Write(ResumeState state);

    const std::filesystem::path file_;
    const SongFileIdentifier identify_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  ///< a state arrived, or the writer is to end
    std::condition_variable idle_;  ///< the mailbox is empty and nothing is being written
    std::optional<ResumeState> mailbox_;
    bool writing_ = false;
    bool ending_ = false;
    int written_ = 0;
    int failed_ = 0;
    int lastError_ = 0;  ///< the errno last told on stderr, so that one fault is told once
    std::thread thread_;
};

}  // namespace reduduz
