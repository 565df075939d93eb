// Plain POSIX file work that every careful writer and reader of files here needs: a descriptor
// closed on every way out, a write of all the bytes, a positioned read of all the bytes.
// Retries after a signal (EINTR); reports the errno of the step that failed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace reduduz {

/// Owns an open descriptor and closes it on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = other.Release();
        }
        return *this;
    }
    ~FileDescriptor() { Close(); }

    [[nodiscard]] int Get() const noexcept { return fd_; }

    /// Gives the descriptor up without closing it.
    [[nodiscard]] int Release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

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

/// Writes all `size` bytes at the descriptor's position. Returns 0 or the errno of write().
[[nodiscard]] int WriteAll(int fd, const void* data, std::size_t size) noexcept;

/// Reads `size` bytes at `offset`, fewer only where the file ends. Returns how many bytes were
/// read, or -1 with errno set (EOVERFLOW for a range past the largest offset a file can have).
/// The one read loop of the program: a short read or an interrupted call goes on.
[[nodiscard]] ssize_t ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept;

}  // namespace reduduz
