// Which kind of song a file holds, told from its first bytes: the signatures of the FLAC,
// Ogg and MP4 containers; anything else is taken for MP3, as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

/// A file's format and the offset where its stream begins.
struct FoundFormat {
    SongFormat format = SongFormat::Mp3;
    std::uint64_t start = 0;
};

/// Reads `bytes.size()` bytes at `offset` into `bytes`; returns how many (fewer at the end of
/// the file or on an error).
using ReadAtCall = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> bytes)>;

/// The format of the file whose first bytes are `head` (at least SongFormatHeadSize of them
/// where the file has them): from the head itself, or, when it begins with an ID3v2 tag, from
/// the bytes behind the tag (one more read through `readAt`), where only FLAC is looked for.
[[nodiscard]] FoundFormat FindSongFormat(std::span<const std::uint8_t> head, const ReadAtCall& readAt);

}  // namespace reduduz
