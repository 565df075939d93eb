#include "catalogue/Scan.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/DirectoryListing.h"
#include "catalogue/Probe.h"
#include "catalogue/ProbePool.h"
#include "catalogue/StorageWatch.h"

namespace reduduz {
namespace {

using scanning::Answers;
using scanning::Clock;
using scanning::DirectoryListing;
using scanning::StorageCall;
using scanning::StorageWatch;

// The path of a directory list entry: from its fifth character on.
std::string EntryPath(const std::string& entry)
{
    return entry.size() > 4 ? entry.substr(4) : std::string();
}

void JoinPath(std::string& out, std::string_view directory, std::string_view name)
{
    out.assign(directory);
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
}

// Puts a probed file where the scan keeps it: the catalogue (up to its limit) or a problem list.
void RecordInto(ScanTarget& target, const std::string& path, ProbeResult&& probed)
{
    ProblemLists& problems = target.problems;
    switch (probed.outcome) {
    case ProbeOutcome::Accepted: {
        SongCatalogue& catalogue = target.catalogue;
        if (catalogue.SongCount() >= MaxSongCount) {
            ++catalogue.overflowCount;
            return;
        }
        catalogue.songs.push_back(Song{std::move(probed.title), std::move(probed.artist),
                                       probed.genreCode, path, 0, probed.lengthSeconds});
        if (target.songAccepted)
            target.songAccepted(catalogue.SongCount());
        break;
    }
    case ProbeOutcome::Damaged:
        problems.damagedFiles.push_back(path);
        break;
    case ProbeOutcome::Untagged:
        problems.untaggedFiles.push_back(path);
        break;
    case ProbeOutcome::Id3v2:
        problems.id3v2Files.push_back(path);
        break;
    case ProbeOutcome::ExtraData:
        problems.extraDataFiles.push_back(path);
        break;
    case ProbeOutcome::NotAFile:
        break;
    }
}

// Where a Scanner hands each probed file, in walk order, with its path.
using FoundFile = std::function<void(const std::string& path, ProbeResult&& probed)>;

// How a scan reaches the storage: its directories and its probe.
struct ScanSetup {
    int helperThreads = 0;
    HelperStart helperStart = HelperStart::WhenFilesWait;
    ProbeSetup probe;
    OpenDirectoryCall openDirectory;
};

// Lists directories in walk order and hands their files to the probe pool, passing the results
// on in the same order. A directory stays open until the result of its last file is passed on,
// since the helpers open its files relative to it.
class Scanner {
public:
    Scanner(const ScanSetup& setup, FoundFile found)
        : found_(std::move(found)),
          openDirectory_(setup.openDirectory),
          pool_(setup.helperThreads, setup.probe, setup.helperStart)
    {
    }

    // Lists `directory` and hands its files to the pool; false when it cannot be entered. With
    // `subdirectories`, that gets the names of its subdirectories.
    bool ScanFiles(const std::string& directory, std::vector<std::string>* subdirectories)
    {
        std::unique_ptr<DirectoryListing> listing = SpareListing();
        if (!listing->Open(directory, openDirectory_)) {
            Recycle(std::move(listing));
            return false;
        }
        if (subdirectories != nullptr)
            *subdirectories = listing->Subdirectories();
        if (listing->FileCount() == 0) {
            Recycle(std::move(listing));
            return true;
        }
        const DirectoryListing& files = *listing;
        probing_.push_back(std::move(listing));
        for (std::size_t i = 0; i < files.FileCount(); ++i) {
            while (pool_.Full())
                RecordOldest();
            pool_.Submit(files.Fd(), files.File(i));
        }
        return true;
    }

    // Passes on every file handed in so far.
    void Finish()
    {
        while (!pool_.Empty())
            RecordOldest();
    }

private:
    std::unique_ptr<DirectoryListing> SpareListing()
    {
        if (spare_.empty())
            return std::make_unique<DirectoryListing>();
        std::unique_ptr<DirectoryListing> listing = std::move(spare_.back());
        spare_.pop_back();
        return listing;
    }

    void RecordOldest()
    {
        ProbeResult probed = pool_.TakeOldest();
        DirectoryListing& listing = *probing_.front();
        JoinPath(path_, listing.Path(), listing.FileName(recorded_));
        found_(path_, std::move(probed));
        if (++recorded_ == listing.FileCount()) {
            recorded_ = 0;
            Recycle(std::move(probing_.front()));
            probing_.pop_front();
        }
    }

    // Closes the listing and keeps it for its buffers, unless enough are kept already: a run of
    // small directories can have many listings open at once.
    void Recycle(std::unique_ptr<DirectoryListing> listing)
    {
        constexpr std::size_t kSpares = 4;
        listing->Close();
        if (spare_.size() < kSpares)
            spare_.push_back(std::move(listing));
    }

