// Which kind of song a file holds, told from its first bytes: the signatures of the FLAC,
// Ogg and MP4 containers; anything else is taken for MP3, as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace reduduz {

enum class SongFormat : std::uint8_t {
    Mp3,   ///< or nothing we know: judged by the MP3 rules
    Flac,  ///< "fLaC", also behind an ID3v2 tag
    Ogg,   ///< "OggS": Vorbis or Opus
    Mp4,   ///< "ftyp" at byte 4: AAC or ALAC (M4A)
};

/// Bytes of the head that SongFormatOf looks at.
inline constexpr std::size_t SongFormatHeadSize = 12;

/// The format whose signature `head` (the file's first bytes, or the bytes right behind its
/// ID3v2 tag) begins with; Mp3 for anything else.
[[nodiscard]] SongFormat SongFormatOf(std::span<const std::uint8_t> head) noexcept;

}  // namespace reduduz
