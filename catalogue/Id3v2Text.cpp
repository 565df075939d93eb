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
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/Utf8.h"
#include "catalogue/Genres.h"
#include "catalogue/Probe.h"
#include "catalogue/TextOrder.h"

namespace reduduz {
namespace {

constexpr std::size_t FieldCharacters = 30;

// Cleans tag text as CleanId3v2Text tells, where it stands.
void CleanInPlace(std::string& text)
{
    text.resize(std::min(text.find('\0'), text.size()));
    text.resize(PrefixBytes(text, FieldCharacters));
    // Spaces first and last go; cleaning makes no spaces and takes none away.
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.resize(last + 1);
    text.erase(0, text.find_first_not_of(' '));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            text[i] = '+';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            // U+0080 .. U+009F: a Latin-1 frame's bytes 0x80 .. 0x9F, which writers mean as
            // Windows-1252, as in an ID3v1 tag.
            const std::string meant = Windows1252ToUtf8(text.substr(i + 1, 1));
            text.replace(i, 2, meant);
            i += meant.size() - 1;
        }
    }
}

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

// Which of the three fields have been taken: the first frame of each id counts.
struct FieldsTaken {
    bool title = false;
    bool artist = false;
    bool genre = false;
};

// A value as UTF-8: one of ASCII characters alone (most titles and names) as its characters are,
// any other as TagLib converts it.
std::string Utf8Of(const TagLib::String& value)
{
    if (std::all_of(value.begin(), value.end(), [](wchar_t c) { return c >= 0 && c < 0x80; }))
        return std::string(value.begin(), value.end());
    const TagLib::ByteVector utf8 = value.data(TagLib::String::UTF8);
    return std::string(utf8.data(), utf8.size());
}

// The first value of a text frame as the catalogue keeps it (UTF-8, cleaned).
std::string FirstValue(const TagLib::StringList& fields)
{
    if (fields.isEmpty())
        return {};
    std::string text = Utf8Of(fields.front());
    CleanInPlace(text);
    return text;
}

// GenreCodeOf, remembered by the calling thread for the values it has seen: a library holds few
// distinct content types, and a name looked up costs up to two searches of genre tables (one
// the table does not know, both in full) - more than TagLib's reading of the frame.
std::uint8_t RememberedGenreCode(std::string value)
{
    constexpr std::size_t kRemembered = 1024;
    thread_local std::unordered_map<std::string, std::uint8_t> known;
    if (const auto found = known.find(value); found != known.end())
        return found->second;
    const std::uint8_t code = GenreCodeOf(value);
    if (known.size() < kRemembered)
        known.emplace(std::move(value), code);
    return code;
}

// The first value of a content type that names a genre of the table: "(17)Rock" is "17" and
// "Rock" by then.
std::uint8_t GenreOf(const TagLib::StringList& fields)
{
    for (const TagLib::String& field : fields) {
        const std::uint8_t code = RememberedGenreCode(Utf8Of(field));
        if (code != 255)
            return code;
    }
    return 255;
}

// Whether TagLib's frame factory leaves the values of a content type as they are, or as
// GenreOf reads them the same: it splits a value that begins with "(" ("(17)Rock" to "17" and
// "Rock", "(Rock)" to nothing); a number in brackets alone ("(17)") gives the genre of "17" either
// way (a number past the table none either way).
bool TagLibKeepsGenres(const TagLib::StringList& fields)
{
    for (const TagLib::String& field : fields) {
        if (field.isEmpty() || field[0] != L'(')
            continue;
        const unsigned int size = field.size();
        if (size < 3 || field[size - 1] != L')')
            return false;
        for (unsigned int i = 1; i + 1 < size; ++i) {
            if (field[i] < L'0' || field[i] > L'9')
                return false;
        }
    }
    return true;
}

