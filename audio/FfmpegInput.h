// A song file opened by libavformat through the song's own reads (SongFile::readAt), so that
// the test's slow storage and the voice's interrupt flag reach FFmpeg's reads too.
//
// FFmpeg is C: an exception must never unwind through it. The read and seek callbacks catch
// whatever SongFile throws (ReadInterrupted, PlayerError), tell FFmpeg the read failed, and
// keep the exception; every call into libavformat goes through call(), which throws it again
// once FFmpeg has returned.
//
// Threading: one thread at a time; the SongFile must outlive the input.
#pragma once

#include <cstdint>
#include <exception>

#include "audio/SongFile.h"

struct AVFormatContext;
struct AVIOContext;

namespace reduduz::audio {

class FfmpegInput {
public:
    /// Opens the container in `song` and reads its stream information. Throws PlayerError
    /// when it is no container FFmpeg reads, ReadInterrupted when asked to stop.
    explicit FfmpegInput(const SongFile& song);
    ~FfmpegInput();
    FfmpegInput(const FfmpegInput&) = delete;
    FfmpegInput& operator=(const FfmpegInput&) = delete;

    [[nodiscard]] AVFormatContext* format() const noexcept { return format_; }

    /// Runs a libavformat call `f` and returns its result; throws again what a read inside it
    /// threw.
    template <typename F>
    auto call(F&& f)
    {
        auto result = f();
        rethrow();
        return result;
    }

private:
    static int Read(void* opaque, std::uint8_t* data, int size) noexcept;
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) noexcept;
    void rethrow();
    void open();
    void release() noexcept;

    const SongFile* song_;
    std::int64_t position_ = 0;
    std::exception_ptr failure_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

/// Keeps FFmpeg's own messages off the terminal: a damaged song is ours to report.
void QuietFfmpeg() noexcept;

}  // namespace reduduz::audio
