#include "tagcheck/TailCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "settings/FileIo.h"
#include "tagcheck/Repair.h"

namespace reduduz {

namespace {

/// The new file: removed again unless it was renamed into the file's place.
class NewFile {
public:
    NewFile(int directoryFd, const std::string& forName)
        : directoryFd_(directoryFd), fd_(CreateBeside(directoryFd, forName, name_, error_)), created_(fd_.Get() >= 0)
    {
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        fd_.Close();
        if (created_ && !renamed_) {
            ::unlinkat(directoryFd_, name_.c_str(), 0);
        }
    }

    [[nodiscard]] int Fd() const noexcept { return fd_.Get(); }
    [[nodiscard]] int OpenError() const noexcept { return error_; }
    int Close() noexcept { return fd_.Close(); }

    int RenameOver(const std::string& name) noexcept
    {
        if (::renameat(directoryFd_, name_.c_str(), directoryFd_, name.c_str()) != 0) {
            return errno;
        }
        renamed_ = true;
        return 0;
    }

private:
    /// A fresh file named ".NAME.repair-PID-COUNT" in the directory; its descriptor, or -1 with
    /// `error` set.
    static int CreateBeside(int directoryFd, const std::string& forName, std::string& name, int& error)
    {
        static std::atomic<unsigned> counter{0};
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            name = "." + forName + ".repair-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            // Exclusive and never through a link: whatever lies in the directory is left alone.
            fd = ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        error = fd < 0 ? errno : 0;
        return fd;
    }

    int directoryFd_;
    std::string name_;
    int error_ = 0;
    FileDescriptor fd_;
    bool created_ = false;
    bool renamed_ = false;
};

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

}  // namespace

int ReplaceWithTail(const OpenedFile& file, std::uint64_t start,
                    const std::function<void()>& chunkCopied)
{
    const auto length = static_cast<std::uint64_t>(file.status.st_size);
    NewFile repaired(file.directoryFd, file.name);
    if (repaired.Fd() < 0) {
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
        (void)::fchown(repaired.Fd(), file.status.st_uid, file.status.st_gid);
    }
    if (::fchmod(repaired.Fd(), file.status.st_mode & 07777) != 0) {
        return errno;
    }
    if (::fsync(repaired.Fd()) != 0) {
        return errno;
    }
    if (int error = repaired.Close(); error != 0) {
        return error;
    }
    // The new file's bytes are on disk before the rename, so whenever the rename reaches the
    // disk the name holds a whole file, old or repaired; the directory needs no sync of its own.
    return repaired.RenameOver(file.name);
}

}  // namespace reduduz
