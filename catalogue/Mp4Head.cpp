// The probe of an MP4 file (AAC, ALAC): the top-level boxes up to moov, the length of its first
// sound track and the text of its tags.
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {
namespace {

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

}  // namespace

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

}  // namespace reduduz::heads
