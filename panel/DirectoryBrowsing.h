// What the drive chooser and the directory browser of the control panel offer, read from the
// file system without a window. Linux has no drive letters: the "drives" are the root, the
// home folder and the disks mounted for users under /media, /run/media and /mnt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reduduz {

struct DriveChoice {
    std::string label;           ///< what the chooser shows: "/", "Home" or the disk's folder name
    std::filesystem::path path;  ///< where the browser goes
};

/// True for the mount point of a disk a user mounted or plugged in (a USB stick, a second
/// disk): one below /media, /run/media or /mnt.
[[nodiscard]] bool IsUserMountPoint(const std::filesystem::path& mountPoint);

/// The choices in the order shown: the root, the home folder (when it is not the root), then
/// each user mount point, sorted, without repeats.
[[nodiscard]] std::vector<DriveChoice> DriveChoices(const std::filesystem::path& home,
                                                    std::vector<std::filesystem::path> mountPoints);

/// One row of the directory browser.
struct BrowserRow {
    std::filesystem::path path;
    std::string name;  ///< the folder's own name; "/" for the root
    int depth = 0;     ///< 0 for the root, one more per level
    bool open = false;  ///< the open folder or one of its ancestors
};

/// The rows for an open folder: the root and every ancestor down to the folder itself, then its
/// subfolders (hidden ones left out) sorted by name ignoring case. nullopt when the folder
/// cannot be listed; the path is made absolute and "." / ".." are resolved first.
[[nodiscard]] std::optional<std::vector<BrowserRow>> BrowserRows(const std::filesystem::path& folder);

}  // namespace reduduz
