// dirs.dat and groups.dat: the music directories and the genre groups, 8-bit text with CR LF
// line ends. Each file starts with its count as " N "; then come the directory entries one per
// line, or for each group its name line and its membership line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/DataLocation.h"
#include "settings/Settings.h"

namespace reduduz {

/// Fills both lists from their files; a missing file gives an empty list. A file shorter than
/// its count says gives the entries that are there; a count outside the signed 16-bit range is
/// clamped to it, and a negative one reads as 0.
void ReadDataFiles(DirectoryList& directories, GenreGroups& groups, const DataLocation& location);

struct DataFileError {
    std::filesystem::path file;
    int error = 0;  ///< errno of the failing step
};

/// Writes dirs.dat, then groups.dat, each atomically. Stops at the first file that cannot be
/// written and reports it; that file and every file after it keep their old contents.
[[nodiscard]] std::optional<DataFileError> WriteDataFiles(const DirectoryList& directories,
                                                          const GenreGroups& groups,
                                                          const DataLocation& location);

/// The exact bytes of dirs.dat. An entry holding a comma or a line break is written in double
/// quotes (unless it also holds a double quote), so that it reads back whole.
[[nodiscard]] std::string FormatDirectoryFile(const DirectoryList& directories);
/// The exact bytes of groups.dat.
[[nodiscard]] std::string FormatGroupFile(const GenreGroups& groups);

[[nodiscard]] DirectoryList ParseDirectoryFile(std::string_view text);
[[nodiscard]] GenreGroups ParseGroupFile(std::string_view text);

/// True when the path names an existing ordinary file that is not hidden (its name does not
/// begin with a dot); any failure gives false.
[[nodiscard]] bool FileExists(const std::filesystem::path& path) noexcept;

}  // namespace reduduz
