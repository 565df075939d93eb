// Tag text of the FLAC, Ogg and MP4 heads as the catalogue keeps it.
#include "catalogue/OtherFormatText.h"

#include <taglib/tbytevector.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "catalogue/Id3v2Text.h"
#include "catalogue/OtherFormatHeads.h"

namespace reduduz::heads {
namespace {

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

}  // namespace reduduz::heads