// Takes the first value of a title, lead artist or content type frame into `text`, from the
// first frame of each id only.
void TakeField(const TagLib::ID3v2::Frame& frame, Id3v2Text& text, FieldsTaken& taken)
{
    const auto* textFrame = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(&frame);
    if (textFrame == nullptr)
        return;
    const TagLib::ByteVector frameId = textFrame->frameID();
    const std::string_view id(frameId.data(), frameId.size());
    if (id == "TIT2" && !taken.title) {
        taken.title = true;
        text.title = FirstValue(textFrame->fieldList());
    } else if (id == "TPE1" && !taken.artist) {
        taken.artist = true;
        text.artist = FirstValue(textFrame->fieldList());
    } else if (id == "TCON" && !taken.genre) {
        taken.genre = true;
        text.genreCode = GenreOf(textFrame->fieldList());
    }
}

// The three fields from a tag TagLib has read whole.
void TakeFields(const TagLib::ID3v2::Tag& tag, Id3v2Text& text)
{
    FieldsTaken taken;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList())
        TakeField(*frame, text, taken);
}

// TagLib's text frame, kept by a thread and given the field bytes of one title, artist or
// content type frame after another: it splits and decodes them as it does in a frame of its own
// making, without the header, the copies and the frame object TagLib makes around each.
class TextFields final : public TagLib::ID3v2::TextIdentificationFrame {
public:
    TextFields() : TextIdentificationFrame(TagLib::ByteVector("TIT2", 4), TagLib::String::Latin1) {}

    /// The values of a frame whose field bytes (the encoding byte first) are `fields`.
    TagLib::StringList Parse(const TagLib::ByteVector& fields)
    {
        // TagLib leaves a frame of fewer bytes without values (and would leave this one with
        // the last frame's).
        if (fields.size() < 2)
            return {};
        parseFields(fields);
        return fieldList();
    }
};

constexpr unsigned int kHeaderSize = 10;  // of the tag and of a 2.3 or 2.4 frame

