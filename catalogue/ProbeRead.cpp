#include "catalogue/ProbeRead.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace reduduz {

std::optional<std::size_t> ReadSongBytes(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept
{
    constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLastOffset || into.size() > kLastOffset - offset)
        return std::nullopt;
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace reduduz
