#include "catalogue/ProbeRead.h"

#include "base/FileIo.h"
#include "catalogue/StorageWatch.h"

namespace reduduz {

std::optional<std::size_t> ReadSongBytes(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept
{
    const scanning::StorageCall call;
    if (!call.Allowed())
        return std::nullopt;  // the probe computed for too long: it gives the file up
    const ssize_t got = ReadFullyAt(fd, into.data(), into.size(), offset);
    if (got < 0)
        return std::nullopt;
    return static_cast<std::size_t>(got);
}

bool ProbeMayGoOn() noexcept
{
    scanning::StorageWatch* watch = scanning::StorageWatch::Current();
    return watch == nullptr || watch->MayGoOn();
}

}  // namespace reduduz