bool IsFrameIdCharacter(unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::uint32_t PlainSize(const unsigned char* bytes) noexcept
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// What the calling thread reads tags with, file after file: the buffer of tag bytes is the
// stream's own data, so TagLib parses the tag where it was read, and neither the buffer's memory
// nor the stream, file and frames around it are made anew for each file.
struct TagReader {
    TagLib::ByteVectorStream stream{TagLib::ByteVector()};
    TagBytes file{&stream};
    TagLib::ID3v2::Header tagHeader;  ///< for TagLib's frames: the version of the tag at hand
    TextFields textFields;

    TagLib::ByteVector& Buffer() { return *stream.data(); }
};

// The three fields of a plain 2.3 or 2.4 tag at the start of the reader's buffer (`length`
// bytes of frames behind its header, the tag's size or what was read of it), with TagLib decoding
// the text of the three frames wanted. A reading of the whole tag costs TagLib a frame object,
// its copies and a place in two lists for every frame, a cover picture as much as a title; here
// the frames are stepped over by their sizes, and only the wanted ones go to TagLib.
//
// The steps are those of TagLib's reading of the tag (padding ends the frames, a frame it would
// refuse ends the tag). A frame size is read here where it is a plain number: always in 2.3, and
// in 2.4 when it is synchsafe and below 128, where TagLib's correction for sizes that iTunes
// writes unsynchsafe cannot apply; other 2.4 sizes are measured by TagLib's own frame header.
// The wanted frames go to TagLib's text frame as their field bytes; one compressed, encrypted,
// grouped or with a data length is built by TagLib's frame factory from its whole bytes, as is a
// content type whose values the factory would split ("(17)Rock"). Wherever
// TagLib would do more than step - a tag unsynchronised or with an extended header, 2.2 frame
// ids, an id or a size it would refuse, a frame unsynchronised on its own - nothing is returned
// and the tag is read whole instead, so both ways give the same fields.
std::optional<Id3v2Text> ReadWantedFrames(TagReader& reader, unsigned int length)
{
    using FrameHeader = CatalogueFrames::Header;
    const TagLib::ByteVector& buffer = reader.Buffer();
    const auto* tag = reinterpret_cast<const unsigned char*>(buffer.data());
    const unsigned int version = tag[3];
    const unsigned char flags = tag[5];
    constexpr unsigned char kUnsynchronised = 0x80;
    constexpr unsigned char kExtendedHeader = 0x40;
    if ((version != 3 && version != 4) || (flags & (kUnsynchronised | kExtendedHeader)) != 0 ||
        length <= kHeaderSize)
        return std::nullopt;
    reader.tagHeader.setMajorVersion(version);
    const unsigned char* frames = tag + kHeaderSize;

    Id3v2Text text;
    FieldsTaken taken;
    unsigned int position = 0;
    while (position < length - kHeaderSize) {
        const unsigned char* frame = frames + position;
        const unsigned int rest = length - position;  // what TagLib hands a frame: up to the end
        if (frame[0] == 0)
            break;  // padding
        if (!std::all_of(frame, frame + 4, IsFrameIdCharacter))
            return std::nullopt;
        const std::string_view id(reinterpret_cast<const char*>(frame), 4);
        const unsigned char frameFlags = frame[9];
        // 2.4: unsynchronised (TagLib decodes such a frame and measures it anew), and data length
        // indicator; 2.3 has neither.
        if (version == 4 && (frameFlags & 0x02) != 0)
            return std::nullopt;
        const bool dataLength = version == 4 && (frameFlags & 0x01) != 0;
        std::uint64_t frameSize = 0;
        if (version == 3) {
            frameSize = PlainSize(frame + 4);
        } else if (frame[4] == 0 && frame[5] == 0 && frame[6] == 0 && frame[7] < 0x80) {
            frameSize = frame[7];
        } else {
            frameSize = FrameHeader(buffer.mid(kHeaderSize + position, rest), version).frameSize();
        }
        if (frameSize <= (dataLength ? 4U : 0U) || frameSize > rest)
            return std::nullopt;

        const bool title = id == "TIT2" && !taken.title;
        const bool artist = id == "TPE1" && !taken.artist;
        const bool genre = id == "TCON" && !taken.genre;
        // Flags of 2.3 (compression, encryption, grouping) and 2.4 (grouping, compression,
        // encryption, data length) that change what the field bytes are.
        const bool plainFields = (frameFlags & (version == 3 ? 0xE0 : 0x4D)) == 0;
        if (title || artist || genre) {
            bool byFactory = !plainFields;
            if (plainFields) {
                const auto fieldBytes = static_cast<unsigned int>(std::min<std::uint64_t>(frameSize, rest - kHeaderSize));
                const TagLib::StringList fields =
                    reader.textFields.Parse(buffer.mid(kHeaderSize + position + kHeaderSize, fieldBytes));
                if (title || artist) {
                    (title ? taken.title : taken.artist) = true;
                    (title ? text.title : text.artist) = FirstValue(fields);
                } else if (TagLibKeepsGenres(fields)) {
                    taken.genre = true;
                    text.genreCode = GenreOf(fields);
                } else {
                    byFactory = true;
                }
            }
            if (byFactory) {
                const std::unique_ptr<TagLib::ID3v2::Frame> frameObject(CatalogueFrames::Instance().createFrame(
                    buffer.mid(kHeaderSize + position, rest), &reader.tagHeader));
                if (frameObject == nullptr || frameObject->size() != frameSize)
                    return std::nullopt;
                TakeField(*frameObject, text, taken);
            }
        }
        position += static_cast<unsigned int>(frameSize) + kHeaderSize;
    }
    return text;
}

// TagLib (1.13) steps over an extended header, and then stops that many bytes short of the end
// of the frames, losing a last frame that reaches into them (a tag without padding); a 2.3
// extended header it reads by the rules of 2.4, one 4 bytes too short, and takes the rest for
// padding. So the extended header, which holds nothing the catalogue reads, is taken out of the
// buffered tag (`tagSize` bytes behind its header) before anything reads it, and the header
// says so. Returns the bytes taken out. A 2.3 tag unsynchronised as a whole is left as it is:
// its extended header is unsynchronised too.
std::uint64_t RemoveExtendedHeader(TagLib::ByteVector& buffer, std::uint64_t tagSize)
{
    constexpr unsigned char kExtendedHeader = 0x40;
    constexpr unsigned char kUnsynchronised = 0x80;
    auto* tag = reinterpret_cast<unsigned char*>(buffer.data());
    const unsigned int version = tag[3];
    if ((tag[5] & kExtendedHeader) == 0 || (version != 3 && version != 4) || buffer.size() < 2 * kHeaderSize ||
        (version == 3 && (tag[5] & kUnsynchronised) != 0))
        return 0;
    const unsigned char* size = tag + kHeaderSize;
    std::uint64_t extended = 0;
    if (version == 4) {
        // Synchsafe, the size field included.
        if (((size[0] | size[1] | size[2] | size[3]) & 0x80) != 0)
            return 0;
        extended = (std::uint64_t{size[0]} << 21) | (std::uint64_t{size[1]} << 14) | (std::uint64_t{size[2]} << 7) | size[3];
        if (extended < 6)
            return 0;
    } else {
        extended = PlainSize(size) + 4;  // the size field not included: 6 or 10 bytes follow it
        if (extended != 10 && extended != 14)
            return 0;
    }
    if (extended > tagSize || kHeaderSize + extended > buffer.size())
        return 0;
    std::memmove(tag + kHeaderSize, tag + kHeaderSize + extended, buffer.size() - kHeaderSize - extended);
    buffer.resize(static_cast<unsigned int>(buffer.size() - extended));
    tag = reinterpret_cast<unsigned char*>(buffer.data());
    tag[5] = static_cast<unsigned char>(tag[5] & ~kExtendedHeader);
    const std::uint64_t frames = tagSize - extended;
    for (int i = 0; i < 4; ++i)
        tag[6 + i] = static_cast<unsigned char>((frames >> (7 * (3 - i))) & 0x7F);
    return extended;
}

TagReader& ThreadReader()
{
    thread_local TagReader reader;
    return reader;
}

bool IsGenreNumber(std::string_view text) noexcept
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
    const std::optional<std::uint64_t> tagLength = Id3v2TagLength(std::span(bytes, buffer.size()));
    if (!tagLength)
        return text;
    // TagLib reads a tag's frames without its footer, and then takes the footer's size off them
    // once more, losing the last frame; without the flag it reads them all. The footer repeats
    // the header and holds nothing else.
    std::uint64_t tagSize = *tagLength - kHeaderSize;
    if (bytes[3] == 4 && (bytes[5] & 0x10) != 0) {
        buffer[5] = static_cast<char>(buffer[5] & ~0x10);
        tagSize -= kHeaderSize;
    }
    tagSize -= RemoveExtendedHeader(buffer, tagSize);
    // All TagLib makes of the buffer shares its bytes and is gone at the return, so the buffer
    // is the thread's alone again for the next file.
    const auto frameBytes = static_cast<unsigned int>(std::min<std::uint64_t>(tagSize, buffer.size() - kHeaderSize));
    if (std::optional<Id3v2Text> wanted = ReadWantedFrames(reader, frameBytes))
        return std::move(*wanted);
    reader.stream.seek(0);
    const TagLib::ID3v2::Tag id3v2(&reader.file, 0, &CatalogueFrames::Instance());
    TakeFields(id3v2, text);
    return text;
}

std::string CleanId3v2Text(std::string_view text)
{
    std::string cleaned(text);
    CleanInPlace(cleaned);
    return cleaned;
}

std::uint8_t GenreCodeOf(std::string_view contentType)
{
    std::string cleaned(contentType);
    CleanInPlace(cleaned);
    std::string_view text(cleaned);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    if (IsGenreNumber(text)) {
        int number = 0;
        for (const char digit : text)
            number = number * 10 + (digit - '0');
        return number < GenreCount ? static_cast<std::uint8_t>(number) : 255;
    }
    for (int g = 0; g < GenreCount; ++g) {
        if (CompareIgnoringCase(text, GenreNames()[static_cast<std::size_t>(g)]) == 0)
            return static_cast<std::uint8_t>(g);
    }
    // The usual spellings of the same genres ("R&B", "Psychedelic"), from TagLib's table.
    const int index = TagLib::ID3v1::genreIndex(TagLib::String(std::string(contentType), TagLib::String::UTF8));
    return index >= 0 && index < GenreCount ? static_cast<std::uint8_t>(index) : 255;
}

}  // namespace reduduz
