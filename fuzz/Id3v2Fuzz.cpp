// The ID3v2 tag at the head of a file: its length, and the title, artist and genre the catalogue
// reads from it, against what TagLib finds when it reads the same bytes the ordinary way (the
// catalogue steps over the frames it does not want, and hands TagLib only the three it does).
// The input is the file's head, as the probe reads it: the tag, and the start of the audio.
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/Id3v2Text.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProbeChecks.h"

namespace {

using namespace reduduz;

// TagLib reads a tag through a File; this one serves the input's bytes.
class TagBytes final : public TagLib::File {
public:
    explicit TagBytes(TagLib::IOStream* stream) : TagLib::File(stream) {}
    [[nodiscard]] TagLib::Tag* tag() const override { return nullptr; }
    [[nodiscard]] TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

std::string Utf8(const TagLib::String& value)
{
    const TagLib::ByteVector utf8 = value.data(TagLib::String::UTF8);
    return std::string(utf8.data(), utf8.size());
}

// The values of the first frame of `id` that TagLib reads as text after its ordinary reading
// of the tag: one it cannot read (encrypted, or compressed beyond what it inflates) is passed
// over, as the catalogue does.
TagLib::StringList FirstFrameValues(const TagLib::ID3v2::Tag& tag, const char* id)
{
    for (const TagLib::ID3v2::Frame* frame : tag.frameListMap()[id]) {
        if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            return text->fieldList();
        }
    }
    return {};
}

// What the catalogue should find, by TagLib's ordinary reading of the tag.
Id3v2Text TagLibText(std::span<const std::uint8_t> tagBytes)
{
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(reinterpret_cast<const char*>(tagBytes.data()), static_cast<unsigned int>(tagBytes.size())));
    TagBytes file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0);
    Id3v2Text text;
    if (const TagLib::StringList title = FirstFrameValues(tag, "TIT2"); !title.isEmpty()) {
        text.title = CleanId3v2Text(Utf8(title.front()));
    }
    if (const TagLib::StringList artist = FirstFrameValues(tag, "TPE1"); !artist.isEmpty()) {
        text.artist = CleanId3v2Text(Utf8(artist.front()));
    }
    for (const TagLib::String& genre : FirstFrameValues(tag, "TCON")) {
        if (const std::uint8_t code = GenreCodeOf(Utf8(genre)); code != 255) {
            text.genreCode = code;
            break;
        }
    }
    return text;
}

// Tags that TagLib (1.13) reads wrong on its own, so that the catalogue mends them before
// TagLib sees them: with an extended header it stops that many bytes short of the end of the
// frames, and with a footer (2.4) it takes the footer's size off the frames once more. Either
// loses a last frame that reaches the end; the catalogue keeps it. TagLib reads the footer
// flag in 2.3 tags too, where the bit means nothing and the catalogue rightly ignores it.
bool TagLibLosesLastFrame(std::span<const std::uint8_t> tag)
{
    const bool extendedHeader = (tag[5] & 0x40) != 0;
    const bool footer = (tag[5] & 0x10) != 0;
    return extendedHeader || footer;
}

std::string Shown(const Id3v2Text& text)
{
    return "title \"" + text.title + "\", artist \"" + text.artist + "\", genre " + std::to_string(text.genreCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> head(data, size);
    const std::optional<std::uint64_t> tagLength = Id3v2TagLength(head);
    if (!tagLength) {
        return 0;
    }
    fuzz::Check(*tagLength >= 10, "a tag is at least its header");

    // As the probe does: the head goes into the thread's buffer, of which the tag's bytes are read.
    const std::span<std::uint8_t> buffer = Id3v2ReadBuffer(size);
    std::copy(head.begin(), head.end(), buffer.begin());
    const Id3v2Text ours = ReadBufferedId3v2Text(static_cast<std::size_t>(*tagLength));
    fuzz::CheckCatalogueText(ours.title, "the title");
    fuzz::CheckCatalogueText(ours.artist, "the artist");
    fuzz::Check(ours.genreCode == 255 || ours.genreCode < 148, "a genre is one of the table or none");

    if (TagLibLosesLastFrame(head)) {
        return 0;
    }
    const Id3v2Text theirs = TagLibText(head.first(static_cast<std::size_t>(std::min<std::uint64_t>(*tagLength, size))));
    if (ours.title != theirs.title || ours.artist != theirs.artist || ours.genreCode != theirs.genreCode) {
        fuzz::Finding("the catalogue reads " + Shown(ours) + " where TagLib reads " + Shown(theirs));
    }
    return 0;
}
