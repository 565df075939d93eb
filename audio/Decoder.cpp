// Which decoder a song's content calls for.
#include "audio/Decoder.h"

#include <array>
#include <optional>

#include "audio/FfmpegDecoder.h"
#include "audio/Mp3Decoder.h"
#include "audio/SongFile.h"
#include "catalogue/Id3v2Text.h"
#include "catalogue/SongFormat.h"

namespace reduduz::audio {

namespace {

// The format the song's first bytes (behind an ID3v2 tag, for FLAC) name.
SongFormat FormatOf(const SongFile& song)
{
    std::array<std::uint8_t, SongFormatHeadSize> head{};
    const std::size_t got = song.readAt(0, head);
    const SongFormat format = SongFormatOf(std::span(head.data(), got));
    if (format != SongFormat::Mp3) {
        return format;
    }
    // Some taggers put an ID3v2 tag before a FLAC stream.
    const std::optional<std::uint64_t> tag = Id3v2TagLength(std::span(head.data(), got));
    if (!tag) {
        return format;
    }
    const std::size_t behind = song.readAt(static_cast<std::int64_t>(*tag), head);
    return SongFormatOf(std::span(head.data(), behind)) == SongFormat::Flac ? SongFormat::Flac : SongFormat::Mp3;
}

}  // namespace

Decoder::~Decoder() = default;

std::unique_ptr<Decoder> OpenDecoder(SongFile& song)
{
    if (FormatOf(song) != SongFormat::Mp3) {
        return std::make_unique<FfmpegDecoder>(song);
    }
    song.readHead();
    return std::make_unique<Mp3Decoder>(std::move(song));
}

std::unique_ptr<Decoder> OpenDecoder(const std::string& path, FileSource& files)
{
    SongFile song = SongFile::open(path, files);
    return OpenDecoder(song);
}

}  // namespace reduduz::audio
