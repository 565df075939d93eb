// The probe of an MP4 file (AAC, ALAC, and the other sound FFmpeg decodes in it): the top-level
// boxes up to moov and mdat, the length of the first sound track, that its sample table holds
// samples, and the text of its tags.
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {
namespace {

// The sample entries of the sound tracks that FFmpeg decodes and the player plays.
constexpr std::array<std::string_view, 6> PlayedCodecs = {"mp4a", "alac", "ac-3", "ec-3", "fLaC", "Opus"};
// A song's index (moov) is well below this; a larger one is not read.
constexpr std::uint64_t LargestMoov = 16 * TagReadCap;
// More top-level boxes before moov and mdat than a song has: the file is not walked further.
constexpr int MostTopBoxes = 4096;

// A box's header: a 4-byte size (1: a 64-bit size follows the type; 0: to the end) and a type.
struct BoxHeader {
    std::string_view type;
    std::uint64_t size = 0;        // with the header
    std::uint64_t headerSize = 8;
};

// The header of the box that `bytes` begin with, which may hold `room` bytes up to the end of
// the box or file around it; nothing when the header is cut off or its size does not fit.
std::optional<BoxHeader> ReadBoxHeader(ByteCursor& bytes, std::uint64_t room) noexcept
{
    BoxHeader box;
    box.size = bytes.U32BE();
    const std::span<const std::uint8_t> type = bytes.Take(4);
    if (box.size == 1) {
        box.size = bytes.U64BE();
        box.headerSize = 16;
    } else if (box.size == 0) {
        box.size = room;
    }
    if (bytes.failed() || box.size < box.headerSize || box.size > room)
        return std::nullopt;
    box.type = std::string_view(reinterpret_cast<const char*>(type.data()), type.size());
    return box;
}

struct Box {
    std::string_view type;
    ByteCursor body;
};

// The next box of `boxes`, moving past it; nothing when it is broken.
std::optional<Box> NextBox(ByteCursor& boxes) noexcept
{
    const std::optional<BoxHeader> header = ReadBoxHeader(boxes, boxes.remaining());
    if (!header)
        return std::nullopt;
    ByteCursor body = boxes.Sub(header->size - header->headerSize);
    if (boxes.failed())
        return std::nullopt;
    return Box{header->type, body};
}

// The body of the box at `path` ("mdia/mdhd") among `boxes`; nothing when it is missing or a
// box on the way is broken.
std::optional<ByteCursor> Find(ByteCursor boxes, std::string_view path) noexcept
{
    const std::string_view name = path.substr(0, path.find('/'));
    while (boxes.remaining() > 0) {
        const std::optional<Box> box = NextBox(boxes);
        if (!box)
            return std::nullopt;
        if (box->type == name)
            return name.size() == path.size() ? box->body : Find(box->body, path.substr(name.size() + 1));
    }
    return std::nullopt;
}

// Skips a full box's version and flags, giving the version.
std::uint8_t FullBoxVersion(ByteCursor& body) noexcept
{
    const std::uint8_t version = body.U8();
    body.Skip(3);
    return version;
}

// The time scale (and duration) of an mvhd or mdhd body: version 1 has 64-bit times.
struct TimeHeader {
    std::uint32_t scale = 0;
    std::uint64_t duration = 0;
};

std::optional<TimeHeader> ReadTimeHeader(ByteCursor body) noexcept
{
    const bool wide = FullBoxVersion(body) == 1;
    body.Skip(wide ? 16 : 8);  // creation and modification times
    TimeHeader header;
    header.scale = body.U32BE();
    header.duration = wide ? body.U64BE() : body.U32BE();
    if (body.failed())
        return std::nullopt;
    return header;
}

// The sum of the edit list's edits in the movie's time scale; nothing when the list is broken.
std::optional<std::uint64_t> EditedDuration(ByteCursor list) noexcept
{
    const bool wide = FullBoxVersion(list) == 1;
    const std::uint32_t entries = list.U32BE();
    const std::size_t entrySize = wide ? 20 : 12;
    if (list.failed() || entries > list.remaining() / entrySize)
        return std::nullopt;
    std::uint64_t edited = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t duration = wide ? list.U64BE() : list.U32BE();
        // An empty edit (media time -1) delays the track; it holds no sound of the song.
        const bool empty = wide ? list.U64BE() == ~std::uint64_t{0} : list.U32BE() == 0xFFFFFFFFu;
        list.Skip(4);  // the rate
        if (!empty)
            edited += std::min(duration, ~std::uint64_t{0} - edited);
    }
    return edited;
}

// True when the sample table `stbl` counts samples and its first chunk lies in the file: a
// song whose track holds no sample plays nothing.
bool HasSamples(ByteCursor stbl, std::uint64_t fileLength) noexcept
{
    std::uint32_t samples = 0;
    if (std::optional<ByteCursor> sizes = Find(stbl, "stsz")) {
        sizes->Skip(8);  // version, flags and the size of every sample
        samples = sizes->U32BE();
    } else if (std::optional<ByteCursor> compact = Find(stbl, "stz2")) {
        compact->Skip(8);
        samples = compact->U32BE();
    }
    std::uint64_t firstChunk = ~std::uint64_t{0};
    if (std::optional<ByteCursor> offsets = Find(stbl, "stco")) {
        offsets->Skip(4);
        if (offsets->U32BE() > 0)
            firstChunk = offsets->U32BE();
    } else if (std::optional<ByteCursor> wide = Find(stbl, "co64")) {
        wide->Skip(4);
        if (wide->U32BE() > 0)
            firstChunk = wide->U64BE();
    }
    return samples > 0 && firstChunk < fileLength;
}

// The exact length of the first sound track of the `moov` body: its edit list's edits, else
// the media's own duration. Nothing when it has none we play, or no samples.
std::optional<int> Mp4Seconds(ByteCursor moov, std::uint64_t fileLength)
{
    const std::optional<ByteCursor> mvhd = Find(moov, "mvhd");
    const std::optional<TimeHeader> movie = mvhd ? ReadTimeHeader(*mvhd) : std::nullopt;
    if (!movie)
        return std::nullopt;
    // A fragmented file keeps its samples in the fragments (moof) behind moov.
    const bool fragmented = Find(moov, "mvex").has_value();
    for (ByteCursor boxes = moov; boxes.remaining() > 0;) {
        const std::optional<Box> trak = NextBox(boxes);
        if (!trak)
            return std::nullopt;
        std::optional<ByteCursor> hdlr = trak->type == "trak" ? Find(trak->body, "mdia/hdlr") : std::nullopt;
        if (!hdlr || !hdlr->Skip(8) || !hdlr->StartsWith("soun"))
            continue;
        const std::optional<ByteCursor> stbl = Find(trak->body, "mdia/minf/stbl");
        std::optional<ByteCursor> stsd = stbl ? Find(*stbl, "stsd") : std::nullopt;
        if (!stsd || !stsd->Skip(8))
            return std::nullopt;
        const std::optional<Box> entry = NextBox(*stsd);
        if (!entry || std::find(PlayedCodecs.begin(), PlayedCodecs.end(), entry->type) == PlayedCodecs.end())
            return std::nullopt;  // no sound we play
        if (!fragmented && !HasSamples(*stbl, fileLength))
            return std::nullopt;
        const std::optional<ByteCursor> mdhd = Find(trak->body, "mdia/mdhd");
        const std::optional<TimeHeader> media = mdhd ? ReadTimeHeader(*mdhd) : std::nullopt;
        if (!media)
            return std::nullopt;
        if (const std::optional<ByteCursor> elst = Find(trak->body, "edts/elst"); elst && movie->scale != 0) {
            if (const std::optional<std::uint64_t> edited = EditedDuration(*elst))
                return WholeSeconds(*edited, movie->scale);
        }
        return WholeSeconds(media->duration, media->scale);
    }
    return std::nullopt;
}

void PutBox(TagLib::ByteVector& out, const char* type, const TagLib::ByteVector& body)
{
    out.append(TagLib::ByteVector::fromUInt(body.size() + 8));
    out.append(TagLib::ByteVector(type, 4));
    out.append(body);
}

// The items of the moov body's tags that the catalogue reads, as a moov box of their own for
// TagLib: a cover picture (covr) among them would be copied for nothing.
TagLib::ByteVector CatalogueItems(ByteCursor moov)
{
    TagLib::ByteVector items;
    std::optional<ByteCursor> meta = Find(moov, "udta/meta");
    // meta is a full box: its version and flags come before its children.
    std::optional<ByteCursor> ilst = meta && meta->Skip(4) ? Find(*meta, "ilst") : std::nullopt;
    while (ilst && ilst->remaining() > 0) {
        const std::span<const std::uint8_t> rest = ilst->rest();
        const std::optional<Box> item = NextBox(*ilst);
        if (!item)
            break;
        if (item->type == "\251nam" || item->type == "\251ART" || item->type == "\251gen" || item->type == "gnre") {
            const std::span<const std::uint8_t> whole = rest.first(rest.size() - ilst->remaining());
            items.append(TagLib::ByteVector(reinterpret_cast<const char*>(whole.data()), static_cast<unsigned>(whole.size())));
        }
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

// The song that the `moov` body describes; nothing when it holds none we play.
std::optional<ProbeResult> ReadMoov(ByteCursor moov, std::uint64_t fileLength)
{
    const std::optional<int> seconds = Mp4Seconds(moov, fileLength);
    if (!seconds)
        return std::nullopt;
    ProbeResult result;
    TagLib::ByteVectorStream stream(CatalogueItems(moov));
    TagLib::MP4::File file(&stream, false);
    const TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
    const auto item = [&](const char* name) {
        return tag != nullptr && tag->contains(name) ? FirstValue(tag->item(name).toStringList()) : std::string();
    };
    TakeText(result, item("\251nam"), item("\251ART"), tag != nullptr ? tag->genre().to8Bit(true) : std::string());
    result.lengthSeconds = *seconds;
    return result;
}

}  // namespace

// The top-level boxes, read one header at a time, until both the index (moov) and the media
// data (mdat, before or after moov) are found.
ProbeResult ProbeMp4(FileWindow& file)
{
    std::optional<ProbeResult> song;
    bool sawData = false;
    std::uint64_t at = 0;
    for (int boxes = 0; at < file.length() && boxes < MostTopBoxes; ++boxes) {
        const std::uint64_t room = file.length() - at;
        ByteCursor header = file.UpTo(at, 16);
        const std::optional<BoxHeader> box = ReadBoxHeader(header, room);
        if (!box)
            break;
        if (box->type == "mdat") {
            sawData = sawData || box->size > box->headerSize;
        } else if (box->type == "moov" && !song) {
            if (box->size > LargestMoov)
                break;
            song = ReadMoov(file.At(at + box->headerSize, box->size - box->headerSize), file.length());
            if (!song)
                break;
        }
        if (song && sawData)
            return *song;
        at += box->size;
    }
    return ProbeResult{};
}

}  // namespace reduduz::heads
