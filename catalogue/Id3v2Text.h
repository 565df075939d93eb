// The ID3v2 tag at the head of a file, for libraries whose songs carry no ID3v1 tag: where the
// audio begins behind it, and the title, artist and genre it holds, read by TagLib from bytes
// the probe has read (never from the file itself).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace reduduz {

/// The most bytes of a tag that are read for its text. Cover pictures usually come first and
/// take tens to a few hundred KB; a bigger tag is read up to here, and text frames beyond it
/// are not seen.
inline constexpr std::size_t Id3v2ReadCap = 512 * 1024;

/// Bytes from the start of the file to the end of the ID3v2 tag that begins it: the 10-byte
/// header, the tag's size and a footer of 10 when the header announces one. Nothing when `head`
/// does not begin with a well-formed ID3v2.2, 2.3 or 2.4 header.
[[nodiscard]] std::optional<std::uint64_t> Id3v2TagLength(std::span<const std::uint8_t> head) noexcept;

/// Title, lead artist and genre of an ID3v2 tag, as the catalogue keeps ID3v1 fields.
struct Id3v2Text {
    std::string title;             ///< UTF-8, cleaned as an ID3v1 field, at most 30 characters
    std::string artist;            ///< likewise
    std::uint8_t genreCode = 255;  ///< the genre the content type names, 255 for none
};

/// The calling thread's buffer for the bytes of a tag, resized to `size` bytes (their values
/// are not kept); read the tag into it, then ReadBufferedId3v2Text. The buffer serves the thread
/// file after file, and TagLib parses it without a copy. Valid until the thread's next call.
[[nodiscard]] std::span<std::uint8_t> Id3v2ReadBuffer(std::size_t size);

/// Reads the text frames of the tag at the start of the calling thread's buffer, of which
/// `tagBytes` belong to the tag (all of it, or its first bytes when it is larger than was read).
/// Empty fields when the tag holds none or cannot be parsed.
[[nodiscard]] Id3v2Text ReadBufferedId3v2Text(std::size_t tagBytes);

/// A text frame's first value as the catalogue keeps tag text: cut before its first zero, cut
/// to 30 characters, C1 control characters read as the Windows-1252 characters that Latin-1
/// writers meant, every "&" replaced by "+", spaces removed at both ends.
[[nodiscard]] std::string CleanId3v2Text(std::string_view utf8);

/// The genre code that a content type names: a number of the genre table ("17", "(17)"), or
/// one of its names, case ignored (also the usual spellings "R&B", "Rock & Roll"); else 255.
[[nodiscard]] std::uint8_t GenreCodeOf(std::string_view contentType);

}  // namespace reduduz
