// The encoder header that the first frame of a VBR file (and of many CBR files) carries in
// place of audio: a Xing or Info header (LAME and most encoders) or a VBRI header (Fraunhofer).
// The catalogue takes a song's length from it and the player its frame count, delay and
// padding; both read it here, so that they cannot disagree on where it stands.
//
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace reduduz {

struct EncoderHeader {
    enum class Kind : std::uint8_t {
        Xing,  ///< "Xing" (VBR) or "Info" (CBR)
        Vbri,
    };
    Kind kind = Kind::Xing;
    std::uint32_t frames = 0;   ///< audio frames of the stream; 0 when not given
    std::uint32_t bytes = 0;    ///< bytes of the stream, this frame included and tags not; 0 when not given
    int delay = -1;             ///< LAME extension: encoder delay in samples; -1 when not given
    int padding = 0;            ///< LAME extension: samples of padding at the end
    int samplesPerFrame = 0;    ///< of the stream, from the frame header
    int sampleRate = 0;         ///< samples per second, from the frame header
    /// Xing seek table: entry i is where i % of the song begins, in 256ths of `bytes`.
    std::optional<std::array<std::uint8_t, 100>> seekTable;
};

/// Where `share` (0 to 1) of the song's playing time begins, as a share (0 to 1) of the stream's
/// bytes, from the seek table (between its entries in proportion); nothing without a table.
[[nodiscard]] std::optional<double> SeekTableByteShare(const std::array<std::uint8_t, 100>& table,
                                                       double share) noexcept;

/// The encoder header in the layer III frame at the start of `frame` (the frame's header and as
/// many of its bytes as are at hand), or nothing when it holds none. Xing and Info stand right
/// after the side information, whether or not the frame has a check word: that is where LAME
/// writes them (`lame -p`) and where decoders look. VBRI stands 32 bytes after the header.
[[nodiscard]] std::optional<EncoderHeader> ReadEncoderHeader(std::span<const std::uint8_t> frame) noexcept;

/// Whole seconds of the song the header describes, of which `audioBytes` (the audio present in
/// the file: without its tags) are at hand. From the frame count; when the header's byte count
/// is more than the file holds (a piece cut from a longer file), from the bytes present at the
/// header's average bit rate. Nothing when the header counts no frames. Saturates at the largest int.
[[nodiscard]] std::optional<int> EncoderHeaderSeconds(const EncoderHeader& header, std::uint64_t audioBytes) noexcept;

}  // namespace reduduz
