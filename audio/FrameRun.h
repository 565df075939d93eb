// Telling MPEG audio frames from data that only looks like a frame header: a real frame is
// followed by another of the same stream exactly where its length says.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/MpegFrame.h"

namespace reduduz::audio {

/// The largest frame of any layer, rate and bit rate, free format included.
inline constexpr int MaxFrameBytes = 4800;
/// Frames in a row that make a place in the middle of other data count as audio.
inline constexpr int ResyncRun = 3;
/// Frames in a row that keep a stream going: each frame and the one after it.
inline constexpr int SteadyRun = 2;
/// Bytes past a place that BeginsRun may look at.
inline constexpr std::size_t RunCheckBytes = static_cast<std::size_t>(ResyncRun * MaxFrameBytes + 16);

/// True when `bytes` begin with `wanted` frames in a row that continue `format`, or with
/// fewer that end exactly at the end of the file (`reachesEnd`: the span holds the rest of
/// the file) or just before a trailing tag. `freeFormatBytes` is the unpadded frame size
/// of a free-format stream, else 0.
[[nodiscard]] bool BeginsRun(std::span<const std::uint8_t> bytes, bool reachesEnd, const MpegFrame& format,
                             int freeFormatBytes, int wanted) noexcept;

/// Free format: the unpadded size of the frame `first` that `bytes` begin with, found as
/// the distance to the next header of the same stream; 0 when there is none.
[[nodiscard]] int FindFreeFormatBytes(const MpegFrame& first, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace reduduz::audio
