/*
 * Parses the four header bytes of an MPEG audio frame into an MpegFrame and derives its layout
 * from them: version, layer, rate, channels, bit rate, samples per channel and total size in
 * bytes. ContinuesStream compares two parsed headers, and Layer2ModeExtension lowers a layer II
 * joint-stereo frame's mode extension to the sub-band limit of its allocation table. The functions
 * share no state, so calls may come in any order.
 */
#include "audio/MpegFrame.h"

#include <array>

#include "catalogue/BitrateTable.h"

namespace reduduz::audio {

namespace {

constexpr std::array<int, 3> Mpeg1Rates{44100, 48000, 32000};

}  // namespace

int MpegFrame::sideInfoBytes() const noexcept
{
    if (version == MpegVersion::Mpeg1) {
        return channels == 1 ? 17 : 32;
    }
    return channels == 1 ? 9 : 17;
}

int MpegFrame::maxReservoirBytes() const noexcept
{
    return version == MpegVersion::Mpeg1 ? 511 : 255;
}

int MpegFrame::freeFormatBytes(int baseBytes) const noexcept
{
    // Padding adds one slot: four bytes in layer I, one byte in layers II and III.
    return baseBytes + (padded ? (layer == 1 ? 4 : 1) : 0);
}

std::optional<MpegFrame> ReadMpegFrame(std::span<const std::uint8_t> head) noexcept
{
    // The sync word is the whole first byte and the top three bits of the second set.
    if (head.size() < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int versionBits = (head[1] >> 3) & 3;
    const int layerBits = (head[1] >> 1) & 3;
    const int rateIndex = (head[2] >> 2) & 3;
    const int bitRateIndex = head[2] >> 4;
    // These bit values are reserved, so such bytes are rejected rather than parsed.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || bitRateIndex == 15) {
        return std::nullopt;
    }
    MpegFrame f;
    f.version = versionBits == 3 ? MpegVersion::Mpeg1 : versionBits == 2 ? MpegVersion::Mpeg2 : MpegVersion::Mpeg25;
    // Layer bits 3, 2 and 1 stand for layers I, II and III.
    f.layer = 4 - layerBits;
    // Lower versions divide the MPEG-1 rate by a right shift: rate index 1 in MPEG-2 gives 48000
    // >> 1 = 24000.
    const int shift = f.version == MpegVersion::Mpeg1 ? 0 : f.version == MpegVersion::Mpeg2 ? 1 : 2;
    f.rate = Mpeg1Rates[static_cast<std::size_t>(rateIndex)] >> shift;
    // The protection bit is inverted: 0 means a check word follows.
    f.crc = (head[1] & 1) == 0;
    f.padded = ((head[2] >> 1) & 1) != 0;
    const int mode = head[3] >> 6;
    f.channels = mode == 3 ? 1 : 2;
    f.jointStereo = mode == 1;
    f.modeExtension = (head[3] >> 4) & 3;
    // The index is 0 .. 14 here and the version and layer are valid: the table cannot throw.
    f.kbps = BitrateTable(bitRateIndex, f.version == MpegVersion::Mpeg1 ? 1 : 2, f.layer);
    const bool lowRate = f.version != MpegVersion::Mpeg1;
    f.samples = f.layer == 1 ? 384 : (f.layer == 3 && lowRate ? 576 : 1152);
    // Free format (kbps 0) leaves bytes at 0, since the header carries no size.
    if (f.kbps != 0) {
        if (f.layer == 1) {
            f.bytes = (12 * f.kbps * 1000 / f.rate + (f.padded ? 1 : 0)) * 4;
        } else {
            const int perKbps = f.samples / 8;  // 144 or 72 bytes per kbit/s and hertz
            // MPEG-1 layer III at 128 kbps, 44100 Hz, padded: 144 * 128000 / 44100 = 417, plus 1
            // gives 418 bytes.
            f.bytes = perKbps * f.kbps * 1000 / f.rate + (f.padded ? 1 : 0);
        }
    }
    return f;
}

bool ContinuesStream(const MpegFrame& first, const MpegFrame& next) noexcept
{
    // Bit rates may differ from frame to frame, but free format must hold in both or in neither.
    return first.version == next.version && first.layer == next.layer && first.rate == next.rate &&
           first.channels == next.channels && (first.kbps == 0) == (next.kbps == 0);
}

int Layer2ModeExtension(const MpegFrame& frame) noexcept
{
    if (frame.layer != 2 || !frame.jointStereo || frame.version != MpegVersion::Mpeg1) {
        return frame.modeExtension;  // the lower rates code 30 sub-bands: every bound fits
    }
    // Which allocation table a frame uses, by rate and bit rate per channel; the tables
    // code 27, 30, 8 and 12 sub-bands.
    constexpr std::array<int, 4> SubBands{27, 30, 8, 12};
    constexpr std::array<std::array<int, 16>, 3> Tables{{
        {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0},  // 44.1 kHz, two channels
        {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 48 kHz
        {0, 3, 3, 3, 3, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 0},  // 32 kHz
    }};
    // Only MPEG-1 reaches here, so any rate other than 44100 or 48000 is 32000.
    const std::size_t rateRow = frame.rate == 44100 ? 0 : frame.rate == 48000 ? 1 : 2;
    int bitRateIndex = 0;
    // Recovers the bit-rate index from kbps; the last matching entry wins, and the index stays 0
    // when none matches.
    for (int i = 0; i < BitrateIndexCount; ++i) {
        if (BitrateTable(i, 1, 2) == frame.kbps) {  // MPEG-1 layer II
            bitRateIndex = i;
        }
    }
    const int limit = SubBands[static_cast<std::size_t>(Tables[rateRow][static_cast<std::size_t>(bitRateIndex)])];
    // Extensions 0 to 3 give bounds of 4, 8, 12 and 16 sub-bands; above the limit the largest
    // fitting extension is returned, e.g. limit 8 gives 8 / 4 - 1 = 1.
    const int bound = (frame.modeExtension + 1) * 4;
    return bound > limit ? limit / 4 - 1 : frame.modeExtension;
}

}  // namespace reduduz::audio
