// A FLAC, Ogg (Vorbis, Opus) or MP4 (AAC, ALAC) song decoded by libavformat and libavcodec
// to interleaved stereo float at the stream's own rate: mono on both sides, more channels
// mixed down to two.
//
// Sample numbers: the first sample the codec gives after trimming the encoder's delay (the
// Opus pre-skip, an MP4 edit list's priming) is sample 0; the length is the container's
// exact count (FLAC's total samples, Ogg's last granule, MP4's edit list), and nothing past
// it is played, so the encoder's padding never sounds. A container that states no length is
// read through, packet by packet, by scan(). A seek decodes from a little before the sample
// and drops up to it, so it lands on the sample. A packet that fails to decode is dropped;
// the song ends where the readable data ends, and its length becomes that.
//
// Frames' timestamps say where the sound lies only after an open or a seek (StampedStart.h);
// from there on the samples the codec gives are counted, since the Ogg reader stamps some
// Vorbis frames wrongly and every sample the codec gives is sound to play.
//
// Threading: not thread-safe; the voice's decode thread (or the caller of Voice::feedFor, or
// a tool) uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/Decoder.h"
#include "audio/FfmpegInput.h"
#include "audio/SongFile.h"
#include "audio/StampedStart.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace reduduz::audio {

class FfmpegDecoder final : public Decoder {
public:
    /// Takes over the opened `song` once its container and codec are open; on a throw the
    /// song stays with the caller. Throws PlayerError when it holds no sound we can decode,
    /// ReadInterrupted when asked to stop.
    explicit FfmpegDecoder(SongFile& song);
    ~FfmpegDecoder() override;

    [[nodiscard]] int rate() const noexcept override { return rate_; }
    [[nodiscard]] int channels() const noexcept override { return channels_; }

    bool scan(std::int64_t bytes) override;
    [[nodiscard]] bool lengthKnown() const noexcept override { return lengthKnown_; }
    [[nodiscard]] std::int64_t lengthFrames() const noexcept override { return length_; }

    std::size_t read(std::span<float> out) override;
    void seek(std::int64_t frame) override;

private:
    struct Codec;
    void open();
    // Decodes the next frame into pending_; false at the end of the readable data.
    bool decodeNext();
    // Hands the next packet of our stream to the codec; false at the end of the data.
    bool sendNext();
    // Appends the decoded frame to pending_ as stereo float.
    void takeFrame();
    // Decodes the first frames after an open or a seek into pending_ until their stamps say
    // where they lie; returns the sample (counted from the stamps' zero) pending_ begins at,
    // nullopt when none of them has a stamp. Sets landed_.
    std::optional<std::int64_t> land();
    // The end of the data: the length becomes what was decoded, when that is less.
    void endHere();

    std::unique_ptr<SongFile> song_;  // on the heap: the inputs keep its address
    std::unique_ptr<FfmpegInput> input_;
    std::unique_ptr<FfmpegInput> scanInput_;  // reads ahead for the length, when not stated
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int rate_ = 0;
    int channels_ = 0;
    std::vector<float> downmix_;  // per source channel: its share of left, then of right

    std::int64_t origin_ = 0;      // sample 0, counted from the stream's timestamp 0
    std::int64_t stampSlack_ = 1;  // samples by which a stamp may be off by its rounding
    std::int64_t length_ = 0;
    bool lengthKnown_ = false;
    std::int64_t scanEnd_ = 0;     // scan(): the furthest stamp that a packet reached
    std::int64_t scanBytes_ = 0;   // scan(): bytes read ahead so far

    std::int64_t wanted_ = 0;       // sample that read() returns next
    std::int64_t pendingStart_ = 0; // sample number of pending_'s first frame
    std::vector<float> pending_;    // decoded, 2 floats per sample
    std::size_t pendingAt_ = 0;     // samples of pending_ already used
    bool landed_ = false;           // pendingStart_ is known; until then takeFrame() keeps ...
    std::vector<StampedFrame> landingFrames_;  // ... the frames' stamps here, for land()
    bool draining_ = false;         // the codec was told the data ended
    bool ended_ = false;
};

}  // namespace reduduz::audio
