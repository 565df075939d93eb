/*
 * Decides whether bytes really begin MPEG audio by hopping from header to header along each
 * frame's length, and measures a free-format frame by searching for the next header of the same
 * stream.
 */
#include "audio/FrameRun.h"

#include <optional>

#include "audio/SongFile.h"

namespace reduduz::audio {

bool BeginsRun(std::span<const std::uint8_t> bytes, bool reachesEnd, const MpegFrame& format,
               int freeFormatBytes, int wanted) noexcept
{
    std::size_t at = 0;
    for (int found = 0; found < wanted; ++found) {
        // Checked only once at least one frame has matched, so an empty run never counts as ending
        // at the file's end or a tag.
        if (found > 0 && ((reachesEnd && at == bytes.size()) || StartsTrailingTag(bytes.subspan(at)))) {
            return true;  // the last frame before the end of the file or a tag
        }
        if (at + 4 > bytes.size()) {
            return false;
        }
        const std::optional<MpegFrame> frame = ReadMpegFrame(bytes.subspan(at));
        if (!frame || !ContinuesStream(format, *frame)) {
            return false;
        }
        const int size = FrameBytes(*frame, freeFormatBytes);
        // A frame must be longer than its 4-byte header to be accepted.
        if (size <= 4) {
            return false;
        }
        if (found + 1 == wanted) {
            return true;  // its header is all that counts
        }
        at += static_cast<std::size_t>(size);
        if (at > bytes.size()) {
            return false;  // cut short by the end of the file
        }
    }
    return true;
}

int FindFreeFormatBytes(const MpegFrame& first, std::span<const std::uint8_t> bytes) noexcept
{
    const int padding = first.freeFormatBytes(0);
    // The next header cannot start before this header, its layer III side info and one data byte.
    const std::size_t least = 4 + static_cast<std::size_t>(first.layer == 3 ? first.sideInfoBytes() : 0) + 1;
    for (std::size_t at = least; at + 4 <= bytes.size() && at <= MaxFrameBytes; ++at) {
        if (bytes[at] != 0xFF) {
            continue;
        }
        const std::optional<MpegFrame> next = ReadMpegFrame(bytes.subspan(at));
        if (next && ContinuesStream(first, *next)) {
            // E.g. a matching header at byte 418 and a value of 1 from freeFormatBytes(0) give
            // 417.
            return static_cast<int>(at) - padding;
        }
    }
    return 0;
}

}  // namespace reduduz::audio
