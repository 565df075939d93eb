// One MP3 file opened with libmpg123: exact length (gapless, after a full scan), sample-
// accurate seeking, and decoding to interleaved stereo float at the file's own rate.
//
// Threading: not thread-safe; one thread at a time (Voice guards it with its feed mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

struct mpg123_handle_struct;

namespace reduduz::audio {

class Mp3Decoder {
public:
    /// Opens and scans the file. Throws PlayerError when it cannot be opened or holds no
    /// decodable audio.
    explicit Mp3Decoder(const std::string& path);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    [[nodiscard]] int rate() const noexcept { return rate_; }
    /// Frames of the whole file, encoder delay and padding removed where the file says so.
    [[nodiscard]] std::int64_t lengthFrames() const noexcept { return length_; }

    /// Decodes up to out.size() / 2 frames; returns the number written, 0 at the end of
    /// the data (or where the decoder can go no further in a damaged file).
    std::size_t read(std::span<float> out);

    /// Moves to `frame` (0 .. lengthFrames()); the next read starts exactly there.
    void seek(std::int64_t frame);

private:
    // Frames are read through stdio's buffer: libmpg123's own reader would make two
    // system calls per frame.
    std::FILE* file_ = nullptr;
    mpg123_handle_struct* handle_ = nullptr;
    int rate_ = 0;
    std::int64_t length_ = 0;
};

}  // namespace reduduz::audio
