// The probe of a FLAC stream: its length from STREAMINFO and its text from the Vorbis comment
// block, reading the metadata block headers and stepping over a cover picture; the first
// audio frame must follow the last block.
#include <optional>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {
namespace {

// More metadata blocks than any tagger writes: a file of block headers alone is damaged, not
// read to its end.
constexpr int MostBlocks = 1024;

enum BlockType : std::uint8_t { StreamInfoBlock = 0, CommentBlock = 4, InvalidBlock = 127 };

}  // namespace

std::optional<FlacStreamInfo> ReadFlacStreamInfo(ByteCursor block) noexcept
{
    // Block and frame sizes (10 bytes), then 20 bits of rate, 3 of channels, 5 of sample
    // size and 36 of total samples.
    if (block.remaining() < FlacStreamInfoSize)
        return std::nullopt;
    block.Skip(10);
    const std::uint64_t bits = block.U64BE();
    if (block.failed() || (bits >> 44) == 0)
        return std::nullopt;
    return FlacStreamInfo{static_cast<std::uint32_t>(bits >> 44), bits & ((std::uint64_t{1} << 36) - 1)};
}

bool StartsFlacFrame(ByteCursor bytes) noexcept
{
    const std::uint16_t sync = bytes.U16BE();
    return !bytes.failed() && (sync & 0xFFFE) == 0xFFF8;
}

// "fLaC", then metadata blocks of a 4-byte header each: STREAMINFO first, the Vorbis comment
// somewhere after it, then the audio frames.
ProbeResult ProbeFlac(FileWindow& file, std::uint64_t start)
{
    ProbeResult result;
    if (!file.At(start, 4).StartsWith("fLaC"))
        return result;
    std::uint64_t at = start + 4;
    std::optional<FlacStreamInfo> info;
    bool tagged = false;
    for (int blocks = 0;; ++blocks) {
        ByteCursor header = file.At(at, 4);
        const std::uint8_t kind = header.U8();
        const std::uint32_t size = header.U24BE();
        if (header.failed() || blocks == MostBlocks)
            return ProbeResult{};
        const std::uint64_t body = at + 4;
        const int type = kind & 0x7F;
        if (size > file.length() - body || type == InvalidBlock)
            return ProbeResult{};
        if (type == StreamInfoBlock) {
            // Exactly one, and first: FFmpeg refuses a stream that has a second.
            if (info)
                return ProbeResult{};
            info = ReadFlacStreamInfo(file.At(body, size));
            if (!info)
                return ProbeResult{};
        } else if (!info) {
            return ProbeResult{};
        } else if (type == CommentBlock && !tagged) {
            // Read now, while the bytes read for its header most likely hold it.
            const FilePiece comment{body, size};
            PieceReader text(file, std::span(&comment, 1));
            TakeVorbisComment(result, text);
            tagged = true;
        }
        at = body + size;
        if ((kind & 0x80) != 0)
            break;
    }
    // A tagger that wrote more metadata than there was room for leaves no frame here.
    if (!StartsFlacFrame(file.At(at, 2)))
        return ProbeResult{};
    if (!tagged)
        TakeText(result, {}, {}, {});
    result.lengthSeconds = WholeSeconds(info->samples, info->rate);
    return result;
}

}  // namespace reduduz::heads
