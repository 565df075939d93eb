// Keeps the resume state file up to date without the window thread ever waiting on storage.
//
// Threads: Post() and Finish() are called from one thread (the window thread); the writing
// happens on a thread of this object's own, started by the first Post(). The two meet in a
// mailbox of one state guarded by a mutex: a newer state replaces one not yet written (only
// the latest matters), and the writer sleeps on a condition variable while the mailbox is
// empty. The writer looks up the songs' sizes and modification times (a stat of a file on
// a slow disk must not hold up the window), then replaces the file atomically, so a kill at
// any moment leaves the last whole state.
//
// A stat of a song on a share that no longer answers may never return. The end of the
// program therefore waits for the writer only until a deadline; a writer still inside such a
// call then is left to finish (or not) with the program. Everything it uses is shared with
// it, so that it outlives this object safely.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "settings/ResumeFile.h"

namespace reduduz {

class ResumeWriter {
public:
    /// How long the destructor waits for a writer that is still at work, when no Finish()
    /// with a deadline has given up on it already.
    static constexpr std::chrono::milliseconds EndWaitLimit{500};

    /// `identify` fills in the songs' sizes and modification times before each write.
    explicit ResumeWriter(std::filesystem::path file, SongFileIdentifier identify = IdentifySongFile);
    /// Waits for what is still in the mailbox (up to EndWaitLimit, nothing more once a
    /// Finish() has given up), then ends the thread; a thread still at work is left to end
    /// with the program.
    ~ResumeWriter();
    ResumeWriter(const ResumeWriter&) = delete;
    ResumeWriter& operator=(const ResumeWriter&) = delete;

    /// Hands a state over to be written (only the paths of its songs are read); returns at
    /// once. Never throws.
    void Post(ResumeState state) noexcept;

    /// Waits until every posted state is written, for as long as that takes.
    void Finish() noexcept { (void)Finish(std::chrono::steady_clock::time_point::max()); }
    /// The same, waiting only until `deadline`: for the end of the program, when the last
    /// state should be on disk before the process goes but storage that does not answer must
    /// not keep it. False when the writer is still at work then; it goes on writing until
    /// the program ends.
    [[nodiscard]] bool Finish(std::chrono::steady_clock::time_point deadline) noexcept;

    /// States written so far, and those whose write failed (for tests and diagnostics).
    [[nodiscard]] int Written() const;
    [[nodiscard]] int Failed() const;

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    static void Write(Shared& shared, ResumeState state);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool gaveUp_ = false;  ///< a Finish() with a deadline found the writer stuck
};

}  // namespace reduduz
