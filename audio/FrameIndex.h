// The audio frames of one file, found by reading it from the first audio frame to its end:
// where each frame lies, and which frames carry no music.
//
// A frame counts when it continues the stream (same version, layer, rate and channel
// count as the first) and is followed by another where its length says, or ends the file
// or meets a trailing tag. Anything else is skipped until three frames in a row show the
// stream again, for at most a few megabytes: past that the song ends with its last frame,
// so that a hole in a sparse file is not read to its end. An ID3v2 tag where the stream
// breaks (songs joined into one file) is passed over by its size. (One exception: zeros may
// follow the last frame that the encoder's info frame announced, as in a download cut short
// that kept its full size.) After such a gap a layer III frame may take part of its data
// from frames before the gap, which are not its own: those frames are kept for the timing
// but marked muted, up to the first frame whose data lies wholly after the gap, and that
// one too (its sound overlaps the one before).
//
// Threading: one thread at a time (the voice's decode thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/MpegFrame.h"

namespace reduduz::audio {

struct SongFile;

struct IndexedFrame {
    enum Flags : std::uint8_t {
        Muted = 1,     ///< decodes from data that is not its own: play silence
        AfterGap = 2,  ///< the first frame after skipped data
    };
    std::int64_t offset = 0;
    std::uint16_t bytes = 0;
    std::uint8_t flags = 0;
};

class FrameIndex {
public:
    /// Begins at the song's first audio frame; reads through the song's file, which
    /// outlives the index.
    explicit FrameIndex(const SongFile& song);

    /// Reads on through about `bytes` more of the file, in reads of about that size (at most
    /// 256 KB). Returns complete(). A read that is
    /// interrupted (ReadInterrupted) leaves the index as it was before that read; a read
    /// error, or memory running out, completes it with the frames found so far.
    bool scan(std::int64_t bytes);
    [[nodiscard]] bool complete() const noexcept { return complete_; }

    [[nodiscard]] std::size_t size() const noexcept { return frames_.size(); }
    /// Frames the index has room for before it grows: a few minutes' worth at first, not
    /// what the file's size could hold (a sparse file may claim terabytes).
    [[nodiscard]] std::size_t capacity() const noexcept { return frames_.capacity(); }
    [[nodiscard]] const IndexedFrame& operator[](std::size_t i) const noexcept { return frames_[i]; }

    /// Layer III: bytes of a frame's own main data (what later frames may draw on).
    [[nodiscard]] int mainDataBytes(const IndexedFrame& frame) const noexcept;

private:
    // The file from `at` to the end of the read window (at least RunCheckBytes where the
    // file goes on that far).
    std::span<const std::uint8_t> view(std::int64_t at);
    [[nodiscard]] bool viewReachesEnd() const noexcept { return windowStart_ + static_cast<std::int64_t>(windowFill_) >= fileSize_; }
    void accept(std::int64_t at, int bytes);
    [[nodiscard]] bool completesAnnouncedStream(std::span<const std::uint8_t> here, const MpegFrame& frame) const noexcept;

    const SongFile& song_;
    std::int64_t fileSize_;
    MpegFrame format_;
    int freeFormatBytes_;
    bool crc_ = false;
    std::int64_t announcedFrames_;  // by the encoder's info frame, or -1

    std::int64_t next_;          // where the next frame or the search goes on
    bool inRun_ = true;          // the previous frame ended at next_
    std::int64_t stretchFrom_ = 0;  // where the search for frames began (not inRun_)
    bool complete_ = false;
    bool gapSeen_ = false;       // data was skipped since the last frame
    bool muting_ = false;        // layer III frames still draw on data before a gap
    int reservoir_ = 0;          // main data bytes since the gap

    std::vector<std::uint8_t> window_;
    std::size_t readBytes_ = 0;  // bytes of window_ a read fills, for the step under way
    std::int64_t windowStart_ = 0;
    std::size_t windowFill_ = 0;

    std::vector<IndexedFrame> frames_;
};

}  // namespace reduduz::audio