    FoundFile found_;
    OpenDirectoryCall openDirectory_;
    // Directories with files in the pool, in walk order; the first holds the oldest file, of
    // which `recorded_` files are passed on.
    std::deque<std::unique_ptr<DirectoryListing>> probing_;
    std::size_t recorded_ = 0;
    std::vector<std::unique_ptr<DirectoryListing>> spare_;  // closed, see Recycle
    std::string path_;
    ProbePool pool_;  // last: its helpers stop before the listings they read go
};

// How many helpers probe files below `path`. On a cold cache each probe waits on the storage, so
// the more requests are on the way at once, the better the storage can order and overlap them:
// a local disk gains up to a few dozen; a network share answers each one late, so there more are
// worth sending. The threads only wait, so their number is not bound to the processors.
int ChosenProbeThreads(const std::string& path) noexcept
{
    constexpr int kLocal = 32;
    constexpr int kNetwork = 64;
    struct statfs status {};
    {
        const StorageCall call;
        if (::statfs(path.c_str(), &status) != 0)
            return kLocal;
    }
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and the like)
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
        return kNetwork;
    default:
        return kLocal;
    }
}

// The setup for a scan of `path` into `target`, its probes' storage calls noted in `answers`
// (when given). With its own choice of helpers the scan starts them only when the files come
// from the storage; a count that is given is started as files wait, warm cache or not.
ScanSetup SetupFor(const ScanTarget& target, const std::string& path, Answers* answers = nullptr)
{
    return ScanSetup{target.probeThreads ? std::max(*target.probeThreads, 0) : ChosenProbeThreads(path),
                     target.probeThreads ? HelperStart::WhenFilesWait : HelperStart::WhenStorageWaits,
                     ProbeSetup{target.probeOptions, target.probeFile, answers, target.probeComputeLimit},
                     target.openDirectory};
}

// Hands each found file straight to the target.
FoundFile RecordingInto(ScanTarget& target)
{
    return [&target](const std::string& path, ProbeResult&& probed) { RecordInto(target, path, std::move(probed)); };
}

void Walk(Scanner& scanner, const std::string& root)
{
    struct Level {
        std::string path;
        std::vector<std::string> subdirectories;
        std::size_t next = 0;
    };
    std::vector<std::string> subdirectories;
    if (!scanner.ScanFiles(root, &subdirectories))
        return;
    std::vector<Level> levels;
    levels.push_back(Level{root, std::move(subdirectories)});
    std::string child;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subdirectories.size()) {
            levels.pop_back();
            continue;
        }
        JoinPath(child, level.path, level.subdirectories[level.next++]);
        if (scanner.ScanFiles(child, &subdirectories))
            levels.push_back(Level{child, std::move(subdirectories)});  // `level` dangles now
    }
}

void ScanEntry(Scanner& scanner, const std::string& entry)
{
    const std::string path = EntryPath(entry);
    if (entry.compare(0, 3, "(S)") == 0)
        scanner.ScanFiles(path, nullptr);
    else
        Walk(scanner, path);
}

}  // namespace

std::string ScanningProgressText(int songCount)
{
    // The count is written with one leading space, where a minus sign would stand.
    return "                 scanning songs...please wait... ( " + std::to_string(songCount) + " )";
}

bool PathExists(const std::string& path) noexcept
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

void ScanDirectory(const std::string& directory, ScanTarget& target)
{
    Scanner scanner(SetupFor(target, directory), RecordingInto(target));
    scanner.ScanFiles(directory, nullptr);
    scanner.Finish();
}

void WalkDirectoryTree(const std::string& root, ScanTarget& target)
{
    Scanner scanner(SetupFor(target, root), RecordingInto(target));
    Walk(scanner, root);
    scanner.Finish();
}

void ScanDirectoryListEntry(const std::string& entry, ScanTarget& target)
{
    Scanner scanner(SetupFor(target, EntryPath(entry)), RecordingInto(target));
    ScanEntry(scanner, entry);
    scanner.Finish();
}

