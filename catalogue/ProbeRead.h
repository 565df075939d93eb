// The one way the probe reads a song file: a positioned read of n bytes that goes on after a
// short read or an interrupted call. Every read of the probe (MP3 and the other formats) goes
// through here, so that what the scan needs to know of the time spent waiting on storage is
// kept in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reduduz {

/// Reads up to `into.size()` bytes at `offset` of `fd` into `into`, fewer only at the end of the
/// file; the count read, or nothing on an error.
[[nodiscard]] std::optional<std::size_t> ReadSongBytes(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept;

/// Reads exactly `into.size()` bytes at `offset`; false on an error or at the end of the file.
[[nodiscard]] inline bool ReadSongBytesExactly(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept
{
    const std::optional<std::size_t> got = ReadSongBytes(fd, into, offset);
    return got && *got == into.size();
}

}  // namespace reduduz
