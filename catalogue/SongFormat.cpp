/*
 * Tells a file's format by matching signatures at fixed offsets and defaults to MP3.
 * FindSongFormat also looks behind a leading ID3v2 tag, with one readAt call, for FLAC only, and
 * reports the tag length as the start of the stream.
 */
#include "catalogue/SongFormat.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "catalogue/Id3v2Text.h"

namespace reduduz {

SongFormat SongFormatOf(std::span<const std::uint8_t> head) noexcept
{
    // The bounds are checked first, so a head too short for the signature fails instead of being
    // read past: a 6-byte head cannot match "ftyp" at 4.
    const auto hasAt = [&](std::size_t at, std::string_view text) {
        return at + text.size() <= head.size() && std::memcmp(head.data() + at, text.data(), text.size()) == 0;
    };
    if (hasAt(0, "fLaC"))
        return SongFormat::Flac;
    if (hasAt(0, "OggS"))
        return SongFormat::Ogg;
    if (hasAt(4, "ftyp"))
        return SongFormat::Mp4;
    return SongFormat::Mp3;
}

FoundFormat FindSongFormat(std::span<const std::uint8_t> head, const ReadAtCall& readAt)
{
    const SongFormat format = SongFormatOf(head);
    if (format != SongFormat::Mp3)
        return {format, 0};
    // Some taggers put an ID3v2 tag before a FLAC stream.
    const std::optional<std::uint64_t> tag = Id3v2TagLength(head);
    if (!tag)
        return {};
    std::array<std::uint8_t, SongFormatHeadSize> behind{};
    const std::size_t got = readAt(*tag, behind);
    // Only the bytes actually read are tested, so a short read gives Mp3 and the file stays MP3 at
    // offset 0.
    if (SongFormatOf(std::span(behind.data(), got)) != SongFormat::Flac)
        return {};
    return {SongFormat::Flac, *tag};
}

}  // namespace reduduz
