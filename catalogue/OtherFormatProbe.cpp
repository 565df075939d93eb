// Hands a song of another format to the probe of its container.
#include "catalogue/OtherFormatProbe.h"

#include "catalogue/OtherFormatHeads.h"

namespace reduduz {

ProbeResult ProbeOtherFormat(int fd, std::uint64_t length, SongFormat format, std::uint64_t start,
                             std::span<const std::uint8_t> head)
{
    switch (format) {
    case SongFormat::Flac:
        return heads::ProbeFlac(fd, length, start, head);
    case SongFormat::Ogg:
        return heads::ProbeOgg(fd, length, head);
    case SongFormat::Mp4:
        return heads::ProbeMp4(fd, length, head);
    case SongFormat::Mp3:
        break;
    }
    return ProbeResult{};
}

}  // namespace reduduz
