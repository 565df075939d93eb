// MPEG audio frame headers read from their four bytes: what a frame holds and how long it
// is, and whether one frame continues the stream of another.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace reduduz::audio {

enum class MpegVersion : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };

struct MpegFrame {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 3;               ///< 1, 2 or 3
    int rate = 44100;            ///< samples per second
    int channels = 2;            ///< 1 for mono, 2 otherwise
    int kbps = 0;                ///< 0 for free format
    bool padded = false;
    bool crc = false;            ///< a 16-bit check word follows the header
    bool jointStereo = false;
    int modeExtension = 0;
    int bytes = 0;               ///< whole frame with header; 0 for free format (not in the header)
    int samples = 1152;          ///< per channel

    /// Bytes of layer III side information (after the header and check word).
    [[nodiscard]] int sideInfoBytes() const noexcept;
    /// Layer III: how far back a frame's main data may begin, in bytes.
    [[nodiscard]] int maxReservoirBytes() const noexcept;
    /// The frame size that a free-format stream with `baseBytes` unpadded frames gives this one.
    [[nodiscard]] int freeFormatBytes(int baseBytes) const noexcept;
};

/// The frame whose header is `head` (at least four bytes), or nothing when they are no
/// valid header.
[[nodiscard]] std::optional<MpegFrame> ReadMpegFrame(std::span<const std::uint8_t> head) noexcept;

/// True when `next` can follow `first` in one stream: same version, layer, rate and channel
/// count, and free format in both or in neither.
[[nodiscard]] bool ContinuesStream(const MpegFrame& first, const MpegFrame& next) noexcept;

/// Layer II joint stereo: the mode extension to decode this frame with. A frame may name a
/// stereo bound above its highest coded sub-band, which the decoder clamps (and says so on
/// stderr); this gives the extension of the clamped bound, which decodes the same, or the
/// frame's own when it needs no clamping.
[[nodiscard]] int Layer2ModeExtension(const MpegFrame& frame) noexcept;

}  // namespace reduduz::audio
