// The text helpers of the whole program. Every text the jukebox keeps is UTF-8 (tags, file
// names, the settings file); what arrives in another encoding - Windows-1252 tag bytes, UTF-16
// .reg files, file names from a disk written on Windows - is turned into UTF-8 here, in the
// lowest layer, so that the settings reader, the catalogue, the windows and the tools share one
// table and one decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reduduz {

/// Appends the UTF-8 bytes of code point `c` (below U+110000) to `out`.
inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

/// The character that byte `b` stands for in Windows-1252. The five bytes that code page leaves
/// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 value, as Windows maps them.
[[nodiscard]] char32_t Windows1252CodePoint(unsigned char b) noexcept;

/// Windows-1252 bytes (ID3v1 text) as UTF-8.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view bytes);

/// UTF-16LE bytes (an even number of them) as UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string Utf16LeToUtf8(std::string_view bytes);

/// Length of the well-formed UTF-8 character at the start of text (no overlong form, no
/// surrogate, nothing past U+10FFFF); 0 when the first byte begins none, and for ASCII 1.
[[nodiscard]] std::size_t Utf8CharacterLength(std::string_view text) noexcept;

/// Bytes as readable UTF-8: well-formed UTF-8 stays as it is, every other byte is taken as the
/// Windows-1252 character it most likely was (a file name from a disk written on Windows), so
/// that the name can be read and found rather than shown as replacement characters.
[[nodiscard]] std::string Utf8OrWindows1252(std::string_view bytes);

/// Number of UTF-8 characters in text: every byte that does not continue a sequence.
[[nodiscard]] inline std::size_t CharacterCount(std::string_view text) noexcept
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    return count;
}

/// Byte length of the first `characters` UTF-8 characters of text (all of it when shorter);
/// never ends inside a character.
[[nodiscard]] inline std::size_t PrefixBytes(std::string_view text, std::size_t characters) noexcept
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) {
            if (seen == characters)
                return i;
            ++seen;
        }
    }
    return text.size();
}

/// Appends text to out, cut or padded with spaces to exactly `width` characters. The padded
/// list items line up by characters, not bytes, so a name with umlauts is padded like any other.
inline void AppendPadded(std::string& out, std::string_view text, std::size_t width)
{
    const std::size_t bytes = PrefixBytes(text, width);
    out.append(text.substr(0, bytes));
    const std::size_t count = CharacterCount(text.substr(0, bytes));
    out.append(width - count, ' ');
}

}  // namespace reduduz
