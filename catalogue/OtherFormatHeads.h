// What the probes of the FLAC, Ogg and MP4 heads share, and each one's entry: the reads of a
// song file's bytes and the big- and little-endian numbers in them. Only OtherFormatProbe.cpp
// and the head files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/OtherFormatProbe.h"

namespace reduduz::heads {

// A read of the headers: enough for them and the tags of most files in one go.
inline constexpr std::size_t FirstReadBytes = OtherFormatHeadSize;
// Tags (with a cover picture inside, as Ogg and MP4 keep it) are read up to here.
inline constexpr std::size_t TagReadCap = 1024 * 1024;

// Reads up to n bytes at offset into buffer (fewer at the end of the file); the count read,
// or nothing on an error.
std::optional<std::size_t> ReadAt(int fd, std::vector<std::uint8_t>& buffer, std::size_t n, std::uint64_t offset);

// The first bytes of the stream at `start`: the head already read when it begins the file,
// else a read of their own.
bool FirstBytes(int fd, std::span<const std::uint8_t> head, std::uint64_t start, std::vector<std::uint8_t>& bytes);

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) noexcept;
std::uint64_t BigEndian64(const std::uint8_t* p) noexcept;
std::uint64_t LittleEndian(const std::uint8_t* p, int bytes) noexcept;

ProbeResult ProbeFlac(int fd, std::uint64_t length, std::uint64_t start, std::span<const std::uint8_t> head);
ProbeResult ProbeOgg(int fd, std::uint64_t length, std::span<const std::uint8_t> head);
ProbeResult ProbeMp4(int fd, std::uint64_t length, std::span<const std::uint8_t> head);

}  // namespace reduduz::heads
