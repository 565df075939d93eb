// Where the players' files come from: the system's own calls, or in tests and benchmarks a
// stand-in that answers as slowly as a network share. Every call that can wait on the
// storage goes through here, and only the decode thread makes them.
//
// A read can be cut off between two system calls: a flag set by another thread (a newer
// request, or the voice closing) makes the next read throw ReadInterrupted instead.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace reduduz::audio {

/// Thrown by a read that was asked to stop. Not a std::exception: the handlers that end a
/// song on a read error must let it pass.
struct ReadInterrupted {};

/// Thrown by a call that returned after its decode thread was given up for storage that had
/// stopped answering (see ReadWatch): only the top of that thread catches it, since nothing
/// of the voice may be touched on the way out.
struct ReadAbandoned {};

class FileSource {
public:
    FileSource() = default;
    virtual ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    /// As ::open(): a descriptor, or -1 with errno set.
    virtual int open(const std::string& path, int flags);
    /// As ::preadv2() of one buffer.
    virtual ssize_t readAt(int fd, void* data, std::size_t bytes, off_t offset, int flags);
    /// The clock by which these calls are timed: the steady clock, or a test's own.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const noexcept;
};

/// The system's calls, without delay.
[[nodiscard]] FileSource& SystemFiles() noexcept;

}  // namespace reduduz::audio
