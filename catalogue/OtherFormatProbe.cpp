// Hands a song of another format to the probe of its container.
#include "catalogue/OtherFormatProbe.h"

#include <algorithm>

#include "catalogue/OtherFormatHeads.h"

namespace reduduz {

// Each call builds its own FileWindow over `fd` and `head`, so its read buffer lives only for this
// call and is not shared between threads.
ProbeResult ProbeOtherFormat(int fd, std::uint64_t length, SongFormat format, std::uint64_t start,
                             std::span<const std::uint8_t> head)
{
    // `head` is cut to the file's length, so the window never serves bytes past the end of a file
    // shorter than the head read.
    heads::FileWindow file(fd, length, head.first(static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), length))));
    switch (format) {
    case SongFormat::Flac:
        return heads::ProbeFlac(file, start);
    // Only FLAC gets `start`; the Ogg and MP4 probes read from byte 0.
    case SongFormat::Ogg:
        return heads::ProbeOgg(file);
    case SongFormat::Mp4:
        return heads::ProbeMp4(file);
    case SongFormat::Mp3:
        break;
    }
    // MP3, and any format without a case above, gets a default-constructed result.
    return ProbeResult{};
}

}  // namespace reduduz
