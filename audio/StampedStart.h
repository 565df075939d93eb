// Where a run of frames, decoded one after another from an open or a seek, begins in the song,
// judged by the frames' timestamps.
//
// One stamp alone is not to be trusted: FFmpeg's Ogg reader stamps a Vorbis frame that
// follows a change of block size 448 samples ahead and the next one back again. Two frames in
// a row whose stamps lie exactly the first frame's length apart settle it. Between such
// landings the decoder counts the samples it is given and asks the stamps nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace reduduz::audio {

/// A frame's stamp when it has none.
inline constexpr std::int64_t NoStamp = std::numeric_limits<std::int64_t>::min();

struct StampedFrame {
    std::int64_t stamp;    ///< where its first sample lies, in samples; NoStamp when unknown
    std::int64_t samples;  ///< how many it holds
};

/// Where the first of `frames` begins: from the first two in a row whose stamps lie the first
/// one's length apart, give or take `slack` samples (the stamps' own rounding); nullopt while
/// no two agree.
[[nodiscard]] std::optional<std::int64_t> AgreedStart(std::span<const StampedFrame> frames, std::int64_t slack) noexcept;

/// Where the first of `frames` begins by the first stamp there is, for when no two agree;
/// nullopt when none has a stamp.
[[nodiscard]] std::optional<std::int64_t> FirstStampedStart(std::span<const StampedFrame> frames) noexcept;

}  // namespace reduduz::audio
