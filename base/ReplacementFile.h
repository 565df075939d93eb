// A new version of a file, written beside it and put in its place with one rename, so that the
// name holds the whole old file or the whole new one at every moment.
//
// The new file has no name while it is written (O_TMPFILE): a process that dies meanwhile
// leaves nothing behind. It gets a temporary name ".NAME<mark>PID-COUNT-TICKS" only when it is
// complete and flushed, just before the rename. File systems without unnamed files, and
// systems where one cannot be linked (no /proc), get the named kind: the temporary name from
// the start. Whenever the file has a name, its writer holds a lock (flock) on it, so that
// RemoveStaleTemporaries can tell a copy left by a dead process from one being written.
// Plain POSIX; one thread per object.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/FileIo.h"

namespace reduduz {

enum class TemporaryKind {
    Unnamed,  ///< no name until Replace(); try first
    Named,    ///< the temporary name from the start; where Unnamed is unavailable
};

class ReplacementFile {
public:
    /// Creates the new file for `name` in the open directory `directoryFd` (which must stay open
    /// while this object lives), with `mode` less the umask. See OpenError().
    ReplacementFile(int directoryFd, std::string name, std::string_view mark, TemporaryKind kind,
                    mode_t mode) noexcept;
    /// Closes the file; a temporary name that was not renamed into place is removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    [[nodiscard]] int Fd() const noexcept { return fd_.Get(); }
    /// 0 when the file was created, else the errno of its creation.
    [[nodiscard]] int OpenError() const noexcept { return openError_; }
    /// True when the unnamed kind failed for want of support (creating or naming the file), so
    /// that the write should be done again with the named kind.
    [[nodiscard]] bool UnnamedUnavailable() const noexcept { return unnamedUnavailable_; }

    /// Flushes the file to disk, names it (unnamed kind) and renames it over `name`. Returns 0 or
    /// the errno of the step that failed; then `name` is untouched.
    [[nodiscard]] int Replace() noexcept;

private:
    int directoryFd_;
    std::string name_;
    std::string mark_;
    std::string temporary_;  ///< the temporary name while it exists
    int openError_ = 0;
    bool unnamedUnavailable_ = false;
    FileDescriptor fd_;

    int Create(TemporaryKind kind, mode_t mode) noexcept;
};

/// Whose temporary files RemoveStaleTemporaries may take.
enum class StaleOwner {
    ThisUser,         ///< only files of this process's user
    AnyWhenRoot,      ///< as root any user's (a root writer gives its copy the old file's owner)
};

/// Removes the temporary files of `mark` that writers left when they died between naming and
/// renaming: in the open directory, named ".NAME<mark>" and digits and dashes, where NAME is
/// `forName` (any name when it is empty); plain files of an allowed owner, locked by no living
/// process. Nothing else is touched; failures are ignored.
void RemoveStaleTemporaries(int directoryFd, std::string_view forName, std::string_view mark,
                            StaleOwner owner = StaleOwner::ThisUser) noexcept;

}  // namespace reduduz
