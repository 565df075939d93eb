// One MP3 song decoded with libmpg123 from the frames its FrameIndex found, to interleaved
// stereo float at the file's own rate: gapless (the encoder's delay and padding removed
// where its info frame gives them), with sample-exact seeking, and silence where a frame
// carries no music.
//
// The decoder is fed frame by frame, so it never sees the data between frames and never
// searches a file on its own. The length is exact once the index is complete; until
// then it is the estimate from the file's head.
//
// Threading: not thread-safe; the voice's decode thread (or the caller of
// Voice::feedFor) uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "audio/Decoder.h"
#include "audio/FrameIndex.h"
#include "audio/SongFile.h"

struct mpg123_handle_struct;

namespace reduduz::audio {

class Mp3Decoder final : public Decoder {
public:
    /// Takes over the opened song (its head read). Throws PlayerError when libmpg123
    /// cannot be set up.
    explicit Mp3Decoder(SongFile song);
    /// Opens `path` and reads its head on the calling thread, which may wait for the disk
    /// (tools and tests). Throws PlayerError as SongFile::open() and readHead() do.
    explicit Mp3Decoder(const std::string& path);
    ~Mp3Decoder() override;

    [[nodiscard]] int rate() const noexcept override { return rate_; }
    [[nodiscard]] int channels() const noexcept override { return song_.format.channels; }

    /// Reads on through about `bytes` more of the file to complete the index; returns
    /// lengthKnown().
    bool scan(std::int64_t bytes) override;
    /// The index is complete, or the file was found cut short while it played.
    [[nodiscard]] bool lengthKnown() const noexcept override { return index_.complete() || cutEnd_ >= 0; }
    /// Samples per channel of the whole song: exact once lengthKnown(), else the estimate.
    [[nodiscard]] std::int64_t lengthFrames() const noexcept override;

    /// Decodes up to out.size() / 2 frames; returns the number written, 0 at the end. A file
    /// found shorter than its index (cut short while it plays) ends where its audio ends,
    /// and the length becomes that.
    std::size_t read(std::span<float> out) override;

    /// Moves to `frame` (0 .. lengthFrames()); the next read starts exactly there when the
    /// index reaches that far or nearly. Further on the decoding starts at once where the
    /// frame is estimated to lie (from the mean frame size), and the numbering is put right
    /// once the index reaches that place: see takeCorrection().
    void seek(std::int64_t frame) override;

    /// Samples by which what read() returned since the last seek lies later in the song than
    /// its numbering said (negative: earlier), found out since the last call; 0 when nothing
    /// new is known. The sound itself goes on without a jump.
    [[nodiscard]] std::int64_t takeCorrection() noexcept override { return std::exchange(correction_, 0); }

private:
    // Makes the index hold frame `frame` and a few after it, or be complete.
    void indexUpTo(std::size_t frame);
    // Starts decoding afresh at index frame `frame`.
    void restartAt(std::size_t frame);
    // Hands the next indexed frame to libmpg123; false when there is none.
    bool feedNext();
    // Starts decoding at the frame estimated to lie at frame number `frame`; false when no
    // run of frames shows near that place.
    bool startEstimatedRun(std::size_t frame);
    // Where frame number `frame` is estimated to begin in the file: by the encoder's seek
    // table when there is one, else by the mean frame size.
    [[nodiscard]] std::int64_t estimatedOffset(std::size_t frame) const;
    // Estimated run: hands the frame at runOffset_ to libmpg123; false at the end.
    bool feedEstimated();
    // Estimated run: once the index reaches the run, numbers it exactly and feeds from the
    // index again.
    void joinIndex();
    // Reads the window so that it holds `bytes` bytes at `offset`; false when the file
    // holds fewer there.
    bool windowHolds(std::int64_t offset, std::size_t bytes);
    // Decodes the next frame into pending_; false at the end of the song.
    bool decodeNext();
    // The end of the song in decoded samples, when the index is complete.
    [[nodiscard]] std::int64_t endSample() const noexcept;

    SongFile song_;
    FrameIndex index_;
    mpg123_handle_struct* handle_ = nullptr;
    int rate_ = 0;
    int samplesPerFrame_ = 0;
    int startTrim_ = 0;

    std::size_t fed_ = 0;          // next index frame to hand to libmpg123
    std::size_t fedFrom_ = 0;      // index frame that libmpg123 counts as its frame 0
    int failures_ = 0;             // decoding errors in a row
    std::int64_t wanted_ = 0;      // decoded sample that read() returns next
    std::vector<float> pending_;   // a decoded frame, 2 floats per sample
    std::size_t pendingAt_ = 0;    // samples of pending_ already used
    std::int64_t pendingStart_ = 0;  // decoded sample number of pending_[0]
    bool ended_ = false;
    bool cutShort_ = false;        // a frame of the index lies beyond the file's end now
    std::int64_t cutEnd_ = -1;     // ... so the song ends at this decoded sample

    // An estimated run (after a seek beyond the index): frames are fed from runOffset_ on,
    // numbered from an estimate until joinIndex() finds their place in the index.
    bool estimated_ = false;
    std::int64_t runOffset_ = 0;     // file offset of the next frame to feed
    std::size_t runNumber_ = 0;      // its frame number as estimated
    std::int64_t correction_ = 0;

    std::vector<std::uint8_t> window_;  // file bytes of the frames being fed
    std::int64_t windowStart_ = 0;
    std::size_t windowFill_ = 0;
};

}  // namespace reduduz::audio
