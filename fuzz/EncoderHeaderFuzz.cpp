// The encoder header in a VBR file's first frame (Xing, Info, VBRI, with a LAME extension), as
// the catalogue reads it for a song's length and the player for its frame count, delay, padding
// and seek table. The input is the frame; its first bytes also give the audio bytes present and
// a place to seek to.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "audio/SongFile.h"
#include "catalogue/EncoderHeader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reduduz;
    fuzz::InputCursor input({data, size});
    std::uint64_t audioBytes = 0;
    for (const std::uint8_t byte : input.Take(8)) {
        audioBytes = (audioBytes << 8) | byte;
    }
    const double share = input.Byte() / 255.0;
    const std::span<const std::uint8_t> frame = input.Rest();

    const std::optional<EncoderHeader> header = ReadEncoderHeader(frame);
    const std::optional<audio::EncoderInfo> info = audio::ReadEncoderInfo(frame);
    fuzz::Check(info.has_value() == (header && header->kind == EncoderHeader::Kind::Xing),
                "the player and the catalogue find the same info frame");
    if (!header) {
        return 0;
    }
    fuzz::Check(header->sampleRate > 0 && header->samplesPerFrame > 0, "a header knows its stream's rate");
    fuzz::Check(header->delay >= -1 && header->delay < 4096 && header->padding >= 0 && header->padding < 4096,
                "delay and padding are 12-bit numbers");
    if (const std::optional<int> seconds = EncoderHeaderSeconds(*header, audioBytes)) {
        fuzz::Check(*seconds >= 0, "a length is never negative");
    }
    if (header->seekTable) {
        if (const std::optional<double> at = SeekTableByteShare(*header->seekTable, share)) {
            fuzz::Check(std::isfinite(*at) && *at >= 0.0 && *at <= 1.0, "a seek lands within the stream");
        }
    }
    if (info) {
        fuzz::Check(audio::StartTrimSamples(*info) >= 0, "the samples trimmed at the start are never negative");
        const std::int64_t frames = info->frames < 0 ? 0 : info->frames;
        const std::int64_t end = audio::EndRawSample(*info, frames, header->samplesPerFrame);
        fuzz::Check(end >= 0 && end <= frames * header->samplesPerFrame, "the song ends within its stream");
    }
    return 0;
}
