/*
 * Lays a tag out at fixed offsets in a 128-byte block: each field is zeroed to its full width,
 * then gets as much of its text as fits, and the last byte holds the genre code.
 */
#include "Id3v1.h"

#include <algorithm>

namespace demo {

namespace {
void Put(std::array<char, 128>& out, std::size_t at, std::size_t width, const std::string& text) {
  std::fill_n(out.begin() + at, width, '\0');
  std::copy_n(text.begin(), std::min(width, text.size()), out.begin() + at);
}
}  // namespace

std::array<char, 128> BuildId3v1(const TagFields& tag) {
  std::array<char, 128> out{};
  Put(out, 0, 3, "TAG");
  Put(out, 3, 30, tag.title);
  Put(out, 33, 30, tag.artist);
  Put(out, 63, 30, tag.album);
  Put(out, 93, 4, tag.year);
  Put(out, 97, 30, tag.comment);
  out[127] = static_cast<char>(tag.genre);
  return out;
}

}  // namespace demo
