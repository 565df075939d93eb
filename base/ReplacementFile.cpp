#include "base/ReplacementFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

namespace reduduz {

namespace {

/// ".NAME<mark>PID-COUNT-TICKS": hidden, beside the file, and recognisable as ours afterwards.
std::string TemporaryName(const std::string& name, std::string_view mark, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + name + std::string(mark) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string((ticks + attempt) & 0xFFFFFF);
}

/// True for ".NAME<mark>" and digits and dashes; any NAME when `forName` is empty.
bool IsTemporaryName(std::string_view name, std::string_view forName, std::string_view mark)
{
    if (!name.starts_with('.')) {
        return false;
    }
    name.remove_prefix(1);
    if (forName.empty()) {
        const std::size_t at = name.rfind(mark);
        if (at == std::string_view::npos || at == 0) {
            return false;
        }
        name.remove_prefix(at);
    } else {
        if (!name.starts_with(forName)) {
            return false;
        }
        name.remove_prefix(forName.size());
    }
    if (!name.starts_with(mark)) {
        return false;
    }
    name.remove_prefix(mark.size());
    return !name.empty() && name.find_first_not_of("0123456789-") == std::string_view::npos;
}

}  // namespace

ReplacementFile::ReplacementFile(int directoryFd, std::string name, std::string_view mark, TemporaryKind kind,
                                 mode_t mode) noexcept
    : directoryFd_(directoryFd), name_(std::move(name)), mark_(mark), fd_(Create(kind, mode))
{
    if (fd_.Get() >= 0) {
        // A file system without locks makes the clean-up keep the file, which is the safe side.
        (void)::flock(fd_.Get(), LOCK_EX);
    }
}

int ReplacementFile::Create(TemporaryKind kind, mode_t mode) noexcept
{
    if (kind == TemporaryKind::Unnamed) {
        const int fd = ::openat(directoryFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0) {
            openError_ = errno;
            unnamedUnavailable_ = true;
        }
        return fd;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryName(name_, mark_, attempt);
        // Exclusive and never through a link: whatever lies in the directory is left alone.
        const int fd = ::openat(directoryFd_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                mode);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    openError_ = errno;
    temporary_.clear();
    return -1;
}

ReplacementFile::~ReplacementFile()
{
    if (!temporary_.empty()) {
        ::unlinkat(directoryFd_, temporary_.c_str(), 0);
    }
}

int ReplacementFile::Replace() noexcept
{
    if (::fsync(fd_.Get()) != 0) {
        return errno;
    }
    if (temporary_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
        for (unsigned attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            const std::string name = TemporaryName(name_, mark_, attempt);
            if (::linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = name;
            } else if (errno != EEXIST) {
                unnamedUnavailable_ = true;
                return errno;
            }
        }
        if (temporary_.empty()) {
            return EEXIST;
        }
    }
    if (::renameat(directoryFd_, temporary_.c_str(), directoryFd_, name_.c_str()) != 0) {
        return errno;
    }
    temporary_.clear();
    // The bytes reached the disk before the rename, so whenever the rename reaches it the name
    // holds a whole file; closing now only releases the lock.
    return 0;
}

void RemoveStaleTemporaries(int directoryFd, std::string_view forName, std::string_view mark,
                            StaleOwner owner) noexcept
{
    try {
        // A listing of its own: reading through directoryFd would move that descriptor's position.
        const int listingFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listingFd < 0) {
            return;
        }
        DIR* directory = ::fdopendir(listingFd);
        if (directory == nullptr) {
            ::close(listingFd);
            return;
        }
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(directory)) {
            if (IsTemporaryName(entry->d_name, forName, mark)) {
                candidates.emplace_back(entry->d_name);
            }
        }
        ::closedir(directory);

        const bool anyOwner = owner == StaleOwner::AnyWhenRoot && ::geteuid() == 0;
        for (const std::string& candidate : candidates) {
            FileDescriptor fd(
                ::openat(directoryFd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            struct stat named {};
            // Only a plain file that no living process holds locked is stale; the name must still
            // be that file when it goes.
            if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
                (opened.st_uid != ::geteuid() && !anyOwner) || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
                ::fstatat(directoryFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
                continue;
            }
            ::unlinkat(directoryFd, candidate.c_str(), 0);
        }
    } catch (...) {
        // Clean-up is a courtesy: nothing fails for it.
    }
}

}  // namespace reduduz
