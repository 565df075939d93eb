// The small rules of the control panel that need no window: reading a fading box, the keys the
// password field takes, and the entries of the music directory list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reduduz {

/// The value of a fading box's text: a whole number in the signed 16-bit range, spaces around
/// it allowed. A fraction (with "." or ",") is rounded to the nearest whole number, halves to
/// the even one. Empty text, letters, and values outside the range give nullopt: the setting
/// then keeps its value.
[[nodiscard]] std::optional<std::int16_t> FadingValue(std::string_view text) noexcept;

/// The password field takes at most this many characters.
inline constexpr int PasswordMaxLength = 15;

/// True when a character typed into the password field goes in: the lowercase letters "a" to
/// "z" and the control characters (Backspace, the clipboard shortcuts). Everything else that
/// prints - spaces, digits, capitals, punctuation, accented letters - is discarded.
[[nodiscard]] constexpr bool PasswordKeyPasses(char32_t typed) noexcept
{
    return typed < 32 || typed == 127 || (typed >= 'a' && typed <= 'z');
}

enum class DirectoryKind : std::uint8_t { Single, WithSubfolders };

/// A new entry of the directory list: "(S) " and the path.
[[nodiscard]] std::string DirectoryEntry(std::string_view path);

/// The entry with its first three characters replaced by "(S)" or "(R)"; the rest kept.
[[nodiscard]] std::string WithDirectoryKind(std::string_view entry, DirectoryKind kind);

/// True when dirs.dat can hold the path and give it back whole: it cannot when the path holds
/// a double quote together with a comma or a line break (TextItemCanHold).
[[nodiscard]] bool DirectoryFileCanHold(std::string_view path);

/// The restart notice, shown after the first change of the directory list in a run.
inline constexpr const char* RestartNoticeTitle = "Directory changing";
inline constexpr const char* RestartNoticeText =
    "You have to restart Reduduz to\n scan with the new directory-settings.";

}  // namespace reduduz
