// Bit rates of the MPEG audio frame header, the basis of a song's estimated length.
#pragma once

#include <cstdint>

namespace reduduz {

/// Bit-rate indexes 0 .. 14 are in the table; 15 is the forbidden index of the header.
inline constexpr int BitrateIndexCount = 15;

/// Bit rate in kbit/s for a bit-rate index 0 .. 14, version 0 .. 2 (1 MPEG-1, 2 MPEG-2 and
/// MPEG-2.5) and layer 0 .. 3 (1 = I, 2 = II, 3 = III). Index 0 (free format), version 0
/// and layer 0 give 0. Throws std::out_of_range for anything outside those ranges.
[[nodiscard]] std::int16_t BitrateTable(int index, int version, int layer);

}  // namespace reduduz
