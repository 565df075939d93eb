// Which decoder a song's content calls for.
#include "audio/Decoder.h"

#include <array>

#include "audio/FfmpegDecoder.h"
#include "audio/Mp3Decoder.h"
#include "audio/SongFile.h"
#include "catalogue/SongFormat.h"

namespace reduduz::audio {

namespace {

SongFormat FormatOf(const SongFile& song)
{
    // A file shorter than the head fills only `got` bytes, and only those are passed on.
    std::array<std::uint8_t, SongFormatHeadSize> head{};
    const std::size_t got = song.readAt(0, head);
    // The callback lets format detection read past the head at any offset it needs.
    return FindSongFormat(std::span(head.data(), got), [&](std::uint64_t offset, std::span<std::uint8_t> bytes) {
               return song.readAt(static_cast<std::int64_t>(offset), bytes);
           }).format;
}

}  // namespace

Decoder::~Decoder() = default;

std::unique_ptr<Decoder> OpenDecoder(SongFile& song)
{
    // Anything not found to be MP3 goes to FFmpeg.
    if (FormatOf(song) != SongFormat::Mp3) {
        return std::make_unique<FfmpegDecoder>(song);
    }
    // The head is read before the file moves, so an interrupted read leaves it in `song`.
    song.readHead();
    return std::make_unique<Mp3Decoder>(std::move(song));
}

std::unique_ptr<Decoder> OpenDecoder(const std::string& path, FileSource& files)
{
    SongFile song = SongFile::open(path, files);
    return OpenDecoder(song);
}

}  // namespace reduduz::audio
