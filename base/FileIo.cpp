/*
 * Loops around write and pread that keep going through short transfers and EINTR until every byte
 * has moved or a real error stops them.
 */
#include "base/FileIo.h"

#include <limits>

namespace reduduz {

int WriteAll(int fd, const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A short write moves the position forward by what was written, and the next call writes
        // the rest.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

ssize_t ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept
{
    constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // The test is written as size > limit - offset so that offset + size is never computed where
    // it could overflow.
    if (offset > kLastOffset || size > kLastOffset - offset) {
        errno = EOVERFLOW;
        return -1;
    }
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // Zero bytes means the file has ended, so the count read so far is returned even if it is
        // below size.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace reduduz
