// dirs.dat and groups.dat: the music directories and the genre groups, 8-bit text with CR LF
// line ends. Each file starts with its count as " N "; then come the directory entries one per
// line, or for each group its name line and its membership line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileDamage.h"
#include "settings/DataLocation.h"
#include "settings/Settings.h"

namespace reduduz {

/// The largest dirs.dat or groups.dat that is read; a larger one is refused (EFBIG).
inline constexpr std::size_t DataFileLimit = 64 << 20;

/// Fills both lists from their files; a missing file gives an empty list. A UTF-8 byte order
/// mark is skipped. A file shorter than its count says gives the entries that are there; a
/// count outside the signed 16-bit range is clamped to it, and a negative one reads as 0.
/// Returns the files that were not read whole (lines past the count, a line cut at a comma, a
/// blank line taken as an entry, fewer entries than counted, a file that cannot be read, a
/// folder, named pipe or device in a file's place), with what was not read.
std::vector<FileDamage> ReadDataFiles(DirectoryList& directories, GenreGroups& groups,
                                      const DataLocation& location);

struct DataFileError {
    std::filesystem::path file;
    int error = 0;  ///< errno of the failing step
};

/// Writes dirs.dat, then groups.dat, each atomically. A file that its reader would not read
/// whole is first kept where KeptCopyPath says (one that cannot be read is moved there). Stops
/// at the first file that
/// cannot be written, or whose damaged old contents cannot be kept, and reports it; that file
/// and every file after it keep their old contents.
[[nodiscard]] std::optional<DataFileError> WriteDataFiles(const DirectoryList& directories,
                                                          const GenreGroups& groups,
                                                          const DataLocation& location);

/// The name of a data file with ".bak" added.
[[nodiscard]] std::filesystem::path BackupPath(const std::filesystem::path& file);

/// Where the damaged old contents of a data file are kept at its next save: NAME.bak, the first
/// damaged file, is never replaced, as it may be the only copy of what the user wrote; a later
/// one is kept beside it as NAME.bak.2, replacing an older NAME.bak.2.
[[nodiscard]] std::filesystem::path KeptCopyPath(const std::filesystem::path& file);

/// True when a text item can hold the text and give it back whole: it cannot when the text
/// would need quotes (a comma, a line break, a leading space or quote) and holds a double quote.
[[nodiscard]] bool TextItemCanHold(std::string_view text) noexcept;

/// The exact bytes of dirs.dat. An entry holding a comma or a line break is written in double
/// quotes, so that it reads back whole; one that cannot be held so is left out.
[[nodiscard]] std::string FormatDirectoryFile(const DirectoryList& directories);
/// The exact bytes of groups.dat. A group whose name holds a line break, or whose membership
/// text cannot be held, is left out.
[[nodiscard]] std::string FormatGroupFile(const GenreGroups& groups);

/// What the two formats above leave out, as a message for the user; empty when nothing is.
[[nodiscard]] std::string LeftOutOfDataFilesText(const DirectoryList& directories, const GenreGroups& groups);

/// A data file's contents as read, and what of them was not read, in words.
template <typename List>
struct DataFileRead {
    List list;
    std::vector<std::string> notes;
};
using DirectoryFileRead = DataFileRead<DirectoryList>;
using GroupFileRead = DataFileRead<GenreGroups>;

[[nodiscard]] DirectoryFileRead ReadDirectoryText(std::string_view text);
[[nodiscard]] GroupFileRead ReadGroupText(std::string_view text);
[[nodiscard]] DirectoryList ParseDirectoryFile(std::string_view text);
[[nodiscard]] GenreGroups ParseGroupFile(std::string_view text);

/// True when the path names an existing ordinary file that is not hidden (its name does not
/// begin with a dot); any failure gives false.
[[nodiscard]] bool FileExists(const std::filesystem::path& path) noexcept;

}  // namespace reduduz
