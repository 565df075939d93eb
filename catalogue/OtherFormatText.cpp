// Tag text of the FLAC, Ogg and MP4 heads as the catalogue keeps it.
#include "catalogue/OtherFormatText.h"

#include <taglib/tbytevector.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <span>
#include <climits>
#include <string_view>

#include "catalogue/Id3v2Text.h"
#include "catalogue/OtherFormatHeads.h"

namespace reduduz::heads {
namespace {

std::uint32_t LittleEndian32(PieceReader& bytes, bool& ok)
{
    std::array<std::uint8_t, 4> number{};
    ok = ok && bytes.Read(number);
    return ByteCursor(number).U32LE();
}

// The fields of a Vorbis comment that the catalogue reads, as a comment of their own for
// TagLib: a cover picture kept in a comment is long base64 text that TagLib would decode for
// nothing, and is not read at all. Empty when the comment's structure is broken before them.
TagLib::ByteVector CatalogueFields(PieceReader& comment)
{
    bool ok = true;
    const std::uint32_t vendor = LittleEndian32(comment, ok);
    if (!ok || !comment.Skip(vendor))
        return {};
    const std::uint32_t count = LittleEndian32(comment, ok);
    TagLib::ByteVector kept(8, '\0');  // no vendor, the count filled in below
    std::uint32_t keptCount = 0;
    // Long enough for the longest key the catalogue reads, and its "=".
    constexpr std::size_t KeyBytes = 7;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        const std::uint32_t fieldSize = LittleEndian32(comment, ok);
        if (!ok || fieldSize > comment.remaining())
            break;
        std::array<char, KeyBytes> start{};
        const std::size_t startSize = std::min<std::size_t>(fieldSize, KeyBytes);
        if (!comment.Read(std::span(reinterpret_cast<std::uint8_t*>(start.data()), startSize)))
            break;
        const std::string_view head(start.data(), startSize);
        const std::string_view key = head.substr(0, head.find('='));
        const auto is = [&](std::string_view name) {
            return key.size() == name.size() && key.size() < head.size() &&
                   std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return (a & ~0x20) == b; });
        };
        const std::uint32_t rest = fieldSize - static_cast<std::uint32_t>(startSize);
        if (!(is("TITLE") || is("ARTIST") || is("GENRE")) || fieldSize > TagReadCap) {
            ok = comment.Skip(rest);
            continue;
        }
        TagLib::ByteVector field = TagLib::ByteVector::fromUInt(fieldSize, false);
        field.append(TagLib::ByteVector(start.data(), static_cast<unsigned>(startSize)));
        field.resize(4 + fieldSize);
        ok = comment.Read(std::span(reinterpret_cast<std::uint8_t*>(field.data()) + 4 + startSize, rest));
        if (ok) {
            kept.append(field);
            ++keptCount;
        }
    }
    for (int b = 0; b < 4; ++b)
        kept[4 + b] = static_cast<char>(keptCount >> (8 * b));
    return kept;
}

}  // namespace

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

void TakeText(ProbeResult& result, const std::string& title, const std::string& artist, const std::string& genre)
{
    result.title = CleanId3v2Text(title);
    result.artist = CleanId3v2Text(artist);
    result.genreCode = genre.empty() ? 255 : GenreCodeOf(genre);
    result.outcome = result.title.empty() && result.artist.empty() ? ProbeOutcome::Untagged : ProbeOutcome::Accepted;
}

void TakeVorbisComment(ProbeResult& result, PieceReader& comment)
{
    const TagLib::Ogg::XiphComment fields(CatalogueFields(comment));
    const TagLib::Ogg::FieldListMap& map = fields.fieldListMap();
    const auto field = [&](const char* name) {
        const auto found = map.find(name);
        return found == map.end() ? std::string() : FirstValue(found->second);
    };
    TakeText(result, field("TITLE"), field("ARTIST"), field("GENRE"));
}

}  // namespace reduduz::heads
