#include "catalogue/SongFormat.h"

#include <cstring>
#include <string_view>

namespace reduduz {

SongFormat SongFormatOf(std::span<const std::uint8_t> head) noexcept
{
    const auto hasAt = [&](std::size_t at, std::string_view text) {
        return at + text.size() <= head.size() && std::memcmp(head.data() + at, text.data(), text.size()) == 0;
    };
    if (hasAt(0, "fLaC"))
        return SongFormat::Flac;
    if (hasAt(0, "OggS"))
        return SongFormat::Ogg;
    if (hasAt(4, "ftyp"))
        return SongFormat::Mp4;
    return SongFormat::Mp3;
}

}  // namespace reduduz
