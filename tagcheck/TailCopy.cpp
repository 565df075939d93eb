#include "tagcheck/TailCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "tagcheck/Repair.h"

namespace reduduz {

namespace {

/// The new file: removed again unless it was renamed into the file's place.
class NewFile {
public:
    NewFile(int directoryFd, const std::string& forName) : directoryFd_(directoryFd)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = "." + forName + ".repair-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
            // Exclusive and never through a link: whatever lies in the directory is left alone.
            fd_ = ::openat(directoryFd_, name_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        error_ = fd_ < 0 ? errno : 0;
        created_ = fd_ >= 0;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        Close();
        if (created_ && !renamed_) {
            ::unlinkat(directoryFd_, name_.c_str(), 0);
        }
    }

    [[nodiscard]] int Fd() const noexcept { return fd_; }
    [[nodiscard]] int OpenError() const noexcept { return error_; }

    int Close() noexcept
    {
        if (fd_ < 0) {
            return 0;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    int RenameOver(const std::string& name) noexcept
    {
        if (::renameat(directoryFd_, name_.c_str(), directoryFd_, name.c_str()) != 0) {
            return errno;
        }
        renamed_ = true;
        return 0;
    }

private:
    int directoryFd_;
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;
    bool renamed_ = false;
};

int ReadAt(int fd, std::uint8_t* buffer, std::size_t n, std::uint64_t offset) noexcept
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return ESTALE;  // shorter than when it was opened
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int WriteAll(int fd, const std::uint8_t* buffer, std::size_t n) noexcept
{
    while (n > 0) {
        const ssize_t written = ::write(fd, buffer, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        buffer += written;
        n -= static_cast<std::size_t>(written);
    }
    return 0;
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
