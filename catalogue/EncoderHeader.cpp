#include "catalogue/EncoderHeader.h"

#include <algorithm>

#include <climits>
#include <cstring>
#include <string_view>

namespace reduduz {
namespace {

bool HasTextAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) noexcept
{
    return at + text.size() <= bytes.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// The LAME extension behind a Xing or Info header, from `at` on: a nine-byte encoder name, then
// at 21 the delay and the padding as two 12-bit numbers. Encoders that copy LAME's layout write
// their own names.
void ReadLameExtension(std::span<const std::uint8_t> frame, std::size_t at, EncoderHeader& header) noexcept
{
    if (at + 24 > frame.size())
        return;
    const bool known = HasTextAt(frame, at, "LAME") || HasTextAt(frame, at, "Lavf") ||
                       HasTextAt(frame, at, "Lavc") || HasTextAt(frame, at, "GOGO") ||
                       HasTextAt(frame, at, "L3.9");
    if (!known)
        return;
    const std::uint8_t* lame = frame.data() + at;
    header.delay = (lame[21] << 4) | (lame[22] >> 4);
    header.padding = ((lame[22] & 0x0F) << 8) | lame[23];
}

}  // namespace

std::optional<EncoderHeader> ReadEncoderHeader(std::span<const std::uint8_t> frame) noexcept
{
    // A layer III frame header of a known version and sample rate.
    if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0 || ((frame[1] >> 1) & 3) != 1)
        return std::nullopt;
    const int versionBits = (frame[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    const int rateIndex = (frame[2] >> 2) & 3;
    if (versionBits == 1 || rateIndex == 3)
        return std::nullopt;
    constexpr int mpeg1Rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = versionBits == 3;
    EncoderHeader header;
    header.samplesPerFrame = mpeg1 ? 1152 : 576;
    header.sampleRate = mpeg1Rates[rateIndex] / (mpeg1 ? 1 : (versionBits == 2 ? 2 : 4));

    // Not behind the check word of a frame that has one: LAME and the decoders leave it out.
    const bool mono = (frame[3] >> 6) == 3;
    const std::size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if ((HasTextAt(frame, xing, "Xing") || HasTextAt(frame, xing, "Info")) && xing + 8 <= frame.size()) {
        header.kind = EncoderHeader::Kind::Xing;
        const std::uint32_t flags = BigEndian32(frame, xing + 4);
        std::size_t next = xing + 8;
        const auto field = [&](std::uint32_t flag, std::size_t bytes, std::uint32_t* value) {
            if ((flags & flag) == 0)
                return;
            if (value != nullptr && next + 4 <= frame.size())
                *value = BigEndian32(frame, next);
            next += bytes;
        };
        field(1U, 4, &header.frames);
        field(2U, 4, &header.bytes);
        if ((flags & 4U) != 0 && next + 100 <= frame.size()) {
            std::array<std::uint8_t, 100> table{};
            std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(next), table.size(), table.begin());
            header.seekTable = table;
        }
        field(4U, 100, nullptr);
        field(8U, 4, nullptr);    // quality
        ReadLameExtension(frame, next, header);
        return header;
    }
    // VBRI: version, delay and quality, then the byte count and the frame count.
    constexpr std::size_t vbri = 4 + 32;
    if (HasTextAt(frame, vbri, "VBRI") && vbri + 18 <= frame.size()) {
        header.kind = EncoderHeader::Kind::Vbri;
        header.bytes = BigEndian32(frame, vbri + 10);
        header.frames = BigEndian32(frame, vbri + 14);
        return header;
    }
    return std::nullopt;
}

std::optional<double> SeekTableByteShare(const std::array<std::uint8_t, 100>& table, double share) noexcept
{
    const double percent = std::clamp(share, 0.0, 1.0) * 100.0;
    const int i = std::min(static_cast<int>(percent), 99);
    const double from = table[static_cast<std::size_t>(i)];
    const double to = i < 99 ? table[static_cast<std::size_t>(i + 1)] : 256.0;
    // A table that runs backwards is damaged: a share of nothing would mislead the seek.
    if (to < from) {
        return std::nullopt;
    }
    return (from + (to - from) * (percent - i)) / 256.0;
}

std::optional<int> EncoderHeaderSeconds(const EncoderHeader& header, std::uint64_t audioBytes) noexcept
{
    if (header.frames == 0 || header.sampleRate == 0)
        return std::nullopt;
    // seconds = frames * samples / rate, scaled by the share of the stream's bytes present.
    unsigned __int128 numerator = static_cast<unsigned __int128>(header.frames) *
                                  static_cast<unsigned>(header.samplesPerFrame);
    unsigned __int128 denominator = static_cast<unsigned>(header.sampleRate);
    if (header.bytes != 0 && audioBytes < header.bytes) {
        numerator *= audioBytes;
        denominator *= header.bytes;
    }
    const unsigned __int128 seconds = numerator / denominator;
    return seconds > static_cast<unsigned __int128>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

}  // namespace reduduz
