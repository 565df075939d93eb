#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace reduduz {

namespace {

/// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    [[nodiscard]] int Get() const noexcept { return fd_; }

    /// Closes now; returns 0 or the errno of close().
    int Close() noexcept
    {
        if (fd_ < 0) {
            return 0;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, std::string_view contents) noexcept
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string TemporaryName(const std::filesystem::path& file, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string((ticks + attempt) & 0xFFFFFF);
}

/// Creates a fresh temporary file beside the target; returns its descriptor or -1 with errno.
int CreateTemporary(const std::filesystem::path& file, mode_t mode, std::filesystem::path& temporary)
{
    const std::filesystem::path directory =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = directory / TemporaryName(file, attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const std::filesystem::path& file) noexcept
{
    const std::filesystem::path directory =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

int WriteThroughTemporary(const std::filesystem::path& file, std::string_view contents,
                          FileAccess access, std::filesystem::path& temporary)
{
    struct stat old {};
    const bool hadOld = ::stat(file.c_str(), &old) == 0;
    // A rename would replace a file that its owner made read-only; writing it in place would fail.
    if (hadOld && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    FileDescriptor fd(CreateTemporary(file, mode, temporary));
    if (fd.Get() < 0) {
        temporary.clear();
        return errno;
    }
    if (access == FileAccess::AsBefore && hadOld && S_ISREG(old.st_mode) &&
        ::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
        return errno;
    }
    if (int error = WriteAll(fd.Get(), contents); error != 0) {
        return error;
    }
    if (::fsync(fd.Get()) != 0) {
        return errno;
    }
    if (int error = fd.Close(); error != 0) {
        return error;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        return errno;
    }
    temporary.clear();
    return 0;
}

}  // namespace

int WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                        FileAccess access) noexcept
{
    try {
        const std::filesystem::path target = FileBehindLinks(file);
        std::filesystem::path temporary;
        const int error = WriteThroughTemporary(target, contents, access, temporary);
        if (error != 0) {
            if (!temporary.empty()) {
                ::unlink(temporary.c_str());
            }
            return error;
        }
        SyncDirectoryOf(target);
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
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
