// The 128-byte ID3v1 tag that ends every demo song.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace demo {

struct TagFields {
  std::string title, artist, album, year, comment;
  std::uint8_t genre = 255;  // ID3v1 genre code; 255 means none
};

// "TAG", then title, artist, album (30 bytes each), year (4), comment (30) and the genre byte.
// Text longer than its field is cut; shorter text is padded with zero bytes.
std::array<char, 128> BuildId3v1(const TagFields& tag);

}  // namespace demo
