// What the jukebox knows of its songs' loudness, and the thread that measures them.
//
// Threads and lock order: one mutex guards everything shared; nobody holds it for longer than
// a map lookup or a copy of the cache's text (never over a measurement, a stat or a file write).
// - The window thread calls Start() (which reads the cache file, once, at the start),
//   MeasureFirst(), Known(), MedianGain() and Stop(). The first three never wait on the
//   storage or on measuring: they answer from memory.
// - The measuring thread (started by Start()) runs at the lowest priority the system has
//   (SCHED_IDLE, and the idle I/O class), so it only uses what playing and the window leave.
//   It first compares every catalogue song with the cache (one stat each), then measures the songs it does not know, one after another; a song asked for with
//   MeasureFirst() jumps ahead and cuts off the catalogue song being measured (which is
//   measured again later). With nothing to do it sleeps on a condition variable. It writes
//   the cache when it runs out of work, at most once a minute while it works, and at the end.
// - LoadNow(), MeasureNow() and SaveNow() do the same work on the caller's thread, for a tool
//   that runs without the measuring thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/FileSource.h"
#include "loudness/LoudnessCache.h"

namespace reduduz::loudness {

class LoudnessCatalogue {
public:
    /// Name of the measuring thread, as the system shows it.
    static constexpr const char* ThreadName = "rz-loudness";
    /// The measuring thread writes the cache at most this often while it works.
    static constexpr std::chrono::seconds SaveInterval{60};

    /// Keeps the measurements in `cacheFile`; tells problems with it on `diagnostics`. Songs
    /// are read through `files`, which outlives the catalogue and its thread.
    explicit LoudnessCatalogue(std::filesystem::path cacheFile, std::ostream& diagnostics = std::cerr,
                               audio::FileSource& files = audio::SystemFiles());
    /// Stop().
    ~LoudnessCatalogue();
    LoudnessCatalogue(const LoudnessCatalogue&) = delete;
    LoudnessCatalogue& operator=(const LoudnessCatalogue&) = delete;

    /// Window thread, at the start: reads the cache file (one small read, as the settings are
    /// read), then starts the measuring thread on the catalogue's song files. Once only.
    void Start(std::vector<std::string> songs);
    /// Window thread: the song was queued or chosen to play; it is measured before the others.
    void MeasureFirst(const std::string& path);
    /// Window thread: the song's measurement; nullopt while it is not known yet, and for a
    /// file nothing can be decoded from. Never waits. Until the measuring thread has compared
    /// a song with the cache (the first moments after the start) the cache's word is taken,
    /// so that a song carried on after a restart keeps its level; a file changed since is
    /// measured again once the comparison finds it.
    [[nodiscard]] std::optional<Measurement> Known(const std::string& path) const;
    /// Window thread: the median even-loudness gain of the songs measured so far, in this run
    /// or an earlier one; 0 when none is. The gain to start a song with whose own is not known
    /// yet. Never waits: it is kept up to date as measurements arrive.
    [[nodiscard]] int MedianGain() const;
    /// Window thread: ends the measuring thread, cutting off a measurement before its next
    /// read, and waits for it to write the cache. Returns at once when it was never started.
    void Stop() noexcept { (void)Stop(std::chrono::steady_clock::time_point::max()); }
    /// The same, waiting only until `deadline`. Returns false when the thread is still inside
    /// one system call then (storage that does not answer): it is left to end with the
    /// program, and the catalogue must then never be destroyed.
    [[nodiscard]] bool Stop(std::chrono::steady_clock::time_point deadline) noexcept;

    /// Caller's thread: reads the cache file (see LoudnessCache::Load).
    void LoadNow();
    /// Caller's thread: the song's measurement from the cache when it holds the file as it is
    /// now, else measured here. nullopt when the file is missing or holds nothing we decode.
    [[nodiscard]] std::optional<Measurement> MeasureNow(const std::string& path);
    /// Caller's thread: writes the cache when it holds something new; returns 0 or an errno.
    int SaveNow();

    /// Songs measured (not found in the cache) in this run, for tests and benchmarks.
    [[nodiscard]] int MeasuredCount() const;

private:
    enum class Work { None, Check, Measure, First };
    // The song's state in this run; `cut` ends a measurement early (MeasureCut).
    std::optional<Measurement> Settle(const std::string& path, const std::atomic<bool>& cut);
    void Run();
    Work TakeWork(std::unique_lock<std::mutex>& lock, std::vector<std::string>& paths);
    void CheckSongs(const std::vector<std::string>& paths);
    void SaveIfChanged(std::unique_lock<std::mutex>& lock);

    const std::filesystem::path cacheFile_;
    std::ostream& diagnostics_;
    audio::FileSource& files_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    LoudnessCache cache_;
    std::unordered_map<std::string, std::optional<Measurement>> known_;  ///< settled in this run
    std::deque<std::string> first_;                                      ///< newest first
    std::vector<std::string> songs_;
    std::size_t nextCheck_ = 0;
    std::vector<std::string> unknown_;  ///< checked songs the cache does not hold, to measure
    std::size_t nextUnknown_ = 0;
    Work working_ = Work::None;
    bool changed_ = false;
    bool stopping_ = false;
    int measured_ = 0;
    int lastSaveError_ = 0;
    std::chrono::steady_clock::time_point lastSave_;
    std::atomic<bool> cut_{false};
    std::atomic<bool> neverCut_{false};
    bool loaded_ = false;
    std::atomic<bool> ended_{false};  ///< the measuring thread has left Run()
    std::thread thread_;
};

}  // namespace reduduz::loudness
