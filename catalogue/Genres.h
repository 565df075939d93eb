// The 148 ID3v1 genre names and the alphabetical genre list shown on the name panel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace reduduz {

inline constexpr int GenreCount = 148;

/// Name of genre index g (the ID3v1 genre byte), 0 .. 147.
[[nodiscard]] const std::array<const char*, GenreCount>& GenreNames() noexcept;

/// The genre list item of g: the name padded with spaces to 30 characters, then FormatFiveDigits(g).
[[nodiscard]] std::string GenreListItem(int g);

/// `genreliste`: the 148 genre list items in ascending text order ignoring case, so that
/// position p of the name panel maps back to a genre index with TrailingNumber.
[[nodiscard]] const std::vector<std::string>& GenreList();

}  // namespace reduduz
