#include "catalogue/Id3v2Text.h"

#include <taglib/id3v1genres.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "catalogue/Genres.h"
#include "catalogue/Probe.h"
#include "catalogue/TextOrder.h"
#include "catalogue/Utf8Text.h"

namespace reduduz {
namespace {

constexpr std::size_t FieldCharacters = 30;

// TagLib reads a tag through a File; this one serves the bytes the probe has read and is
// nothing else (no audio, no saving).
class TagBytes final : public TagLib::File {
public:
    explicit TagBytes(TagLib::IOStream* stream) : TagLib::File(stream) {}
    [[nodiscard]] TagLib::Tag* tag() const override { return nullptr; }
    [[nodiscard]] TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// The parameter type of a factory's updateFrame (declared only, for decltype).
template <typename Factory, typename Header>
Header* HeaderOf(bool (Factory::*)(Header*) const);

// Builds the three frames the catalogue reads (title, lead artist, content type) and leaves
// every other frame unparsed: a cover picture or a dozen other frames cost little more than
// skipping them. Version 2.2 ids (TT2, TP1, TCO) are brought to 2.4 by TagLib as usual.
class CatalogueFrames final : public TagLib::ID3v2::FrameFactory {
    // TagLib keeps the frame header's class to itself and its factories; its type is all the
    // override needs.
    using FrameHeader = std::remove_pointer_t<decltype(HeaderOf(&CatalogueFrames::updateFrame))>;

public:
    using Header = FrameHeader;

    static const CatalogueFrames& Instance()
    {
        static const CatalogueFrames factory;
        return factory;
    }

protected:
    bool updateFrame(FrameHeader* header) const override
    {
        // One copy of the id (TagLib hands it out by value, and every copy allocates), compared
        // as bytes. TagLib's own update converts nothing of these three in a 2.3 or 2.4 tag, so
        // only the 2.2 ids (and the 2.2 frames iTunes writes into 2.3 tags, which TagLib hands
        // over as version 2) go through it; no other id becomes one of these, so the others
        // need not be converted at all.
        const TagLib::ByteVector id = header->frameID();
        const std::string_view name(id.data(), id.size());
        if (header->version() >= 3)
            return name == "TIT2" || name == "TPE1" || name == "TCON";
        return (name == "TT2" || name == "TP1" || name == "TCO") && TagLib::ID3v2::FrameFactory::updateFrame(header);
    }
};

// Takes the first value of a title, lead artist or content type frame into `text`, from the
// first frame of each id only.
struct FieldsTaken {
    bool title = false;
    bool artist = false;
    bool genre = false;
};

void TakeField(const TagLib::ID3v2::Frame& frame, Id3v2Text& text, FieldsTaken& taken)
{
    const auto* textFrame = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(&frame);
    if (textFrame == nullptr)
        return;
    const TagLib::ByteVector frameId = textFrame->frameID();
    const std::string_view id(frameId.data(), frameId.size());
    if (id == "TIT2" && !taken.title) {
        taken.title = true;
        const TagLib::StringList fields = textFrame->fieldList();
        if (!fields.isEmpty())
            text.title = CleanId3v2Text(fields.front().to8Bit(true));
    } else if (id == "TPE1" && !taken.artist) {
        taken.artist = true;
        const TagLib::StringList fields = textFrame->fieldList();
        if (!fields.isEmpty())
            text.artist = CleanId3v2Text(fields.front().to8Bit(true));
    } else if (id == "TCON" && !taken.genre) {
        taken.genre = true;
        // The first value that names a genre of the table: "(17)Rock" is "17" and "Rock".
        for (const TagLib::String& field : textFrame->fieldList()) {
            text.genreCode = GenreCodeOf(field.to8Bit(true));
            if (text.genreCode != 255)
                break;
        }
    }
}

// The three fields from a tag TagLib has read whole.
void TakeFields(const TagLib::ID3v2::Tag& tag, Id3v2Text& text)
{
    FieldsTaken taken;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList())
        TakeField(*frame, text, taken);
}

bool IsFrameIdCharacter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The three fields of a plain 2.3 or 2.4 tag (`tag`: the whole tag, header first), with TagLib
// building only the three frames wanted. A reading of the whole tag costs TagLib a frame object,
// its copies and a place in two lists for every frame, a cover picture as much as a title; here
// the other frames are only measured, by TagLib's own frame header, and stepped over. The steps
// are those of TagLib's reading of the tag; wherever TagLib would do more than step (a tag
// unsynchronised or with an extended header, 2.2 frame ids, a frame id it would refuse, a frame
// whose size it would refuse, an unsynchronised frame) nothing is returned and the tag is read
// whole instead, so both ways give the same fields.
std::optional<Id3v2Text> ReadWantedFrames(const TagLib::ByteVector& tag)
{
    using FrameHeader = CatalogueFrames::Header;
    constexpr unsigned int kHeaderSize = 10;  // of the tag and of a 2.3 or 2.4 frame
    const TagLib::ID3v2::Header header(tag.mid(0, kHeaderSize));
    const unsigned int version = header.majorVersion();
    if ((version != 3 && version != 4) || header.unsynchronisation() || header.extendedHeader() ||
        header.footerPresent())
        return std::nullopt;
    // TagLib reads the tag's size or what there is of it.
    const TagLib::ByteVector frames = tag.mid(kHeaderSize, header.tagSize());
    const unsigned int length = frames.size();
    if (length <= kHeaderSize)
        return std::nullopt;
    const char* bytes = frames.data();

    Id3v2Text text;
    FieldsTaken taken;
    unsigned int position = 0;
    while (position < length - kHeaderSize) {
        if (bytes[position] == 0)
            break;  // padding
        if (!std::all_of(bytes + position, bytes + position + 4, IsFrameIdCharacter))
            return std::nullopt;
        const std::string_view id(bytes + position, 4);
        const TagLib::ByteVector rest = frames.mid(position);
        // A 2.4 frame's own unsynchronisation flag; TagLib decodes such a frame and measures it
        // anew, so it is left to the whole reading.
        if (version == 4 && (static_cast<unsigned char>(bytes[position + 9]) & 0x02) != 0)
            return std::nullopt;
        unsigned int frameSize = 0;
        if (id == "TIT2" || id == "TPE1" || id == "TCON") {
            const std::unique_ptr<TagLib::ID3v2::Frame> frame(CatalogueFrames::Instance().createFrame(rest, &header));
            if (frame == nullptr)
                return std::nullopt;
            frameSize = frame->size();
            TakeField(*frame, text, taken);
        } else {
            const FrameHeader frameHeader(rest, version);
            frameSize = frameHeader.frameSize();
            if (frameSize <= (frameHeader.dataLengthIndicator() ? 4U : 0U) || frameSize > rest.size())
                return std::nullopt;
        }
        if (frameSize == 0)
            return std::nullopt;
        position += frameSize + kHeaderSize;
    }
    return text;
}

// What the calling thread reads tags with, file after file: the buffer of tag bytes is the
// stream's own data, so TagLib parses the tag where it was read, and neither the buffer's memory
// nor the stream and file around it are made anew for each file.
struct TagReader {
    TagLib::ByteVectorStream stream{TagLib::ByteVector()};
    TagBytes file{&stream};

