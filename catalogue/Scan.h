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

#include <functional>
#include <optional>
#include <string>

#include "catalogue/Probe.h"
#include "catalogue/SongCatalogue.h"
#include "settings/Settings.h"

namespace reduduz {

/// Called on the scanning thread after every accepted file with the new SongCount. The screen
/// shows ScanningProgressText(songCount) from it, painting at most once per frame.
using SongAcceptedCallback = std::function<void(int songCount)>;

/// Where a scan puts what it finds.
struct ScanTarget {
    SongCatalogue& catalogue;
    ProblemLists& problems;
    SongAcceptedCallback songAccepted = {};
    /// Helper threads that probe files while the walk lists directories; 0 probes every file on
    /// the calling thread in turn. Unset, the scan chooses from the storage it walks.
    std::optional<int> probeThreads = std::nullopt;
    ProbeOptions probeOptions = {};  ///< what the probe accepts (the `Read-ID3v2` setting)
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

/// Every entry of the list, in list order.
void ScanDirectoryList(const DirectoryList& directories, ScanTarget& target);

}  // namespace reduduz
