// Whole-file reads and all-or-nothing writes for the jukebox's small files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace reduduz {

enum class FileAccess {
    OwnerOnly,  ///< mode 0600, whatever the old file had (the settings key holds a secret)
    AsBefore,   ///< the old file's mode; 0666 less the umask for a new file
};

/// What a write does where a symbolic link stands in the file's place.
enum class AtLink {
    /// The user's files (the settings, dirs.dat, groups.dat): a set-up may keep them elsewhere
    /// through a link, which stays; its target gets the new contents.
    WriteTarget,
    /// The program's own files (resume.dat, loudness.dat): never written through a link. The
    /// new file takes the link's place and the link's target is neither opened nor changed, so
    /// a link planted in the folder cannot make the program (perhaps run as root) overwrite
    /// another file. Replacing rather than refusing keeps the jukebox's state saved.
    ReplaceLink,
};

/// Replaces the file by the given contents through a temporary file in the same directory,
/// flushed to disk and renamed over the old one, so that a crash or a full disk leaves either
/// the old file or the new one, never a mix. The temporary file has no name until it is
/// complete, so a crash while writing leaves nothing behind (RemoveStaleTemporaryFiles covers
/// the moment between naming and renaming, and file systems without unnamed files). Returns 0,
/// or the errno of the step that failed; on failure the old file is untouched and no temporary
/// file is left behind. A file that may not be written (read-only) is not replaced; a symbolic
/// link is handled as `atLink` says.
[[nodiscard]] int WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                      FileAccess access, AtLink atLink) noexcept;

/// Removes the temporary files that writes of this file left behind when their process died
/// between naming the temporary file and renaming it: files named like ours for this file,
/// beside it (or beside the file a symbolic link points to), plain, of this user, and locked by
/// no living process. Nothing else is touched; failures are ignored. Call it at start.
void RemoveStaleTemporaryFiles(const std::filesystem::path& file) noexcept;

/// Reads a whole file into contents. Returns 0, or the errno of the step that failed (EFBIG
/// when the file is longer than limit bytes), or kNotAPlainFile (ErrorText.h) when anything
/// but a plain file stands at the path: that is refused without waiting, never read.
[[nodiscard]] int ReadWholeFile(const std::filesystem::path& file, std::string& contents,
                                std::size_t limit) noexcept;

}  // namespace reduduz