    TagLib::ByteVector& Buffer() { return *stream.data(); }
};

TagReader& ThreadReader()
{
    thread_local TagReader reader;
    return reader;
}

bool IsGenreNumber(const std::string& text) noexcept
{
    return !text.empty() && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::uint64_t> Id3v2TagLength(std::span<const std::uint8_t> head) noexcept
{
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return std::nullopt;
    const std::uint8_t major = head[3];
    if (major < 2 || major > 4 || head[4] == 0xFF)
        return std::nullopt;
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (head[i] >= 0x80)  // a synchsafe size has the top bit of every byte clear
            return std::nullopt;
        size = (size << 7) | head[i];
    }
    const bool footer = major == 4 && (head[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

std::span<std::uint8_t> Id3v2ReadBuffer(std::size_t size)
{
    TagLib::ByteVector& buffer = ThreadReader().Buffer();
    buffer.resize(static_cast<unsigned int>(size));
    return {reinterpret_cast<std::uint8_t*>(buffer.data()), size};
}

Id3v2Text ReadBufferedId3v2Text(std::size_t tagBytes)
{
    Id3v2Text text;
    TagReader& reader = ThreadReader();
    TagLib::ByteVector& buffer = reader.Buffer();
    // The stream ends with the tag: TagLib looks behind it for a repeated tag.
    if (tagBytes < buffer.size())
        buffer.resize(static_cast<unsigned int>(tagBytes));
    const auto bytes = reinterpret_cast<const std::uint8_t*>(std::as_const(buffer).data());
    if (!Id3v2TagLength(std::span(bytes, buffer.size())))
        return text;
    // TagLib reads a tag's frames without its footer, and then takes the footer's size off them
    // once more, losing the last frame; without the flag it reads them all. The footer repeats
    // the header and holds nothing else.
    if (bytes[3] == 4)
        buffer[5] = static_cast<char>(buffer[5] & ~0x10);
    // All TagLib makes of the buffer shares its bytes and is gone at the return, so the buffer
    // is the thread's alone again for the next file.
    if (std::optional<Id3v2Text> wanted = ReadWantedFrames(buffer))
        return std::move(*wanted);
    reader.stream.seek(0);
    const TagLib::ID3v2::Tag id3v2(&reader.file, 0, &CatalogueFrames::Instance());
    TakeFields(id3v2, text);
    return text;
}

std::string CleanId3v2Text(const std::string& utf8)
{
    std::string_view text(utf8);
    text = text.substr(0, text.find('\0'));
    text = text.substr(0, PrefixBytes(text, FieldCharacters));
    std::string cleaned;
    cleaned.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+0080 .. U+009F: a Latin-1 frame's bytes 0x80 .. 0x9F, which writers mean as
        // Windows-1252, as in an ID3v1 tag.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            cleaned += Windows1252ToUtf8(text.substr(i + 1, 1));
            ++i;
        } else {
            cleaned += c == '&' ? '+' : static_cast<char>(c);
        }
    }
    const std::size_t begin = cleaned.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return cleaned.substr(begin, cleaned.find_last_not_of(' ') - begin + 1);
}

std::uint8_t GenreCodeOf(const std::string& contentType)
{
    std::string text = CleanId3v2Text(contentType);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    if (IsGenreNumber(text)) {
        const int number = std::stoi(text);
        return number < GenreCount ? static_cast<std::uint8_t>(number) : 255;
    }
    for (int g = 0; g < GenreCount; ++g) {
        if (CompareIgnoringCase(text, GenreNames()[static_cast<std::size_t>(g)]) == 0)
            return static_cast<std::uint8_t>(g);
    }
    // The usual spellings of the same genres ("R&B", "Psychedelic"), from TagLib's table.
    const int index = TagLib::ID3v1::genreIndex(TagLib::String(contentType, TagLib::String::UTF8));
    return index >= 0 && index < GenreCount ? static_cast<std::uint8_t>(index) : 255;
}

}  // namespace reduduz
