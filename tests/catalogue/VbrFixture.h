// A real VBR song for the probe: libmp3lame's output with its Xing frame first.
#pragma once

#include <cstdint>
#include <vector>

namespace reduduz::testing {

/// Whether the frames carry a check word (CRC), as `lame -p` writes them.
enum class CheckWords { Without, With };

/// `seconds` of a 44.1 kHz stereo tone with noise, encoded VBR: the frames' bit rates vary,
/// so neither the first frame's bit rate nor any other gives the length.
[[nodiscard]] std::vector<std::uint8_t> EncodeVbrSong(double seconds, CheckWords checkWords = CheckWords::Without);

}  // namespace reduduz::testing
