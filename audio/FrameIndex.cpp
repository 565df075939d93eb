#include "audio/FrameIndex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include "audio/FrameRun.h"
#include "audio/SongFile.h"
#include "catalogue/Id3v2Text.h"

namespace reduduz::audio {

namespace {

constexpr std::int64_t WindowBytes = 256 * 1024;
// Room made up front for the frames of a song of about a quarter of an hour; a longer one
// grows the index as it is read. The file's size says nothing sure: a sparse file of
// 200 GB would ask for gigabytes it never fills.
constexpr std::int64_t MaxReservedFrames = 32 * 1024;
// A stretch this long with no run of frames in it ends the song at the frame before it. Real
// songs have no more than a tag or some junk after their frames (a tag is passed over by its
// size, see below), and a download missing a piece or two keeps its rest; but a hole of
// 200 GB behind a second of music would otherwise be read to its end, for minutes, while
// the song waits to go on. (libmpg123 gives up on its own after 1 KiB.)
constexpr std::int64_t MaxStretchWithoutFrames = 4 * 1024 * 1024;

}  // namespace

FrameIndex::FrameIndex(const SongFile& song)
    : song_(song),
      fileSize_(song.size),
      format_(song.format),
      freeFormatBytes_(song.freeFormatBytes),
      announcedFrames_(song.encoder.frames),
      next_(song.audioStart),
      window_(static_cast<std::size_t>(WindowBytes))
{
    if (song.format.kbps != 0 && song.format.bytes > 0) {
        const std::int64_t frames = (song.size - song.audioStart) / song.format.bytes + 16;
        frames_.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(frames, 0, MaxReservedFrames)));
    }
}

int FrameIndex::mainDataBytes(const IndexedFrame& frame) const noexcept
{
    return std::max(0, frame.bytes - 4 - (crc_ ? 2 : 0) - format_.sideInfoBytes());
}

std::span<const std::uint8_t> FrameIndex::view(std::int64_t at)
{
    const std::int64_t windowEnd = windowStart_ + static_cast<std::int64_t>(windowFill_);
    const bool covered = at >= windowStart_ && (at + static_cast<std::int64_t>(RunCheckBytes) <= windowEnd || windowEnd >= fileSize_);
    if (!covered) {
        windowFill_ = 0;  // a read that throws leaves nothing stale behind
        windowStart_ = at;
        windowFill_ = song_.readAt(at, std::span(window_.data(), readBytes_));
    }
    const auto from = static_cast<std::size_t>(std::min<std::int64_t>(at - windowStart_, static_cast<std::int64_t>(windowFill_)));
    return std::span<const std::uint8_t>(window_.data() + from, windowFill_ - from);
}

void FrameIndex::accept(std::int64_t at, int bytes)
{
    IndexedFrame frame{at, static_cast<std::uint16_t>(bytes), 0};
    if (gapSeen_) {
        frame.flags |= IndexedFrame::AfterGap;
        gapSeen_ = false;
        if (format_.layer == 3 && !frames_.empty()) {
            muting_ = true;
            reservoir_ = 0;
        }
    }
    if (muting_) {
        frame.flags |= IndexedFrame::Muted;
        // The frame with a whole reservoir after the gap decodes right, but its sound
        // overlaps the wrong one before it: it is the last one muted.
        if (reservoir_ >= format_.maxReservoirBytes()) {
            muting_ = false;
        }
        reservoir_ += mainDataBytes(frame);
    }
    frames_.push_back(frame);
}

bool FrameIndex::completesAnnouncedStream(std::span<const std::uint8_t> here, const MpegFrame& frame) const noexcept
{
    // A download that was cut short after its last frame but kept its full size: zeros
    // follow the frame that the encoder's info frame counted last.
    const auto size = static_cast<std::size_t>(FrameBytes(frame, freeFormatBytes_));
    if (static_cast<std::int64_t>(frames_.size()) + 1 != announcedFrames_ || here.size() < size + 4) {
        return false;
    }
    return here[size] == 0 && here[size + 1] == 0 && here[size + 2] == 0 && here[size + 3] == 0;
}

bool FrameIndex::scan(std::int64_t bytes)
{
    // One read per step where the frames go on: on slow storage each read costs the same
    // long wait, and a short step must not read the whole window.
    readBytes_ = static_cast<std::size_t>(
        std::clamp<std::int64_t>(bytes + static_cast<std::int64_t>(RunCheckBytes), static_cast<std::int64_t>(2 * RunCheckBytes), WindowBytes));
    const std::int64_t stop = next_ + bytes;
    try {
        while (!complete_ && next_ < stop) {
            if (next_ >= fileSize_) {
                complete_ = true;
                break;
            }
            std::span<const std::uint8_t> here = view(next_);
            if (here.size() < 4) {
                complete_ = true;  // too little left for a header
                break;
            }
            if (inRun_) {
                const std::optional<MpegFrame> frame = ReadMpegFrame(here);
                if (frame && ContinuesStream(format_, *frame) &&
                    BeginsRun(here, viewReachesEnd(), format_, freeFormatBytes_, SteadyRun)) {
                    if (frames_.empty()) {
                        crc_ = frame->crc;
                    }
                    const int size = FrameBytes(*frame, freeFormatBytes_);
                    accept(next_, size);
                    next_ += size;
                    continue;
                }
                if (frame && ContinuesStream(format_, *frame) && completesAnnouncedStream(here, *frame)) {
                    accept(next_, FrameBytes(*frame, freeFormatBytes_));
                }
                inRun_ = false;
                gapSeen_ = true;
                stretchFrom_ = next_;
                // Songs joined into one file meet at a tag, which may hold a picture of
                // megabytes: passed over by its size, not searched, and not counted as junk.
                if (const std::optional<std::uint64_t> tag = Id3v2TagLength(here)) {
                    next_ += static_cast<std::int64_t>(*tag);
                    stretchFrom_ = next_;
                } else {
                    ++next_;
                }
                continue;
            }
            if (next_ - stretchFrom_ >= MaxStretchWithoutFrames) {
                complete_ = true;  // the song ended with the last frame
                break;
            }
            // Skipping: find the next place where the stream shows again.
            const void* mark = std::memchr(here.data(), 0xFF, here.size());
            if (mark == nullptr) {
                next_ += static_cast<std::int64_t>(here.size());
                continue;
            }
            next_ += static_cast<const std::uint8_t*>(mark) - here.data();
            here = view(next_);
            if (BeginsRun(here, viewReachesEnd(), format_, freeFormatBytes_, ResyncRun)) {
                inRun_ = true;
            } else {
                ++next_;
            }
        }
    } catch (const std::exception&) {
        // A read error, or no memory to grow the index: the song ends with what was found
        // (tried again, it would fail again at every step).
        complete_ = true;
    }
    return complete_;
}

}  // namespace reduduz::audio
