#include "tagcheck/TailCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/FileIo.h"
#include "base/ReplacementFile.h"
#include "tagcheck/Repair.h"

namespace reduduz {

namespace {

/// Reads exactly n bytes at offset: 0, an errno, or ESTALE where the file now ends sooner.
int ReadAt(int fd, std::uint8_t* buffer, std::size_t n, std::uint64_t offset) noexcept
{
    const ssize_t got = ReadFullyAt(fd, buffer, n, offset);
    if (got < 0) {
        return errno;
    }
    return static_cast<std::size_t>(got) == n ? 0 : ESTALE;  // shorter than when it was opened
}

bool SameFileState(const struct stat& a, const struct stat& b) noexcept
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

/// One copy through a replacement file of the given kind; 0 or errno.
int CopyThrough(const OpenedFile& file, std::uint64_t start, const std::function<void()>& chunkCopied,
                TemporaryKind kind, bool& unnamedUnavailable)
{
    const auto length = static_cast<std::uint64_t>(file.status.st_size);
    ReplacementFile repaired(file.directoryFd, file.name, RepairCopyMark, kind, 0600);
    if (repaired.OpenError() != 0) {
        unnamedUnavailable = repaired.UnnamedUnavailable();
        return repaired.OpenError();
    }

    std::vector<std::uint8_t> buffer(RepairChunkSize);
    for (std::uint64_t done = start; done < length;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(RepairChunkSize, length - done));
        if (int error = ReadAt(file.fd, buffer.data(), chunk, done); error != 0) {
            return error;
        }
        if (int error = WriteAll(repaired.Fd(), buffer.data(), chunk); error != 0) {
            return error;
        }
        done += chunk;
        if (chunkCopied) {
            chunkCopied();
        }
    }

    // Someone writing the file while it was copied would lose what they wrote.
    struct stat now {};
    if (::fstat(file.fd, &now) != 0) {
        return errno;
    }
    if (!SameFileState(now, file.status)) {
        return ESTALE;
    }

    // The old file's owner where we may set it (as root), and its permissions in any case.
    if (file.status.st_uid != ::geteuid() || file.status.st_gid != ::getegid()) {
        // Only root may give a file away; for anyone else it stays theirs. (A (void) cast does
        // not silence the unused-result warning of a fortified build.)
        [[maybe_unused]] const int given = ::fchown(repaired.Fd(), file.status.st_uid, file.status.st_gid);
    }
    if (::fchmod(repaired.Fd(), file.status.st_mode & 07777) != 0) {
        return errno;
    }
    const int error = repaired.Replace();
    unnamedUnavailable = repaired.UnnamedUnavailable();
    return error;
}

}  // namespace

int ReplaceWithTail(const OpenedFile& file, std::uint64_t start, const std::function<void()>& chunkCopied)
{
    bool unnamedUnavailable = false;
    const int error = CopyThrough(file, start, chunkCopied, TemporaryKind::Unnamed, unnamedUnavailable);
    if (!unnamedUnavailable) {
        return error;
    }
    // No unnamed files here: the copy gets its name from the start, and a crash may leave it,
    // for RemoveStaleRepairCopies to take away at the next repair in this folder.
    return CopyThrough(file, start, chunkCopied, TemporaryKind::Named, unnamedUnavailable);
}

void RemoveStaleRepairCopies(int directoryFd) noexcept
{
    RemoveStaleTemporaries(directoryFd, {}, RepairCopyMark, StaleOwner::AnyWhenRoot);
}

}  // namespace reduduz