namespace {

// One entry of the directory list scanned on a thread of its own, shared by that thread and the
// one that waits for it; whichever ends last frees it.
struct EntryScan {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, ProbeResult>> found;  // not yet recorded
    bool done = false;
    std::exception_ptr error;
    std::atomic<bool> abandoned{false};
    Answers answers;
};

// Thrown on the entry's thread once nobody waits for it any more.
struct ScanAbandoned {};

void RunEntryScan(const std::shared_ptr<EntryScan>& scan, const std::string& entry, const ScanSetup& base,
                  std::optional<int> probeThreads)
{
    try {
        // This thread's listings and probes report to the one that waits for it.
        const StorageWatch watch(&scan->answers);
        ScanSetup setup = base;
        const std::string path = EntryPath(entry);
        if (!probeThreads)
            setup.helperThreads = ChosenProbeThreads(path);  // asks the storage: on this thread
        Scanner scanner(setup, [&scan](const std::string& found, ProbeResult&& probed) {
            if (scan->abandoned.load())
                throw ScanAbandoned{};
            const std::lock_guard lock(scan->mutex);
            scan->found.emplace_back(found, std::move(probed));
            if (scan->found.size() == 1)
                scan->changed.notify_one();
        });
        ScanEntry(scanner, entry);
        scanner.Finish();
    } catch (const ScanAbandoned&) {
    } catch (...) {
        const std::lock_guard lock(scan->mutex);
        scan->error = std::current_exception();
    }
    const std::lock_guard lock(scan->mutex);
    scan->done = true;
    scan->changed.notify_one();
}

// What the target held before an entry, so that the entry can be taken out again.
struct TargetSizes {
    explicit TargetSizes(const ScanTarget& target)
        : songs(target.catalogue.songs.size()),
          overflow(target.catalogue.overflowCount),
          damaged(target.problems.damagedFiles.size()),
          untagged(target.problems.untaggedFiles.size()),
          id3v2(target.problems.id3v2Files.size()),
          extraData(target.problems.extraDataFiles.size())
    {
    }

    void RestoreIn(ScanTarget& target) const
    {
        target.catalogue.songs.resize(songs);
        target.catalogue.overflowCount = overflow;
        target.problems.damagedFiles.resize(damaged);
        target.problems.untaggedFiles.resize(untagged);
        target.problems.id3v2Files.resize(id3v2);
        target.problems.extraDataFiles.resize(extraData);
    }

    std::size_t songs;
    int overflow;
    std::size_t damaged, untagged, id3v2, extraData;
};

// Scans one entry on its own thread and records what it finds here, as it comes. Returns false,
// with nothing of the entry left in the target, when its storage stays silent for the limit;
// its thread is then left to end whenever the storage answers.
bool ScanEntryWatched(const std::string& entry, ScanTarget& target)
{
    const TargetSizes before(target);
    auto scan = std::make_shared<EntryScan>();
    std::thread worker([scan, entry, setup = SetupFor(target, "", &scan->answers), threads = target.probeThreads] {
        RunEntryScan(scan, entry, setup, threads);
    });
    const auto leave = [&] {
        scan->abandoned.store(true);
        worker.detach();
    };
    std::vector<std::pair<std::string, ProbeResult>> batch;
    bool told = false;  // the waiting was reported for the current silence
    std::unique_lock lock(scan->mutex);
    while (!scan->done || !scan->found.empty()) {
        if (!scan->found.empty()) {
            batch.swap(scan->found);
            lock.unlock();
            try {
                for (auto& [path, probed] : batch)
                    RecordInto(target, path, std::move(probed));
            } catch (...) {
                leave();
                throw;
            }
            batch.clear();
            lock.lock();
            continue;
        }
        // Quiet: waiting for an answer, or a probe that cannot stop (see Answers).
        const Clock::time_point last = scan->answers.QuietSince();
        const Clock::time_point now = Clock::now();
        if (now - last >= target.silentFolderLimit) {
            lock.unlock();
            leave();
            before.RestoreIn(target);
            return false;
        }
        if (now - last < target.waitingShownAfter) {
            told = false;
        } else if (!told && target.waitingFor) {
            told = true;
            lock.unlock();
            try {
                target.waitingFor(EntryPath(entry));
            } catch (...) {
                leave();
                throw;
            }
            lock.lock();
            continue;
        }
        scan->changed.wait_until(lock, last + (told ? target.silentFolderLimit : std::min(target.waitingShownAfter, target.silentFolderLimit)));
    }
    lock.unlock();
    worker.join();
    if (scan->error)
        std::rethrow_exception(scan->error);
    return true;
}

}  // namespace

std::vector<std::string> ScanDirectoryList(const DirectoryList& directories, ScanTarget& target)
{
    std::vector<std::string> silent;
    for (const std::string& entry : directories.entries) {
        if (!ScanEntryWatched(entry, target))
            silent.push_back(EntryPath(entry));
    }
    return silent;
}

std::string WaitingForFolderText(const std::string& folder, int songCount)
{
    return "                 waiting for " + folder + "... ( " + std::to_string(songCount) + " )";
}

std::string SilentFoldersText(const std::vector<std::string>& folders)
{
    std::string text = folders.size() == 1 ? "This music folder did not answer, so its songs are not listed this time:\n"
                                           : "These music folders did not answer, so their songs are not listed this time:\n";
    for (const std::string& folder : folders)
        text += "\n" + folder;
    text += "\n\nThe next start tries again.";
    return text;
}

}  // namespace reduduz
