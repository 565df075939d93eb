/*
 * Finds where a run of decoded frames begins in the song: preferably from the first two
 * consecutive stamped frames whose stamps differ by the first one's length, within `slack`, else
 * from the first stamp found. Either way, the samples of the frames before the chosen one are
 * subtracted.
 */
#include "audio/StampedStart.h"

#include <cstdlib>

namespace reduduz::audio {

std::optional<std::int64_t> AgreedStart(std::span<const StampedFrame> frames, std::int64_t slack) noexcept
{
    std::int64_t before = 0;  // samples of the frames before frames[i]
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const StampedFrame& frame = frames[i];
        const StampedFrame& next = frames[i + 1];
        if (frame.stamp != NoStamp && next.stamp != NoStamp &&
            std::llabs(next.stamp - frame.stamp - frame.samples) <= slack) {
            // With 1024-sample frames stamped NoStamp, 3072 and 4096, the pair at index 1 agrees
            // (4096 - 3072 - 1024 = 0), and `before` is 1024, so the run starts at 2048.
            return frame.stamp - before;
        }
        before += frame.samples;
    }
    return std::nullopt;
}

std::optional<std::int64_t> FirstStampedStart(std::span<const StampedFrame> frames) noexcept
{
    std::int64_t before = 0;
    for (const StampedFrame& frame : frames) {
        if (frame.stamp != NoStamp) {
            return frame.stamp - before;
        }
        before += frame.samples;
    }
    return std::nullopt;
}

}  // namespace reduduz::audio
