// Number formats shared by every list and time display of the jukebox.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reduduz {

/// "07" for 7, "10" for 10; numbers above 9 as plain decimal, negatives as "0" and the digits' text.
[[nodiscard]] std::string FormatTwoDigits(int n);

/// Zero-padded to five characters: 00000, 00147, 12345; from 10000 on the plain digits.
[[nodiscard]] std::string FormatFiveDigits(int n);

/// Whole seconds as m:ss with m = floor(s / 60), so -10 gives "-1:50".
[[nodiscard]] std::string FormatMinutesSeconds(long s);

/// True when bit n - 1 of value is set (n = 1 the lowest bit); n outside 1..8 gives false.
[[nodiscard]] constexpr bool BitTest(std::uint8_t value, int n) noexcept
{
    return n >= 1 && n <= 8 && ((value >> (n - 1)) & 1U) != 0;
}

/// Packs eight flags into a byte, f1 the most significant bit.
[[nodiscard]] constexpr std::uint8_t BitPack(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6,
                                             bool f7, bool f8) noexcept
{
    return static_cast<std::uint8_t>((f1 << 7) | (f2 << 6) | (f3 << 5) | (f4 << 4) | (f5 << 3) |
                                     (f6 << 2) | (f7 << 1) | static_cast<int>(f8));
}

/// The numeric value of the last five characters of a sorted-list item (its song, genre or
/// group number); 0 when the item is shorter or those characters are not digits.
[[nodiscard]] int TrailingNumber(std::string_view item) noexcept;

}  // namespace reduduz
