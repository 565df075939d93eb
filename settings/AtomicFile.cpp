#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "settings/FileIo.h"

namespace reduduz {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::filesystem::path DirectoryOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

/// ".NAME.tmp-PID-COUNT-TICKS": hidden, beside the file, and recognisable as ours afterwards.
std::string TemporaryName(const std::filesystem::path& file, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + file.filename().string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string((ticks + attempt) & 0xFFFFFF);
}

bool IsTemporaryNameOf(std::string_view name, const std::string& fileName)
{
    if (!name.starts_with('.') || name.substr(1).substr(0, fileName.size()) != fileName) {
        return false;
    }
    name.remove_prefix(1 + fileName.size());
    if (!name.starts_with(kTemporaryMark)) {
        return false;
    }
    name.remove_prefix(kTemporaryMark.size());
    return !name.empty() && name.find_first_not_of("0123456789-") == std::string_view::npos;
}

/// Gives an unnamed file a temporary name beside the target, trying fresh names; 0 or errno.
int LinkUnderTemporaryName(int fd, const std::filesystem::path& file, std::filesystem::path& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = DirectoryOf(file) / TemporaryName(file, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return 0;
        }
        if (errno != EEXIST) {
            temporary.clear();
            return errno;
        }
    }
    temporary.clear();
    return EEXIST;
}

/// Creates a fresh named temporary file beside the target; returns its descriptor or -1 with errno.
int CreateNamedTemporary(const std::filesystem::path& file, mode_t mode, std::filesystem::path& temporary)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = DirectoryOf(file) / TemporaryName(file, attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) {
                temporary.clear();
            }
            return fd;
        }
    }
    temporary.clear();
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const std::filesystem::path& file) noexcept
{
    FileDescriptor fd(::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        // The rename is already done; a failing directory sync only weakens durability.
        (void)::fsync(fd.Get());
    }
}

/// The file that a write of this path should replace: where a symbolic link points, so that
/// the link stays and its target gets the new contents.
std::filesystem::path FileBehindLinks(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        return file;
    }
    std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    return error ? file : target;
}

enum class Temporary { Unnamed, Named };

/// Set when an unnamed temporary file could not be made or linked into place: some file
/// systems have no O_TMPFILE, and linking it needs /proc.
struct Unavailable {
    bool unnamed = false;
};

/// Writes the new contents to a temporary file and renames it over the target. An unnamed file
/// (O_TMPFILE) vanishes with the process if it dies while writing; it gets a name only once it
/// is complete and flushed, just before the rename. Whenever the temporary file has a name, this
/// process holds a lock on it, so that a later start can tell a stale one from one in use.
int WriteThroughTemporary(const std::filesystem::path& file, std::string_view contents, FileAccess access,
                          Temporary kind, std::filesystem::path& temporary, Unavailable& unavailable)
{
    struct stat old {};
    const bool hadOld = ::stat(file.c_str(), &old) == 0;
    // A rename would replace a file that its owner made read-only; writing it in place would fail.
    if (hadOld && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    FileDescriptor fd(kind == Temporary::Unnamed
                          ? ::open(DirectoryOf(file).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                          : CreateNamedTemporary(file, mode, temporary));
    if (fd.Get() < 0) {
        unavailable.unnamed = kind == Temporary::Unnamed;
        return errno;
    }
    // A file system without locks makes the clean-up keep the file, which is the safe side.
    (void)::flock(fd.Get(), LOCK_EX);
    if (access == FileAccess::AsBefore && hadOld && S_ISREG(old.st_mode) &&
        ::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
        return errno;
    }
    if (int error = WriteAll(fd.Get(), contents.data(), contents.size()); error != 0) {
        return error;
    }
    if (::fsync(fd.Get()) != 0) {
        return errno;
    }
    if (kind == Temporary::Unnamed) {
        if (int error = LinkUnderTemporaryName(fd.Get(), file, temporary); error != 0) {
            unavailable.unnamed = true;
            return error;
        }
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        return errno;
    }
    temporary.clear();
    // The contents are on disk (fsync above); closing now only releases the lock.
    return 0;
}

/// Runs one way of writing; on failure removes the temporary file it named.
int WriteOnce(const std::filesystem::path& file, std::string_view contents, FileAccess access, Temporary kind,
              Unavailable& unavailable)
{
    std::filesystem::path temporary;
    const int error = WriteThroughTemporary(file, contents, access, kind, temporary, unavailable);
    if (error != 0 && !temporary.empty()) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace

int WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                        FileAccess access) noexcept
{
    try {
        const std::filesystem::path target = FileBehindLinks(file);
        Unavailable unavailable;
        int error = WriteOnce(target, contents, access, Temporary::Unnamed, unavailable);
        if (unavailable.unnamed) {
            error = WriteOnce(target, contents, access, Temporary::Named, unavailable);
        }
        if (error != 0) {
            return error;
        }
        SyncDirectoryOf(target);
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& file) noexcept
{
    try {
        const std::filesystem::path target = FileBehindLinks(file);
        const std::string fileName = target.filename().string();
        std::error_code error;
        std::filesystem::directory_iterator entries(DirectoryOf(target), error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const std::filesystem::path candidate = entries->path();
            if (!IsTemporaryNameOf(candidate.filename().string(), fileName)) {
                continue;
            }
            FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            struct stat named {};
            // Only a plain file of this user that no living process holds locked is stale; the
            // name must still be that file when it goes.
            if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
                opened.st_uid != ::geteuid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
                ::lstat(candidate.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
                named.st_dev != opened.st_dev) {
                continue;
            }
            ::unlink(candidate.c_str());
        }
    } catch (...) {
        // Clean-up is a courtesy: a start never fails for it.
    }
}

int ReadWholeFile(const std::filesystem::path& file, std::string& contents, std::size_t limit) noexcept
{
    try {
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0) {
            return errno;
        }
        std::string text;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (got == 0) {
                break;
            }
            if (text.size() + static_cast<std::size_t>(got) > limit) {
                return EFBIG;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        contents = std::move(text);
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

}  // namespace reduduz
