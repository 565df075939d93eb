#include "catalogue/OtherFormatProbe.h"

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/xiphcomment.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/Id3v2Text.h"

namespace reduduz {
namespace {

// A read of the headers: enough for them and the tags of most files in one go.
constexpr std::size_t FirstReadBytes = OtherFormatHeadSize;
// Tags (with a cover picture inside, as Ogg and MP4 keep it) are read up to here.
constexpr std::size_t TagReadCap = 1024 * 1024;
// The end of an Ogg file read for its last page.
constexpr std::size_t OggTailBytes = 4 * 1024;

// Reads up to n bytes at offset into buffer (fewer at the end of the file); the count read,
// or nothing on an error.
std::optional<std::size_t> ReadAt(int fd, std::vector<std::uint8_t>& buffer, std::size_t n, std::uint64_t offset)
{
    buffer.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    return done;
}

// The first bytes of the stream at `start`: the head already read when it begins the file,
// else a read of their own.
bool FirstBytes(int fd, std::span<const std::uint8_t> head, std::uint64_t start, std::vector<std::uint8_t>& bytes)
{
    if (start == 0 && !head.empty()) {
        bytes.assign(head.begin(), head.end());
        return true;
    }
    return ReadAt(fd, bytes, FirstReadBytes, start).has_value();
}

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) noexcept
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

std::uint64_t BigEndian64(const std::uint8_t* p) noexcept
{
    return (std::uint64_t{BigEndian(p, 4)} << 32) | BigEndian(p + 4, 4);
}

std::uint64_t LittleEndian(const std::uint8_t* p, int bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

int WholeSeconds(std::uint64_t samples, std::uint64_t rate) noexcept
{
    if (rate == 0)
        return 0;
    const std::uint64_t seconds = samples / rate;
    return seconds > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

std::string FirstValue(const TagLib::StringList& values)
{
    return values.isEmpty() ? std::string() : values.front().to8Bit(true);
}

// Title, artist and genre as the catalogue keeps them; Untagged without title and artist.
void TakeText(ProbeResult& result, const std::string& title, const std::string& artist, const std::string& genre)
{
    result.title = CleanId3v2Text(title);
    result.artist = CleanId3v2Text(artist);
    result.genreCode = genre.empty() ? 255 : GenreCodeOf(genre);
    result.outcome = result.title.empty() && result.artist.empty() ? ProbeOutcome::Untagged : ProbeOutcome::Accepted;
}

// The fields of a Vorbis comment that the catalogue reads, as a comment of their own: a cover
// picture kept in a comment (METADATA_BLOCK_PICTURE) is long base64 text that TagLib would
// decode for nothing. Empty when the comment's structure is broken.
TagLib::ByteVector CatalogueFields(const std::uint8_t* data, std::size_t size)
{
    const auto fits = [&](std::size_t at, std::size_t n) { return at <= size && n <= size - at; };
    if (!fits(0, 4))
        return {};
    std::size_t at = 4 + static_cast<std::size_t>(LittleEndian(data, 4));  // past the vendor text
    if (!fits(at, 4))
        return {};
    const std::uint64_t count = LittleEndian(data + at, 4);
    at += 4;
    TagLib::ByteVector kept(8, '\0');  // no vendor, the count filled in below
    std::uint32_t keptCount = 0;
    for (std::uint64_t i = 0; i < count && fits(at, 4); ++i) {
        const auto fieldSize = static_cast<std::size_t>(LittleEndian(data + at, 4));
        if (!fits(at + 4, fieldSize))
            break;
        const std::string_view field(reinterpret_cast<const char*>(data + at + 4), fieldSize);
        const std::string_view key = field.substr(0, field.find('='));
        const auto is = [&](std::string_view name) {
            return key.size() == name.size() &&
                   std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return (a & ~0x20) == b; });
        };
        if (is("TITLE") || is("ARTIST") || is("GENRE")) {
            kept.append(TagLib::ByteVector(reinterpret_cast<const char*>(data + at), static_cast<unsigned>(4 + fieldSize)));
            ++keptCount;
        }
        at += 4 + fieldSize;
    }
    for (int b = 0; b < 4; ++b)
        kept[4 + b] = static_cast<char>(keptCount >> (8 * b));
    return kept;
}

void TakeVorbisComment(ProbeResult& result, const std::uint8_t* data, std::size_t size)
{
    const TagLib::Ogg::XiphComment comment(CatalogueFields(data, size));
    const TagLib::Ogg::FieldListMap& fields = comment.fieldListMap();
    const auto field = [&](const char* name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : FirstValue(found->second);
    };
    TakeText(result, field("TITLE"), field("ARTIST"), field("GENRE"));
}

// FLAC: "fLaC", then metadata blocks of a 4-byte header each: STREAMINFO first, the Vorbis
// comment somewhere after it.
ProbeResult ProbeFlac(int fd, std::uint64_t length, std::uint64_t start, std::span<const std::uint8_t> head)
{
    ProbeResult result;
    std::vector<std::uint8_t> bytes;
    std::uint64_t bytesAt = start;
    if (!FirstBytes(fd, head, start, bytes) || bytes.size() < 8 + 34)
        return result;
    std::uint64_t at = start + 4;
    bool last = false;
    bool haveInfo = false;
    bool haveComment = false;
    std::vector<std::uint8_t> block;
    while (!last && !(haveInfo && haveComment)) {
        // The block header, from the bytes read or with a read of its own.
        if (at + 4 > bytesAt + bytes.size()) {
            bytesAt = at;
            if (!ReadAt(fd, bytes, FirstReadBytes, at) || bytes.size() < 4)
                return result;
        }
        const std::uint8_t* header = bytes.data() + (at - bytesAt);
        last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const std::uint32_t size = BigEndian(header + 1, 3);
        const std::uint64_t body = at + 4;
        if (body + size > length || (!haveInfo && (type != 0 || size < 34)))
            return result;  // the first block must be the stream information
        if (type == 0 || type == 4) {
            const std::uint8_t* data = nullptr;
            if (body + size <= bytesAt + bytes.size()) {
                data = bytes.data() + (body - bytesAt);
            } else {
                if (!ReadAt(fd, block, std::min<std::size_t>(size, TagReadCap), body))
                    return result;
                data = block.data();
            }
            if (type == 0) {
                const std::uint32_t rate = BigEndian(data + 10, 3) >> 4;
                const std::uint64_t samples = (std::uint64_t{data[13] & 0x0Fu} << 32) | BigEndian(data + 14, 4);
                if (rate == 0)
                    return result;
                result.lengthSeconds = WholeSeconds(samples, rate);
                haveInfo = true;
            } else {
                const int lengthSeconds = result.lengthSeconds;
                TakeVorbisComment(result, data, std::min<std::size_t>(size, TagReadCap));
                result.lengthSeconds = lengthSeconds;
                haveComment = true;
            }
        }
        at = body + size;
    }
    if (!haveInfo || at >= length)
        return ProbeResult{};  // no audio behind the headers
    if (!haveComment)
        TakeText(result, {}, {}, {});
    return result;
}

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

// MP4 boxes: a 4-byte size (1: a 64-bit size follows the type; 0: to the end) and a type.
struct Box {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    std::uint32_t header = 8;
    char type[5] = {};
};

std::optional<Box> BoxAt(const std::uint8_t* p, std::uint64_t available, std::uint64_t at, std::uint64_t end)
{
    if (available < 8)
        return std::nullopt;
    Box box;
    box.at = at;
    box.size = BigEndian(p, 4);
    std::memcpy(box.type, p + 4, 4);
    if (box.size == 1) {
        if (available < 16)
            return std::nullopt;
        box.size = BigEndian64(p + 8);
        box.header = 16;
    } else if (box.size == 0) {
        box.size = end - at;
    }
    if (box.size < box.header || at + box.size > end)
        return std::nullopt;
    return box;
}

// The child box `path` ("mdia/mdhd") inside `bytes` [from, to); its position, or nothing.
std::optional<Box> Find(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t to, std::string_view path)
{
    const std::string_view name = path.substr(0, path.find('/'));
    for (std::uint64_t at = from; at < to;) {
        const std::optional<Box> box = BoxAt(bytes.data() + at, to - at, at, to);
        if (!box)
            return std::nullopt;
        if (name == box->type) {
            if (name.size() == path.size())
                return box;
            return Find(bytes, box->at + box->header, box->at + box->size, path.substr(name.size() + 1));
        }
        at += box->size;
    }
    return std::nullopt;
}

// The exact length of the first sound track of `moov`: its edit list's edits, else the
// media's own duration.
std::optional<int> Mp4Seconds(const std::vector<std::uint8_t>& moov)
{
    const std::optional<Box> mvhd = Find(moov, 8, moov.size(), "mvhd");
    if (!mvhd || mvhd->size < 32)
        return std::nullopt;
    const std::uint8_t* movie = moov.data() + mvhd->at + 8;
    const std::uint32_t movieScale = BigEndian(movie + (movie[0] == 1 ? 20 : 12), 4);
    for (std::uint64_t at = 8; at < moov.size();) {
        const std::optional<Box> trak = BoxAt(moov.data() + at, moov.size() - at, at, moov.size());
        if (!trak)
            return std::nullopt;
        at += trak->size;
        const std::uint64_t from = trak->at + 8;
        const std::uint64_t to = trak->at + trak->size;
        const std::optional<Box> hdlr = std::string_view(trak->type) == "trak" ? Find(moov, from, to, "mdia/hdlr") : std::nullopt;
        if (!hdlr || hdlr->size < 20 || std::memcmp(moov.data() + hdlr->at + 16, "soun", 4) != 0)
            continue;
        const std::optional<Box> stsd = Find(moov, from, to, "mdia/minf/stbl/stsd");
        if (!stsd || stsd->size < 24)
            return std::nullopt;
        const std::uint8_t* entry = moov.data() + stsd->at + 16;
        if (std::memcmp(entry + 4, "mp4a", 4) != 0 && std::memcmp(entry + 4, "alac", 4) != 0)
            return std::nullopt;  // no sound we play
        const std::optional<Box> mdhd = Find(moov, from, to, "mdia/mdhd");
        if (!mdhd || mdhd->size < 32)
            return std::nullopt;
        const std::uint8_t* media = moov.data() + mdhd->at + 8;
        const bool wide = media[0] == 1;
        const std::uint32_t mediaScale = BigEndian(media + (wide ? 20 : 12), 4);
        const std::uint64_t mediaDuration = wide ? BigEndian64(media + 24) : BigEndian(media + 16, 4);
        if (const std::optional<Box> elst = Find(moov, from, to, "edts/elst"); elst && elst->size >= 16 && movieScale != 0) {
            const std::uint8_t* list = moov.data() + elst->at + 8;
            const bool wideList = list[0] == 1;
            const std::uint32_t entries = BigEndian(list + 4, 4);
            const std::size_t entrySize = wideList ? 20 : 12;
            if (16 + std::uint64_t{entries} * entrySize <= elst->size) {
                std::uint64_t edited = 0;
                for (std::uint32_t i = 0; i < entries; ++i) {
                    const std::uint8_t* edit = list + 8 + i * entrySize;
                    const bool empty = wideList ? BigEndian64(edit + 8) == ~std::uint64_t{0} : BigEndian(edit + 4, 4) == 0xFFFFFFFFu;
                    if (!empty)
                        edited += wideList ? BigEndian64(edit) : BigEndian(edit, 4);
                }
                return WholeSeconds(edited, movieScale);
            }
        }
        return WholeSeconds(mediaDuration, mediaScale);
    }
    return std::nullopt;
}

void PutBox(TagLib::ByteVector& out, const char* type, const TagLib::ByteVector& body)
{
    out.append(TagLib::ByteVector::fromUInt(body.size() + 8));
    out.append(TagLib::ByteVector(type, 4));
    out.append(body);
}

// The items of the moov box's tags that the catalogue reads, as a moov box of their own for
// TagLib: a cover picture (covr) among them would be copied for nothing.
TagLib::ByteVector CatalogueItems(const std::vector<std::uint8_t>& moov)
{
    TagLib::ByteVector items;
    const std::optional<Box> meta = Find(moov, 8, moov.size(), "udta/meta");
    // meta is a full box: its version and flags come before its children.
    const std::optional<Box> ilst = meta && meta->size >= 12 ? Find(moov, meta->at + 12, meta->at + meta->size, "ilst") : std::nullopt;
    for (std::uint64_t at = ilst ? ilst->at + ilst->header : 0; ilst && at < ilst->at + ilst->size;) {
        const std::optional<Box> item = BoxAt(moov.data() + at, ilst->at + ilst->size - at, at, ilst->at + ilst->size);
        if (!item)
            break;
        const std::string_view type(item->type, 4);
        if (type == "\251nam" || type == "\251ART" || type == "\251gen" || type == "gnre")
            items.append(TagLib::ByteVector(reinterpret_cast<const char*>(moov.data() + at), static_cast<unsigned>(item->size)));
        at += item->size;
    }
    TagLib::ByteVector list;
    PutBox(list, "ilst", items);
    TagLib::ByteVector metaBox;
    PutBox(metaBox, "meta", TagLib::ByteVector(4, '\0') + list);
    TagLib::ByteVector udta;
    PutBox(udta, "udta", metaBox);
    TagLib::ByteVector result;
    PutBox(result, "moov", udta);
    return result;
}

ProbeResult ProbeMp4(int fd, std::uint64_t length, std::span<const std::uint8_t> head)
{
    ProbeResult result;
    std::vector<std::uint8_t> bytes;
    if (!FirstBytes(fd, head, 0, bytes))
        return result;
    std::uint64_t bytesAt = 0;
    bool sawData = false;
    for (std::uint64_t at = 0; at < length;) {
        if (at + 16 > bytesAt + bytes.size() && at + 8 <= length) {
            bytesAt = at;
            if (!ReadAt(fd, bytes, 16, at))
                return result;
        }
        const std::optional<Box> box = BoxAt(bytes.data() + (at - bytesAt), bytesAt + bytes.size() - at, at, length);
        if (!box)
            return result;
        sawData = sawData || std::string_view(box->type) == "mdat";
        if (std::string_view(box->type) != "moov") {
            at += box->size;
            continue;
        }
        if (box->size > TagReadCap * 16)
            return result;
        std::vector<std::uint8_t> moov;
        if (box->at + box->size <= bytesAt + bytes.size()) {
            moov.assign(bytes.begin() + static_cast<std::ptrdiff_t>(box->at - bytesAt),
                        bytes.begin() + static_cast<std::ptrdiff_t>(box->at + box->size - bytesAt));
        } else if (!ReadAt(fd, moov, static_cast<std::size_t>(box->size), box->at) || moov.size() != box->size) {
            return result;
        }
        const std::optional<int> seconds = Mp4Seconds(moov);
        if (!seconds)
            return result;
        TagLib::ByteVectorStream stream(CatalogueItems(moov));
        TagLib::MP4::File file(&stream, false);
        const TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
        const auto item = [&](const char* name) {
            return tag != nullptr && tag->contains(name) ? FirstValue(tag->item(name).toStringList()) : std::string();
        };
        TakeText(result, item("\251nam"), item("\251ART"), tag != nullptr ? tag->genre().to8Bit(true) : std::string());
        result.lengthSeconds = *seconds;
        if (!sawData) {
            // mdat may come after moov: it must be there for any sound to play.
            bool found = false;
            for (std::uint64_t next = box->at + box->size; next + 8 <= length && !found;) {
                if (!ReadAt(fd, bytes, 16, next))
                    return ProbeResult{};
                const std::optional<Box> later = BoxAt(bytes.data(), bytes.size(), next, length);
                if (!later)
                    break;
                found = std::string_view(later->type) == "mdat";
                next += later->size;
            }
            if (!found)
                return ProbeResult{};
        }
        return result;
    }
    return result;
}

}  // namespace

ProbeResult ProbeOtherFormat(int fd, std::uint64_t length, SongFormat format, std::uint64_t start,
                             std::span<const std::uint8_t> head)
{
    switch (format) {
    case SongFormat::Flac:
        return ProbeFlac(fd, length, start, head);
    case SongFormat::Ogg:
        return ProbeOgg(fd, length, head);
    case SongFormat::Mp4:
        return ProbeMp4(fd, length, head);
    case SongFormat::Mp3:
        break;
    }
    return ProbeResult{};
}

}  // namespace reduduz
