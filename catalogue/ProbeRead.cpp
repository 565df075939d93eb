#include "catalogue/ProbeRead.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "catalogue/StorageWatch.h"

namespace reduduz {

std::optional<std::size_t> ReadSongBytes(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept
{
    constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLastOffset || into.size() > kLastOffset - offset)
        return std::nullopt;
    const scanning::StorageCall call;
    if (!call.Allowed())
        return std::nullopt;  // the probe computed for too long: it gives the file up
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

bool ProbeMayGoOn() noexcept
{
    scanning::StorageWatch* watch = scanning::StorageWatch::Current();
    return watch == nullptr || watch->MayGoOn();
}

}  // namespace reduduz
