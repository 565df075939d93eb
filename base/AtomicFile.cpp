#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/ErrorText.h"
#include "base/FileIo.h"
#include "base/ReplacementFile.h"

namespace reduduz {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::filesystem::path DirectoryOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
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

/// Writes the new contents through a replacement file of the given kind; 0 or errno.
/// `unnamedUnavailable` is set when the unnamed kind cannot be used here.
int WriteOnce(int directoryFd, const std::filesystem::path& file, std::string_view contents, FileAccess access,
              AtLink atLink, TemporaryKind kind, bool& unnamedUnavailable)
{
    struct stat old {};
    // A link to be replaced is no old file: neither its target's mode nor its access counts.
    const int lookAt = atLink == AtLink::ReplaceLink ? AT_SYMLINK_NOFOLLOW : 0;
    const bool hadOld = ::fstatat(directoryFd, file.filename().c_str(), &old, lookAt) == 0 && !S_ISLNK(old.st_mode);
    // A rename would replace a file that its owner made read-only; writing it in place would fail.
    if (hadOld && ::faccessat(directoryFd, file.filename().c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    ReplacementFile replacement(directoryFd, file.filename().string(), kTemporaryMark, kind, mode);
    if (replacement.OpenError() != 0) {
        unnamedUnavailable = replacement.UnnamedUnavailable();
        return replacement.OpenError();
    }
    if (access == FileAccess::AsBefore && hadOld && S_ISREG(old.st_mode) &&
        ::fchmod(replacement.Fd(), old.st_mode & 07777) != 0) {
        return errno;
    }
    if (int error = WriteAll(replacement.Fd(), contents.data(), contents.size()); error != 0) {
        return error;
    }
    const int error = replacement.Replace();
    unnamedUnavailable = replacement.UnnamedUnavailable();
    return error;
}

}  // namespace

int WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, FileAccess access,
                        AtLink atLink) noexcept
{
    try {
        // The rename below replaces the name it is given, never what a link there points to.
        const std::filesystem::path target = atLink == AtLink::WriteTarget ? FileBehindLinks(file) : file;
        // What a link leads to is replaced only when it is a plain file: a link to a device or a
        // pipe (even /dev/null, for a program run as root) is refused, never renamed over.
        struct stat behind {};
        if (target != file && ::stat(target.c_str(), &behind) == 0 && !S_ISREG(behind.st_mode)) {
            return kNotAPlainFile;
        }
        FileDescriptor directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() < 0) {
            return errno;
        }
        bool unnamedUnavailable = false;
        int error =
            WriteOnce(directory.Get(), target, contents, access, atLink, TemporaryKind::Unnamed, unnamedUnavailable);
        if (unnamedUnavailable) {
            error =
                WriteOnce(directory.Get(), target, contents, access, atLink, TemporaryKind::Named, unnamedUnavailable);
        }
        if (error != 0) {
            return error;
        }
        // The rename is done; a failing directory sync only weakens durability.
        (void)::fsync(directory.Get());
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& file) noexcept
{
    try {
        const std::filesystem::path target = FileBehindLinks(file);
        FileDescriptor directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() >= 0) {
            RemoveStaleTemporaries(directory.Get(), target.filename().string(), kTemporaryMark);
        }
    } catch (...) {
        // Clean-up is a courtesy: a start never fails for it.
    }
}

int ReadWholeFile(const std::filesystem::path& file, std::string& contents, std::size_t limit) noexcept
{
    try {
        // A named pipe would hold the open, or the read, until some writer came: the start
        // would hang and no signal could end it. The kind is looked at before the open (so
        // that no device is opened) and again on what was opened (in case it was swapped).
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            return errno;
        }
        if (!S_ISREG(info.st_mode)) {
            return kNotAPlainFile;
        }
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.Get() < 0) {
            return errno;
        }
        if (::fstat(fd.Get(), &info) != 0) {
            return errno;
        }
        if (!S_ISREG(info.st_mode)) {
            return kNotAPlainFile;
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
