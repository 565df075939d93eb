// The one way the probe reads a song file: a positioned read of n bytes that goes on after a
// short read or an interrupted call. Every read of the probe (MP3 and the other formats) goes
// through here, so that what the scan needs to know of the time spent waiting on storage is
// kept in one place: each read is a StorageCall (StorageWatch.h), and a probe that has computed
// past its limit on the file gets an error from its next read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reduduz {

/// Reads up to `into.size()` bytes at `offset` of `fd` into `into`, fewer only at the end of the
/// file; the count read, or nothing on an error or once the probe on this thread has computed
/// past its limit (scanning::ProbeMayGoOn is the same test for a loop that reads nothing).
[[nodiscard]] std::optional<std::size_t> ReadSongBytes(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept;

/// For a probe's loop over bytes already read: false once the probe on this thread has computed
/// past its limit on the file, which it is then to give up as damaged. Costs a clock read.
[[nodiscard]] bool ProbeMayGoOn() noexcept;

/// Reads exactly `into.size()` bytes at `offset`; false on an error or at the end of the file.
[[nodiscard]] inline bool ReadSongBytesExactly(int fd, std::span<std::uint8_t> into, std::uint64_t offset) noexcept
{
    const std::optional<std::size_t> got = ReadSongBytes(fd, into, offset);
    return got && *got == into.size();
}

}  // namespace reduduz
