// The one way the repair writes a file: the tail of the file from a start offset goes to a new
// file in the same directory, unnamed while it is written (so that a crash leaves no copy of up
// to a whole song behind), which is flushed to disk, given the old file's owner and permissions
// and renamed over it. Plain C++.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace reduduz {

/// An open file and the directory it lies in, as the repair holds them.
struct OpenedFile {
    int directoryFd = -1;  ///< the directory, opened for the new file and the rename
    std::string name;      ///< the file's name in that directory
    int fd = -1;           ///< the file, open for reading
    struct stat status {};  ///< as it was when opened
};

/// What names a repair's copy while it has a name: ".NAME" RepairCopyMark, then digits and dashes.
inline constexpr const char* RepairCopyMark = ".repair-";

/// Replaces the file by its bytes from `start` to the end, copied in chunks of RepairChunkSize
/// (`chunkCopied` runs after each). Returns 0, or the errno of the step that failed; then the
/// file is untouched and the new file is gone. ESTALE means the file changed while it was copied.
[[nodiscard]] int ReplaceWithTail(const OpenedFile& file, std::uint64_t start,
                                  const std::function<void()>& chunkCopied);

/// Removes the copies that repairs killed before their rename left in the open directory, for
/// any file in it; copies being written by a living repair stay.
void RemoveStaleRepairCopies(int directoryFd) noexcept;

}  // namespace reduduz
