// The probe of an Ogg file (Vorbis, Opus): its identification and comment packets from the
// first pages, and its length from the granule of the last page.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {
namespace {

// The end of an Ogg file read for its last page.
constexpr std::size_t OggTailBytes = 4 * 1024;

// Ogg: the packets of the first logical stream, gathered from its pages, read on as far as
// the first `count` packets need (up to TagReadCap).
std::vector<std::vector<std::uint8_t>> OggPackets(int fd, std::uint64_t length, std::span<const std::uint8_t> head,
                                                  std::size_t count, std::uint32_t& serial)
{
    std::vector<std::vector<std::uint8_t>> packets(1);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> more;
    if (!FirstBytes(fd, head, 0, bytes))
        return {};
    // Reads on so that `bytes` holds `needed` bytes and the next page's header; false at the end.
    const auto extend = [&](std::size_t needed) {
        if (bytes.size() >= length || bytes.size() > TagReadCap)
            return false;
        const std::size_t want = std::max(needed, bytes.size()) - bytes.size() + FirstReadBytes;
        if (!ReadAt(fd, more, want, bytes.size()) || more.empty())
            return false;
        bytes.insert(bytes.end(), more.begin(), more.end());
        return true;
    };
    std::size_t at = 0;
    std::size_t total = 0;
    bool first = true;
    while (packets.size() <= count) {
        // Page header: "OggS", version, flags, granule (8), serial (4), sequence, CRC, segments.
        while (at + 27 > bytes.size() || at + 27 + bytes[at + 26] > bytes.size()) {
            if (!extend(at + 27 + 255))
                return {};
        }
        const std::uint8_t* page = bytes.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0)
            return {};
        const auto pageSerial = static_cast<std::uint32_t>(LittleEndian(page + 14, 4));
        if (first)
            serial = pageSerial;
        first = false;
        const int segments = page[26];
        std::size_t bodySize = 0;
        for (int i = 0; i < segments; ++i)
            bodySize += page[27 + i];
        const std::size_t body = at + 27 + static_cast<std::size_t>(segments);
        while (body + bodySize > bytes.size()) {
            if (!extend(body + bodySize))
                return {};
            page = bytes.data() + at;
        }
        if (pageSerial == serial) {
            std::size_t from = body;
            for (int i = 0; i < segments && packets.size() <= count; ++i) {
                const std::uint8_t lace = page[27 + i];
                packets.back().insert(packets.back().end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(from + lace));
                from += lace;
                total += lace;
                if (lace < 255)
                    packets.emplace_back();
            }
        }
        at = body + bodySize;
        if (total > TagReadCap)
            break;
    }
    packets.resize(std::min(packets.size(), count));
    return packets;
}

// The granule of the last whole page of stream `serial`, from the end of the file.
std::optional<std::uint64_t> LastGranule(int fd, std::uint64_t length, std::uint32_t serial)
{
    std::vector<std::uint8_t> tail;
    for (std::uint64_t span = OggTailBytes; ; span *= 4) {
        const std::uint64_t from = length > span ? length - span : 0;
        if (!ReadAt(fd, tail, static_cast<std::size_t>(length - from), from))
            return std::nullopt;
        for (std::size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
            if (std::memcmp(tail.data() + at, "OggS", 4) != 0 || LittleEndian(tail.data() + at + 14, 4) != serial)
                continue;
            // A page cut off by the end of the file does not count: its sound is not there.
            const std::size_t segments = tail[at + 26];
            if (at + 27 + segments > tail.size())
                continue;
            std::size_t body = 0;
            for (std::size_t i = 0; i < segments; ++i)
                body += tail[at + 27 + i];
            const std::uint64_t granule = LittleEndian(tail.data() + at + 6, 8);
            if (at + 27 + segments + body <= tail.size() && granule != ~std::uint64_t{0})
                return granule;
        }
        if (from == 0 || span > TagReadCap)
            return std::nullopt;
    }
}

}  // namespace

ProbeResult ProbeOgg(int fd, std::uint64_t length, std::span<const std::uint8_t> head)
{
    ProbeResult result;
    std::uint32_t serial = 0;
    const std::vector<std::vector<std::uint8_t>> packets = OggPackets(fd, length, head, 2, serial);
    if (packets.size() < 2)
        return result;
    const std::vector<std::uint8_t>& id = packets[0];
    const std::vector<std::uint8_t>& tags = packets[1];
    const auto begins = [](const std::vector<std::uint8_t>& packet, std::string_view magic) {
        return packet.size() >= magic.size() && std::memcmp(packet.data(), magic.data(), magic.size()) == 0;
    };
    std::uint64_t rate = 0;
    std::uint64_t preSkip = 0;
    std::size_t tagStart = 0;
    if (begins(id, std::string_view("\x01vorbis", 7)) && id.size() >= 30 && begins(tags, std::string_view("\x03vorbis", 7))) {
        rate = LittleEndian(id.data() + 12, 4);
        tagStart = 7;
    } else if (begins(id, "OpusHead") && id.size() >= 19 && begins(tags, "OpusTags")) {
        rate = 48000;  // Opus granules count at 48 kHz whatever the input rate was
        preSkip = LittleEndian(id.data() + 10, 2);
        tagStart = 8;
    } else {
        return result;
    }
    const std::optional<std::uint64_t> granule = LastGranule(fd, length, serial);
    if (rate == 0 || !granule || *granule <= preSkip)
        return result;  // no page of sound behind the headers
    TakeVorbisComment(result, tags.data() + tagStart, tags.size() - tagStart);
    result.lengthSeconds = WholeSeconds(*granule > preSkip ? *granule - preSkip : 0, rate);
    return result;
}

}  // namespace reduduz::heads
