// Feeding files to the probe: one directory (ScanDirectory), a directory with everything below
// it (WalkDirectoryTree), or one entry of the directory list, as the start-up does.
//
// Paths are formed as directory + "/" + name (no second "/" when the directory already ends
// with one); that text is what the catalogue and the problem lists hold. Each directory is
// listed once: its ordinary files (hidden ones left out) in name order ignoring case, then, for
// the walk, its subdirectories in the same order. Hidden directories are not walked, and links
// to directories are not followed, so a link back up the tree cannot make the walk endless.
//
// The walk lists directories one after the other, in its order, while a pool of helper threads
// probes the files already listed (ProbePool.h); the results are recorded in walk order on the
// calling thread, so the catalogue, the problem lists and the progress counts are those of a
// probe of one file after the other. Each call returns once all its files are recorded.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Probe.h"
#include "catalogue/SongCatalogue.h"
#include "settings/Settings.h"

namespace reduduz {

/// Called on the scanning thread after every accepted file with the new SongCount. The screen
/// shows ScanningProgressText(songCount) from it, painting at most once per frame.
using SongAcceptedCallback = std::function<void(int songCount)>;

/// Opens a directory for listing as ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) does (the
/// default when empty); tests stand in slow or silent storage with it. It must stay callable
/// as long as a scan left behind may still run (see ScanDirectoryList).
using OpenDirectoryCall = std::function<int(const std::string& path)>;

/// A music folder whose storage has not answered for this long is left out of the scan.
inline constexpr std::chrono::seconds kSilentFolderLimit{15};
/// After this long without an answer the scan says which folder it waits for.
inline constexpr std::chrono::seconds kWaitingShownAfter{2};
/// A probe that computes this long on one file, not counting its waits on the storage, gives
/// the file up: it is listed as damaged.
inline constexpr std::chrono::seconds kProbeComputeLimit{1};

/// Where a scan puts what it finds.
struct ScanTarget {
    SongCatalogue& catalogue;
    ProblemLists& problems;
    SongAcceptedCallback songAccepted = {};
    /// Helper threads that probe files while the walk lists directories; 0 probes every file on
    /// the calling thread in turn. Unset, the scan chooses from the storage it walks.
    std::optional<int> probeThreads = std::nullopt;
    ProbeOptions probeOptions = {};  ///< what the probe accepts (the `Read-ID3v2` setting)
    OpenDirectoryCall openDirectory = {};
    /// Probes each file instead of ProbeFileAt when set; like `openDirectory`, it must stay
    /// callable as long as a scan left behind may still run.
    ProbeFileCall probeFile = {};
    /// How long a probe may compute on one file, its waits on the storage not counted.
    std::chrono::milliseconds probeComputeLimit = kProbeComputeLimit;
    /// ScanDirectoryList: how long a folder may stay silent before it is left out.
    std::chrono::milliseconds silentFolderLimit = kSilentFolderLimit;
    /// ScanDirectoryList, on the calling thread: the folder (the entry's path) has not answered
    /// for `waitingShownAfter`; called once per such silence.
    std::chrono::milliseconds waitingShownAfter = kWaitingShownAfter;
    std::function<void(const std::string& folder)> waitingFor = {};
};

/// "                 scanning songs...please wait... ( 12 )" for 12 songs.
[[nodiscard]] std::string ScanningProgressText(int songCount);

/// True when a file or directory of that path exists; any failure of the test gives false.
[[nodiscard]] bool PathExists(const std::string& path) noexcept;

/// Probes every ordinary file of that one directory into the catalogue or a problem list.
/// A directory that does not exist or cannot be read is skipped without a word.
void ScanDirectory(const std::string& directory, ScanTarget& target);

/// ScanDirectory on root and on every directory below it: pre-order, depth first, each
/// directory's files before its subdirectories. A subdirectory that cannot be entered is passed
/// over.
void WalkDirectoryTree(const std::string& root, ScanTarget& target);

/// One directory list entry: the path from the fifth character on; "(S)" (exactly, as the first
/// three characters) scans that directory alone, anything else walks its whole tree.
void ScanDirectoryListEntry(const std::string& entry, ScanTarget& target);

/// Every entry of the list, in list order, each scanned on a thread of its own while the calling
/// thread records what it finds (so the results are those of ScanDirectoryListEntry). An entry
/// whose storage does not answer for `silentFolderLimit` is left out - nothing of it stays in
/// the target - and its thread is left behind until the storage answers, so nothing waits for
/// it, not even the end of the program. Only the time calls wait on the storage counts, not the
/// time a probe computes: a probe gives up its file after `probeComputeLimit` of computing. A
/// probe that computes for `silentFolderLimit` where it cannot stop (it neither reads nor asks
/// ProbeMayGoOn) leaves the folder quiet that long, and the folder is then left out too, since
/// nothing else would end the wait. A folder that answers slowly but steadily is scanned whole.
/// Returns the paths of the entries left out, in list order.
std::vector<std::string> ScanDirectoryList(const DirectoryList& directories, ScanTarget& target);

/// The progress line while the scan waits for a folder that has not answered for a while.
[[nodiscard]] std::string WaitingForFolderText(const std::string& folder, int songCount);

/// The message after the start-up about the folders that did not answer.
[[nodiscard]] std::string SilentFoldersText(const std::vector<std::string>& folders);

}  // namespace reduduz
