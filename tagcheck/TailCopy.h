// The one way the repair writes a file: the tail of the file from a start offset goes to a new
// file in the same directory (created exclusively, never through a link), which is flushed to
// disk, given the old file's permissions and renamed over it. Plain C++.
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

/// Replaces the file by its bytes from `start` to the end, copied in chunks of RepairChunkSize
/// (`chunkCopied` runs after each). Returns 0, or the errno of the step that failed; then the
/// file is untouched and the new file is removed again. ESTALE means the file changed while it
/// was copied.
[[nodiscard]] int ReplaceWithTail(const OpenedFile& file, std::uint64_t start,
                                  const std::function<void()>& chunkCopied);

}  // namespace reduduz
