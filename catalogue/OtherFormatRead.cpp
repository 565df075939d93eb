// The positioned reads and byte numbers shared by the probes of the FLAC, Ogg and MP4 heads.
#include <unistd.h>

#include <cerrno>

#include "catalogue/OtherFormatHeads.h"

namespace reduduz::heads {

std::optional<std::size_t> ReadAt(int fd, std::vector<std::uint8_t>& buffer, std::size_t n, std::uint64_t offset)
{
    buffer.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    return done;
}

bool FirstBytes(int fd, std::span<const std::uint8_t> head, std::uint64_t start, std::vector<std::uint8_t>& bytes)
{
    if (start == 0 && !head.empty()) {
        bytes.assign(head.begin(), head.end());
        return true;
    }
    return ReadAt(fd, bytes, FirstReadBytes, start).has_value();
}

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) noexcept
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

std::uint64_t BigEndian64(const std::uint8_t* p) noexcept
{
    return (std::uint64_t{BigEndian(p, 4)} << 32) | BigEndian(p + 4, 4);
}

std::uint64_t LittleEndian(const std::uint8_t* p, int bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace reduduz::heads
