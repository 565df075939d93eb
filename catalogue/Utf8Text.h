// Width of the padded list items in characters. Titles, artists and group names
// are UTF-8, and the list items line up by characters (code points), not bytes,
// so that a name with umlauts is padded like any other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reduduz {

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

/// Appends text to out, cut or padded with spaces to exactly `width` characters.
inline void AppendPadded(std::string& out, std::string_view text, std::size_t width)
{
    const std::size_t bytes = PrefixBytes(text, width);
    out.append(text.substr(0, bytes));
    const std::size_t count = CharacterCount(text.substr(0, bytes));
    out.append(width - count, ' ');
}

}  // namespace reduduz
