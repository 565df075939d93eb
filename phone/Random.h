// Unpredictable bytes from the kernel, for the cookie tokens of phones and the key of song ids.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace reduduz::phone {

/// Fills `bytes` from getrandom(). Throws std::system_error when the kernel gives none.
void FillRandom(std::span<unsigned char> bytes);

/// `count` random bytes as 2 * count lower-case hex digits.
[[nodiscard]] std::string RandomHex(std::size_t count);

/// `bytes` as lower-case hex digits.
[[nodiscard]] std::string HexOf(std::span<const unsigned char> bytes);

}  // namespace reduduz::phone
