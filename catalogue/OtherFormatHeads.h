// What the probes of the FLAC, Ogg and MP4 heads share, and each one's entry: the window of
// file bytes they read through (every read goes through ReadSongBytes), and the bytes of a
// tag or packet that lie in pieces of the file. Only OtherFormatProbe.cpp and the head files
// include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/ByteCursor.h"
#include "catalogue/OtherFormatProbe.h"

namespace reduduz::heads {

// A read of the headers: enough for them and the tags of most files in one go.
inline constexpr std::size_t FirstReadBytes = OtherFormatHeadSize;
// Tag text (without a cover picture, which is stepped over) is read up to here.
inline constexpr std::size_t TagReadCap = 1024 * 1024;

// The bytes of a song file as the probe reads them: the file's head, read already, and one
// buffer of the last read beyond it, which serves the next request when it holds the bytes.
class FileWindow {
public:
    FileWindow(int fd, std::uint64_t length, std::span<const std::uint8_t> head) noexcept
        : fd_(fd), length_(length), head_(head)
    {
    }

    [[nodiscard]] std::uint64_t length() const noexcept { return length_; }

    // A cursor over the `n` bytes at `offset`, valid until the next call; a failed cursor
    // when the file ends before them or the read fails. A read is at least FirstReadBytes
    // long, where the file has them, so that headers close together take one read.
    [[nodiscard]] ByteCursor At(std::uint64_t offset, std::uint64_t n);

    // Up to `n` bytes at `offset`: fewer where the file ends.
    [[nodiscard]] ByteCursor UpTo(std::uint64_t offset, std::uint64_t n);

private:
    int fd_;
    std::uint64_t length_;
    std::span<const std::uint8_t> head_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferAt_ = 0;
};

// Where some bytes lie in the file: an Ogg packet spread over pages, or a FLAC block.
struct FilePiece {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
};

// Reads bytes that lie in `pieces` of the file in order, stepping over those not needed
// without reading them.
class PieceReader {
public:
    PieceReader(FileWindow& window, std::span<const FilePiece> pieces) noexcept;

    [[nodiscard]] std::uint64_t remaining() const noexcept { return remaining_; }

    // Copies the next `into.size()` bytes; false when fewer remain or a read fails.
    [[nodiscard]] bool Read(std::span<std::uint8_t> into);

    // Moves on by `n` bytes; false when fewer remain.
    bool Skip(std::uint64_t n) noexcept;

private:
    FileWindow& window_;
    std::span<const FilePiece> pieces_;
    std::size_t piece_ = 0;
    std::uint64_t inPiece_ = 0;  // bytes of the current piece already passed
    std::uint64_t remaining_ = 0;
};

// What a FLAC stream information block says: FLAC and Ogg FLAC keep it.
struct FlacStreamInfo {
    std::uint32_t rate = 0;
    std::uint64_t samples = 0;  // 0: not known
};
inline constexpr std::size_t FlacStreamInfoSize = 34;

// The stream information block's body; nothing when it is too short or gives no rate.
[[nodiscard]] std::optional<FlacStreamInfo> ReadFlacStreamInfo(ByteCursor block) noexcept;

// True when `bytes` begin with a FLAC frame's sync code: where the audio must begin.
[[nodiscard]] bool StartsFlacFrame(ByteCursor bytes) noexcept;

ProbeResult ProbeFlac(FileWindow& file, std::uint64_t start);
ProbeResult ProbeOgg(FileWindow& file);
ProbeResult ProbeMp4(FileWindow& file);

}  // namespace reduduz::heads
