#include "loudness/LoudnessCatalogue.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "audio/Player.h"
#include "base/AtomicFile.h"

namespace reduduz::loudness {

namespace {

// Linux's I/O priority classes (linux/ioprio.h, which glibc does not wrap).
constexpr int IoprioWhoProcess = 1;
constexpr int IoprioClassShift = 13;
constexpr int IoprioClassIdle = 3;

/// The calling thread runs only when nothing else wants the processor, and reads only when
/// nothing else wants the disk. Where the system refuses, it runs as it is.
void LowerToIdlePriority() noexcept
{
    sched_param parameters{};
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
    // "Who" 0 with IOPRIO_WHO_PROCESS is the calling thread: I/O priorities are per thread.
    syscall(SYS_ioprio_set, IoprioWhoProcess, 0, IoprioClassIdle << IoprioClassShift);
}

// Songs compared with the cache per turn of the measuring thread: a MeasureFirst() waits at
// most for this many stats.
constexpr std::size_t CheckBatch = 64;

}  // namespace

LoudnessCatalogue::LoudnessCatalogue(std::filesystem::path cacheFile, std::ostream& diagnostics,
                                     audio::FileSource& files)
    : cacheFile_(std::move(cacheFile)), diagnostics_(diagnostics), files_(files)
{
}

LoudnessCatalogue::~LoudnessCatalogue()
{
    Stop();
}

void LoudnessCatalogue::Start(std::vector<std::string> songs)
{
    if (!loaded_) {
        LoadNow();
    }
    {
        const std::lock_guard lock(mutex_);
        songs_ = std::move(songs);
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    }
}

void LoudnessCatalogue::MeasureFirst(const std::string& path)
{
    const std::lock_guard lock(mutex_);
    if (known_.contains(path)) {
        return;
    }
    first_.push_front(path);
    if (working_ == Work::Measure) {
        cut_.store(true);  // a catalogue song can wait; it is measured again afterwards
    }
    wake_.notify_one();
}

std::optional<Measurement> LoudnessCatalogue::Known(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    if (const auto found = known_.find(path); found != known_.end()) {
        return found->second;
    }
    const KnownSong* kept = cache_.FindByPath(path);
    return kept == nullptr ? std::nullopt : kept->measurement;
}

int LoudnessCatalogue::MedianGain() const
{
    const std::lock_guard lock(mutex_);
    return cache_.MedianGain();
}

bool LoudnessCatalogue::Stop(std::chrono::steady_clock::time_point deadline) noexcept
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        cut_.store(true);
        wake_.notify_one();
    }
    if (!thread_.joinable()) {
        return true;
    }
    // Only at the end of the program: a short poll is simpler than one more wake-up call.
    while (!ended_.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended_.load()) {
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

int LoudnessCatalogue::MeasuredCount() const
{
    const std::lock_guard lock(mutex_);
    return measured_;
}

void LoudnessCatalogue::LoadNow()
{
    LoudnessCache loaded = LoudnessCache::Load(cacheFile_, diagnostics_);
    const std::lock_guard lock(mutex_);
    cache_ = std::move(loaded);
    loaded_ = true;
}

std::optional<Measurement> LoudnessCatalogue::MeasureNow(const std::string& path)
{
    return Settle(path, neverCut_);
}

int LoudnessCatalogue::SaveNow()
{
    std::unique_lock lock(mutex_);
    SaveIfChanged(lock);
    return lastSaveError_;
}

std::optional<Measurement> LoudnessCatalogue::Settle(const std::string& path, const std::atomic<bool>& cut)
{
    const std::optional<SongKey> key = KeyOfSong(path);
    if (!key) {
        return std::nullopt;  // not there (now): nothing to keep
    }
    {
        const std::lock_guard lock(mutex_);
        if (const KnownSong* song = cache_.Find(path, *key)) {
            known_.insert_or_assign(path, song->measurement);
            return song->measurement;
        }
    }
    KnownSong song{*key, std::nullopt};
    try {
        song.measurement = MeasureSong(path, cut, files_);
    } catch (const PlayerError&) {
        // Kept as one we cannot decode, until the file changes.
    }
    const std::lock_guard lock(mutex_);
    known_.insert_or_assign(path, song.measurement);
    cache_.Put(path, song);
    changed_ = true;
    ++measured_;
    return song.measurement;
}

void LoudnessCatalogue::CheckSongs(const std::vector<std::string>& paths)
{
    std::vector<std::pair<std::string, std::optional<SongKey>>> keys;
    keys.reserve(paths.size());
    for (const std::string& path : paths) {
        keys.emplace_back(path, KeyOfSong(path));
    }
    const std::lock_guard lock(mutex_);
    for (auto& [path, key] : keys) {
        if (!key) {
            continue;
        }
        if (const KnownSong* song = cache_.Find(path, *key)) {
            known_.insert_or_assign(path, song->measurement);
        } else {
            cache_.Remove(path);  // no longer the file it was measured as
            unknown_.push_back(std::move(path));
        }
    }
}

LoudnessCatalogue::Work LoudnessCatalogue::TakeWork(std::unique_lock<std::mutex>& lock,
                                                    std::vector<std::string>& paths)
{
    paths.clear();
    working_ = Work::None;
    for (;;) {
        if (stopping_) {
            return Work::None;
        }
        cut_.store(false);
        while (!first_.empty()) {
            std::string path = std::move(first_.front());
            first_.pop_front();
            if (!known_.contains(path)) {
                paths.push_back(std::move(path));
                return working_ = Work::First;
            }
        }
        if (nextCheck_ < songs_.size()) {
            const std::size_t end = std::min(songs_.size(), nextCheck_ + CheckBatch);
            for (; nextCheck_ < end; ++nextCheck_) {
                if (!known_.contains(songs_[nextCheck_])) {
                    paths.push_back(songs_[nextCheck_]);
                }
            }
            return working_ = Work::Check;
        }
        while (nextUnknown_ < unknown_.size()) {
            const std::string& path = unknown_[nextUnknown_++];
            if (!known_.contains(path)) {
                paths.push_back(path);
                return working_ = Work::Measure;
            }
        }
        SaveIfChanged(lock);
        if (!stopping_ && first_.empty() && nextCheck_ >= songs_.size() && nextUnknown_ >= unknown_.size()) {
            wake_.wait(lock);
        }
    }
}

void LoudnessCatalogue::SaveIfChanged(std::unique_lock<std::mutex>& lock)
{
    if (!changed_) {
        return;
    }
    changed_ = false;
    lastSave_ = std::chrono::steady_clock::now();
    const std::string text = cache_.Serialize();
    lock.unlock();
    const int error = WriteFileAtomically(cacheFile_, text, FileAccess::AsBefore, AtLink::ReplaceLink);
    lock.lock();
    if (error != 0 && error != lastSaveError_) {
        diagnostics_ << "reduduz: cannot write the loudness cache " << cacheFile_.string() << ": "
                     << std::strerror(error) << '\n';
    }
    if (error != 0) {
        changed_ = true;  // tried again with the next save
    }
    lastSaveError_ = error;
}

void LoudnessCatalogue::Run()
{
    pthread_setname_np(pthread_self(), ThreadName);
    LowerToIdlePriority();
    std::vector<std::string> paths;
    std::unique_lock lock(mutex_);
    lastSave_ = std::chrono::steady_clock::now();
    for (;;) {
        const Work work = TakeWork(lock, paths);
        if (work == Work::None) {
            break;
        }
        lock.unlock();
        if (work == Work::Check) {
            CheckSongs(paths);
        } else {
            try {
                (void)Settle(paths.front(), cut_);
            } catch (const MeasureCut&) {
                lock.lock();
                if (work == Work::Measure && nextUnknown_ > 0) {
                    --nextUnknown_;  // measured again once the songs asked for are done
                }
                lock.unlock();
            } catch (const std::exception& error) {
                // Not the file's fault (memory, say): nothing is kept, it is tried at the next start.
                diagnostics_ << "reduduz: cannot measure " << paths.front() << ": " << error.what() << '\n';
            }
        }
        lock.lock();
        if (std::chrono::steady_clock::now() - lastSave_ >= SaveInterval) {
            SaveIfChanged(lock);
        }
    }
    SaveIfChanged(lock);
    ended_.store(true);
}

}  // namespace reduduz::loudness
