// An MP3 file opened for playing, and what its first bytes say: where the audio begins,
// its stream format, the encoder's delay and padding when an info frame gives them, and a
// first estimate of its length.
//
// Opening never blocks on the file's kind (a named pipe or a device is refused from the
// open file's type), but it and every read may wait for the storage: only the decode
// thread opens and reads a song (see Voice). The whole file is read later by FrameIndex.
// Threading: one thread at a time; `interrupt` may be set from any thread.
#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio/FileSource.h"
#include "audio/MpegFrame.h"
#include "base/FileIo.h"

namespace reduduz::audio {

class ReadWatch;

/// What the encoder's info frame (Xing/Info, with a LAME extension) says.
struct EncoderInfo {
    std::int64_t frames = -1;  ///< audio frames of the whole stream, -1 when not given
    int delay = -1;            ///< encoder delay in samples, -1 when not given
    int padding = 0;           ///< samples of padding at the end
    std::int64_t bytes = 0;    ///< bytes of the stream from the info frame on, 0 when not given
    /// The Xing seek table, for a far seek before the index has read that far.
    std::optional<std::array<std::uint8_t, 100>> seekTable;
};

struct SongFile {
    /// Opens `path` through `source` without blocking on its kind, so that a named pipe or
    /// a device cannot hang the caller. Throws PlayerError when it cannot be opened or is
    /// no regular file; with a `watch`, ReadAbandoned when its thread was given up meanwhile.
    static SongFile open(const std::string& path, FileSource& source = SystemFiles(), ReadWatch* watch = nullptr);

    /// Reads the head: the fields below. Throws PlayerError when the file cannot be read or
    /// no run of MPEG audio frames begins near its start, ReadInterrupted when asked to stop.
    void readHead();

    /// Reads `bytes.size()` bytes at `offset` (fewer at the end of the file); returns how
    /// many. Throws PlayerError on a read error, and ReadInterrupted, before reading, once
    /// `interrupt` is set; with a `watch`, each read is timed by it, and ReadAbandoned is
    /// thrown once the thread was given up.
    std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> bytes) const;

    std::string path;
    FileSource* source = &SystemFiles();
    /// Set by another thread when the work that reads should stop at its next read.
    const std::atomic<bool>* interrupt = nullptr;
    /// The decode thread's watch over its calls, or none (tools, the loudness meter).
    ReadWatch* watch = nullptr;
    FileDescriptor file;
    std::int64_t size = 0;
    MpegFrame format;               ///< the first audio frame: the stream keeps its kind
    int freeFormatBytes = 0;        ///< free format: the unpadded frame size, else 0
    std::int64_t audioStart = 0;    ///< offset of the first audio frame (after an info frame)
    EncoderInfo encoder;
    std::int64_t estimatedSamples = 0;  ///< a first guess of the length, before the full scan
    bool headRead = false;
};

/// True when `bytes` begin a tag that may follow the last audio frame (ID3v1, APE,
/// Lyrics3, an appended ID3v2).
[[nodiscard]] bool StartsTrailingTag(std::span<const std::uint8_t> bytes) noexcept;

/// The size of the frame `frame` in a stream with unpadded free-format frames of
/// `freeFormatBytes` (0 when the stream has none).
[[nodiscard]] inline int FrameBytes(const MpegFrame& frame, int freeFormatBytes) noexcept
{
    return frame.kbps == 0 ? frame.freeFormatBytes(freeFormatBytes) : frame.bytes;
}

/// The encoder information in the info frame (Xing or Info) that `frame` begins with, or
/// nothing when it is an ordinary audio frame.
[[nodiscard]] std::optional<EncoderInfo> ReadEncoderInfo(std::span<const std::uint8_t> frame) noexcept;

/// Samples to drop at the start of the decoded stream: the encoder's delay and the
/// decoder's own, when the encoder told its delay; else 0.
[[nodiscard]] int StartTrimSamples(const EncoderInfo& encoder) noexcept;

/// The decoded sample at which the song ends, for a stream of `frames` audio frames. The
/// encoder's padding is dropped only when the stream still has the frame count the info
/// frame gives; a file cut short ends where its last frame ends.
[[nodiscard]] std::int64_t EndRawSample(const EncoderInfo& encoder, std::int64_t frames, int samplesPerFrame) noexcept;

}  // namespace reduduz::audio
