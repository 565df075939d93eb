// Our own small text files (the resume state, the loudness cache): one record a line, a
// version line first and an end line carrying a checksum of everything before it, so that a
// torn or damaged file is told apart from a whole one.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reduduz {

/// Paths may hold any byte but NUL; a line break or backslash in one is escaped so that each
/// record stays one line.
[[nodiscard]] std::string EscapeLineText(std::string_view text);
/// The text EscapeLineText was given; nullopt for an escape it never writes.
[[nodiscard]] std::optional<std::string> UnescapeLineText(std::string_view text);

/// `body` (which starts with the version line and ends with a line break) with the end line added.
[[nodiscard]] std::string SealText(std::string body);

/// The lines between the version line `firstLine` and the end line of a sealed text; nullopt
/// with the reason in `problem` when the text is torn, damaged or of another version.
/// `what` names the file's kind in that reason ("a resume state").
[[nodiscard]] std::optional<std::string_view> UnsealText(std::string_view text, std::string_view firstLine,
                                                         std::string_view what, std::string& problem);

/// Reads a number at the start of `text` and moves past it; false when there is none.
template <typename Number>
bool ReadNumber(std::string_view& text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

/// Moves past one space at the start of `text`; false when there is none.
bool ReadSpace(std::string_view& text);

}  // namespace reduduz
