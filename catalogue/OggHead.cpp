// The probe of an Ogg file: the first Vorbis, Opus or FLAC stream among those that begin the
// file (a video stream may come first), its header packets gathered from the pages, the first
// audio packet behind them found whole (page checksums), and its length from the granule of
// its last page at the end of the file.
//
// A packet may spread over many pages (a cover picture in the comments): the walk reads each
// page's header and checksums the pages while that stays cheap, and the comment fields are
// then read from where they lie, the picture's bytes stepped over without reading them.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {
namespace {

constexpr std::size_t PageHeaderSize = 27;
constexpr std::uint8_t FirstPageFlag = 0x02;
// Pages walked to the first audio packet: a 16 MB cover picture takes some 260.
constexpr int MostHeaderPages = 2048;
// Header pages are checksummed while they hold up to this many bytes in all (the headers of a
// song without a cover picture); the pages of the first audio packet always are.
constexpr std::uint64_t ChecksummedBytes = 16 * 1024;
// The end of the file read for the last page, then more of it, up to LongestTail.
constexpr std::uint64_t OggTailBytes = 4 * 1024;
constexpr std::uint64_t LongestTail = TagReadCap;

// The page checksum: CRC-32 with the polynomial 0x04C11DB7, no reflection, over the whole
// page with its checksum field as zeros. Eight bytes a step (slicing by 8): the first audio
// page, which every Ogg song has checked, is some 16 KB.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
        tables[0][i] = r;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    return tables;
}
constexpr CrcTables Crc = MakeCrcTables();

