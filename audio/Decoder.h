// A song being decoded to interleaved stereo float at its own rate, whatever its format:
// the voices, and the loudness meter, play and measure songs through this.
//
// Threading: not thread-safe; one thread at a time uses a decoder (a voice's decode
// thread, or the caller of Voice::feedFor, or a tool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/FileSource.h"

namespace reduduz::audio {

struct SongFile;

class Decoder {
public:
    Decoder() = default;
    virtual ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    /// Frames per second of what read() returns.
    [[nodiscard]] virtual int rate() const noexcept = 0;
    /// Channels the song was made with: 1 for mono, whose sound read() gives on both sides.
    [[nodiscard]] virtual int channels() const noexcept = 0;

    /// Reads on through about `bytes` more of the file to learn the exact length; returns
    /// lengthKnown(). May throw ReadInterrupted.
    virtual bool scan(std::int64_t bytes) = 0;
    /// The length is exact.
    [[nodiscard]] virtual bool lengthKnown() const noexcept = 0;
    /// Samples per channel of the whole song: exact once lengthKnown(), else an estimate.
    [[nodiscard]] virtual std::int64_t lengthFrames() const noexcept = 0;

    /// Decodes up to out.size() / 2 stereo frames; returns the number written, 0 at the end.
    /// A damaged part gives silence or is skipped, never noise. May throw ReadInterrupted,
    /// and PlayerError when the file can no longer be read.
    virtual std::size_t read(std::span<float> out) = 0;

    /// Moves to `frame` (0 .. lengthFrames()); the next read starts there.
    virtual void seek(std::int64_t frame) = 0;

    /// Samples by which what read() returned since the last seek lies later in the song than
    /// its numbering said (negative: earlier), found out since the last call; 0 when nothing
    /// new is known. Only a decoder that seeks by estimate has any.
    [[nodiscard]] virtual std::int64_t takeCorrection() noexcept { return 0; }
};

/// Reads the head of the opened `song` and makes the decoder its content calls for. Throws
/// PlayerError when the file holds no audio we can play, ReadInterrupted when asked to stop.
/// The file stays open in `song` when the head read is interrupted, so it can be tried again.
[[nodiscard]] std::unique_ptr<Decoder> OpenDecoder(SongFile& song);

/// Opens `path` and makes its decoder on the calling thread, which may wait for the disk
/// (tools, the loudness meter, tests). Throws PlayerError.
[[nodiscard]] std::unique_ptr<Decoder> OpenDecoder(const std::string& path, FileSource& files = SystemFiles());

}  // namespace reduduz::audio
