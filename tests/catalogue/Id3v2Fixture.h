// ID3v2 tags for the probe's tests: written by TagLib where it can (versions 2.3 and 2.4, any
// text encoding, pictures), assembled from bytes where it cannot (2.2, a footer,
// unsynchronisation).
#pragma once

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz::testing {

/// A text frame of a tag that TagLib renders: id ("TIT2", "TPE1", "TCON"), encoding, UTF-8 text.
struct TextFrame {
    const char* id;
    TagLib::String::Type encoding;
    std::string text;
};

inline Bytes ToBytes(const TagLib::ByteVector& data)
{
    return Bytes(data.begin(), data.end());
}

/// An ID3v2.3 or 2.4 tag written by TagLib: a picture of `pictureBytes` first when not zero,
/// then the text frames in order.
inline Bytes TagLibTag(TagLib::ID3v2::Version version, const std::vector<TextFrame>& frames,
                       std::size_t pictureBytes = 0)
{
    TagLib::ID3v2::Tag tag;
    if (pictureBytes > 0) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setMimeType("image/jpeg");
        picture->setPicture(TagLib::ByteVector(static_cast<unsigned int>(pictureBytes), 'p'));
        tag.addFrame(picture);
    }
    for (const TextFrame& f : frames) {
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(f.id, f.encoding);
        frame->setText(TagLib::String(f.text, TagLib::String::UTF8));
        tag.addFrame(frame);
    }
    return ToBytes(tag.render(version));
}

inline void AppendSynchsafe(Bytes& out, std::size_t size)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
}

/// A tag assembled from bytes: the header (version `major`, `flags`) over `body`, and a footer
/// when `footer` (version 2.4 only).
inline Bytes AssembledTag(std::uint8_t major, std::uint8_t flags, const Bytes& body, bool footer = false)
{
    Bytes tag{'I', 'D', '3', major, 0, flags};
    AppendSynchsafe(tag, body.size());
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer) {
        Bytes end{'3', 'D', 'I', major, 0, flags};
        AppendSynchsafe(end, body.size());
        tag.insert(tag.end(), end.begin(), end.end());
    }
    return tag;
}

/// An ID3v2.2 frame: three-letter id, three-byte size, then the data.
inline Bytes Frame22(const char* id, const Bytes& data)
{
    Bytes frame(id, id + 3);
    frame.push_back(static_cast<std::uint8_t>(data.size() >> 16));
    frame.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

/// An ID3v2.3 frame: four-letter id, four-byte size, two flag bytes (the second `flags`), then
/// the data.
inline Bytes Frame23(const char* id, const Bytes& data, std::uint8_t flags = 0)
{
    Bytes frame(id, id + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    frame.push_back(0);
    frame.push_back(flags);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

/// An ID3v2.4 frame: as 2.3, with a synchsafe size.
inline Bytes Frame24(const char* id, const Bytes& data, std::uint8_t flags = 0)
{
    Bytes frame(id, id + 4);
    AppendSynchsafe(frame, data.size());
    frame.push_back(0);
    frame.push_back(flags);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

/// A text frame's data in Latin-1: the encoding byte 0, then the bytes.
inline Bytes Latin1Text(const Bytes& text)
{
    Bytes data{0};
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

/// Unsynchronisation: a zero after every 0xFF.
inline Bytes Unsynchronised(const Bytes& bytes)
{
    Bytes out;
    for (const std::uint8_t b : bytes) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0);
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace reduduz::testing