std::uint32_t AddToCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint8_t* b = bytes.data() + i;
        crc ^= (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
        crc = Crc[7][crc >> 24] ^ Crc[6][(crc >> 16) & 0xFF] ^ Crc[5][(crc >> 8) & 0xFF] ^ Crc[4][crc & 0xFF] ^
              Crc[3][b[4]] ^ Crc[2][b[5]] ^ Crc[1][b[6]] ^ Crc[0][b[7]];
    }
    for (; i < bytes.size(); ++i)
        crc = (crc << 8) ^ Crc[0][((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

constexpr std::size_t ChecksumAt = 22;

bool ChecksumMatches(std::span<const std::uint8_t> page, std::uint32_t stated) noexcept
{
    if (page.size() < ChecksumAt + 4)
        return false;
    constexpr std::array<std::uint8_t, 4> Zeros{};
    std::uint32_t crc = AddToCrc(0, page.first(ChecksumAt));
    crc = AddToCrc(crc, Zeros);
    return AddToCrc(crc, page.subspan(ChecksumAt + 4)) == stated;
}

struct Page {
    std::uint64_t at = 0;
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint32_t checksum = 0;
    std::span<const std::uint8_t> lacing;  // valid until the next read of the file
    std::uint64_t bodySize = 0;

    [[nodiscard]] std::uint64_t bodyAt() const noexcept { return at + PageHeaderSize + lacing.size(); }
    [[nodiscard]] std::uint64_t size() const noexcept { return PageHeaderSize + lacing.size() + bodySize; }
};

// The page that `bytes` begin with, at `at` in the file; nothing unless its header is whole
// and its body fits in `room` bytes.
std::optional<Page> ReadPage(ByteCursor bytes, std::uint64_t at, std::uint64_t room) noexcept
{
    Page page;
    page.at = at;
    if (!bytes.StartsWith("OggS"))
        return std::nullopt;
    bytes.Skip(4);
    const std::uint8_t version = bytes.U8();
    page.flags = bytes.U8();
    page.granule = bytes.U64LE();
    page.serial = bytes.U32LE();
    bytes.Skip(4);  // the page's sequence number
    page.checksum = bytes.U32LE();
    page.lacing = bytes.Take(bytes.U8());
    if (bytes.failed() || version != 0)
        return std::nullopt;
    for (const std::uint8_t lace : page.lacing)
        page.bodySize += lace;
    if (page.size() > room)
        return std::nullopt;
    return page;
}

std::optional<Page> ReadPage(FileWindow& file, std::uint64_t at)
{
    if (at >= file.length())
        return std::nullopt;
    // The header with the longest lacing table: one read for both.
    return ReadPage(file.UpTo(at, PageHeaderSize + 255), at, file.length() - at);
}

bool PageIsWhole(FileWindow& file, const Page& page)
{
    ByteCursor bytes = file.At(page.at, page.size());
    return !bytes.failed() && ChecksumMatches(bytes.rest(), page.checksum);
}

enum class Codec : std::uint8_t { Vorbis, Opus, Flac };

struct Stream {
    std::uint32_t serial = 0;
    Codec codec = Codec::Vorbis;
    std::uint64_t rate = 0;     // of the granules
    std::uint64_t preSkip = 0;  // granules before the song's first sample
};

// The stream that the first packet `id` (read from a first page) begins, when it is sound we
// play.
std::optional<Stream> IdentifyStream(ByteCursor id, std::uint32_t serial) noexcept
{
    Stream stream;
    stream.serial = serial;
    if (id.StartsWith(std::string_view("\x01vorbis", 7))) {
        id.Skip(12);
        stream.codec = Codec::Vorbis;
        stream.rate = id.U32LE();
        id.Skip(14);  // bit rates, block sizes and the framing flag
    } else if (id.StartsWith("OpusHead")) {
        id.Skip(10);
        stream.codec = Codec::Opus;
        stream.rate = 48000;  // Opus granules count at 48 kHz whatever the input rate was
        stream.preSkip = id.U16LE();
        id.Skip(7);
    } else if (id.StartsWith("\x7F" "FLAC")) {
        // "\x7FFLAC", the mapping's version (2) and header count (2), "fLaC", then the
        // stream information block with its 4-byte header.
        id.Skip(9);
        if (!id.StartsWith("fLaC") || !id.Skip(8))
            return std::nullopt;
        const std::optional<FlacStreamInfo> info = ReadFlacStreamInfo(id.Sub(FlacStreamInfoSize));
        if (!info)
            return std::nullopt;
        stream.codec = Codec::Flac;
        stream.rate = info->rate;
    } else {
        return std::nullopt;
    }
    if (id.failed() || stream.rate == 0)
        return std::nullopt;
    return stream;
}

using Packet = std::vector<FilePiece>;

// The first byte of `packet`, or nothing for an empty packet.
std::optional<std::uint8_t> FirstByte(FileWindow& file, const Packet& packet)
{
    std::array<std::uint8_t, 1> byte{};
    PieceReader reader(file, packet);
    if (!reader.Read(byte))
        return std::nullopt;
    return byte[0];
}

// True when the header packets end with packet `index` (just completed) of `stream`.
bool LastHeader(FileWindow& file, const Stream& stream, const std::vector<Packet>& packets, std::size_t index)
{
    switch (stream.codec) {
    case Codec::Vorbis:
        return index == 2;  // identification, comments, set-up
    case Codec::Opus:
        return index == 1;  // identification, comments
    case Codec::Flac:
        break;
    }
    // Every FLAC header packet is a metadata block, the last one flagged (in the first
    // packet, the stream information block's header follows 13 bytes of mapping).
    if (index == 0) {
        std::array<std::uint8_t, 14> start{};
        PieceReader reader(file, packets[0]);
        return reader.Read(start) && (start[13] & 0x80) != 0;
    }
    const std::optional<std::uint8_t> kind = FirstByte(file, packets[index]);
    return kind && (*kind & 0x80) != 0;
}

// The stream's header packets and its first audio packet, gathered from the first pages.
struct Head {
    Stream stream;
    std::vector<std::uint32_t> serials;  // of every stream that begins the file
    std::vector<Packet> packets;         // the headers, then the first audio packet
};

std::optional<Head> ReadHead(FileWindow& file)
{
    Head head;
    std::optional<Stream> stream;
    std::vector<Packet> packets(1);
    std::optional<std::size_t> headers;  // how many, once the last has ended
    std::uint64_t checksummed = 0;
    std::uint64_t at = 0;
    for (int pages = 0; pages < MostHeaderPages; ++pages) {
        const std::optional<Page> page = ReadPage(file, at);
        if (!page)
            return std::nullopt;
        at += page->size();
        if ((page->flags & FirstPageFlag) != 0) {
            head.serials.push_back(page->serial);
            if (!stream) {
                const std::uint64_t idSize = std::min<std::uint64_t>(page->bodySize, 64);
                stream = IdentifyStream(file.At(page->bodyAt(), idSize), page->serial);
            }
        } else if (!stream) {
            return std::nullopt;  // the first pages began no stream we play
        }
        if (!stream || page->serial != stream->serial)
            continue;
        // The page once more: the identification above may have read elsewhere.
        const std::optional<Page> ours = ReadPage(file, page->at);
        if (!ours)
            return std::nullopt;
        const std::vector<std::uint8_t> lacing(ours->lacing.begin(), ours->lacing.end());
        std::uint64_t from = ours->bodyAt();
        bool audioWhole = false;
        for (const std::uint8_t lace : lacing) {
            Packet& packet = packets.back();
            if (!packet.empty() && packet.back().at + packet.back().size == from)
                packet.back().size += lace;
            else if (lace > 0)
                packet.push_back({from, lace});
            from += lace;
            if (lace == 255)
                continue;  // the packet goes on
            const std::size_t index = packets.size() - 1;
            if (headers && index == *headers) {
                audioWhole = true;
                break;
            }
            if (!headers && LastHeader(file, *stream, packets, index))
                headers = index + 1;
            packets.emplace_back();
        }
        // The pages that hold the first audio packet are always checked; header pages while
        // that stays cheap.
        if (headers || checksummed + ours->size() <= ChecksummedBytes) {
            checksummed += ours->size();
            if (!PageIsWhole(file, *ours))
                return std::nullopt;
        }
        if (audioWhole) {
            head.stream = *stream;
            head.packets = std::move(packets);
            return head;
        }
    }
    return std::nullopt;
}

// The granule of the last whole page of `head`'s stream, from the end of the file; nothing when
// the file ends in a stream that did not begin it (a chained file: the player would go on
// into a song of its own) or no page of the stream is found near the end.
std::optional<std::uint64_t> LastGranule(FileWindow& file, const Head& head)
{
    const std::uint64_t length = file.length();
    for (std::uint64_t span = OggTailBytes;; span *= 16) {
        const std::uint64_t from = length > span ? length - span : 0;
        const ByteCursor tail = file.At(from, length - from);
        const std::span<const std::uint8_t> bytes = tail.rest();
        if (tail.failed())
            return std::nullopt;
        bool lastPage = true;
        for (std::size_t at = bytes.size(); at-- > 0;) {
            // A page cut off by the end of the file does not count: its sound is not there.
            const std::optional<Page> page = ReadPage(ByteCursor(bytes.subspan(at)), from + at, bytes.size() - at);
            if (!page || !ChecksumMatches(bytes.subspan(at, static_cast<std::size_t>(page->size())), page->checksum))
                continue;
            if (page->serial == head.stream.serial && page->granule != ~std::uint64_t{0})
                return page->granule;
            if (lastPage && std::find(head.serials.begin(), head.serials.end(), page->serial) == head.serials.end())
                return std::nullopt;
            lastPage = false;
        }
        if (from == 0 || span >= LongestTail)
            return std::nullopt;
    }
}

// The Vorbis comment of the stream's header packets, with `comment` placed at its fields;
// false when the stream has none.
bool FindComment(const Head& head, PieceReader& comment)
{
    switch (head.stream.codec) {
    case Codec::Vorbis: {
        std::array<std::uint8_t, 7> magic{};
        return comment.Read(magic) && std::string_view(reinterpret_cast<const char*>(magic.data()), 7) == std::string_view("\x03vorbis", 7);
    }
    case Codec::Opus: {
        std::array<std::uint8_t, 8> magic{};
        return comment.Read(magic) && std::string_view(reinterpret_cast<const char*>(magic.data()), 8) == "OpusTags";
    }
    case Codec::Flac:
        break;
    }
    // A metadata block of type 4, behind its 4-byte header.
    std::array<std::uint8_t, 4> header{};
    return comment.Read(header) && (header[0] & 0x7F) == 4;
}

}  // namespace

ProbeResult ProbeOgg(FileWindow& file)
{
    ProbeResult result;
    const std::optional<Head> head = ReadHead(file);
    if (!head)
        return result;
    const std::size_t headers = head->packets.size() - 1;
    const Packet& audio = head->packets.back();
    // Vorbis and Opus keep their comments in the second packet; FLAC in one of its blocks.
    if (head->stream.codec != Codec::Flac && headers < 2)
        return result;
    if (head->stream.codec == Codec::Flac) {
        std::array<std::uint8_t, 2> sync{};
        if (!PieceReader(file, audio).Read(sync) || !StartsFlacFrame(ByteCursor(sync)))
            return result;
    }
    const std::optional<std::uint64_t> granule = LastGranule(file, *head);
    if (!granule || *granule <= head->stream.preSkip)
        return result;  // no page of sound behind the headers
    bool tagged = false;
    for (std::size_t i = 1; i < headers && !tagged; ++i) {
        PieceReader comment(file, head->packets[i]);
        if (FindComment(*head, comment)) {
            TakeVorbisComment(result, comment);
            tagged = true;
        } else if (head->stream.codec != Codec::Flac) {
            return result;
        }
    }
    if (!tagged)
        TakeText(result, {}, {}, {});
    result.lengthSeconds = WholeSeconds(*granule - head->stream.preSkip, head->stream.rate);
    return result;
}

}  // namespace reduduz::heads
