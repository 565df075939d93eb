/*
 * Converts libavcodec frames to interleaved stereo float in two steps. DownmixOf turns a channel
 * layout into left and right factors per source channel, each side scaled so its factors sum to
 * one. AddFrame then adds each channel of a frame into the caller's buffer with its pair of
 * factors, through an AddChannel that picks a conversion by sample format and one loop for planar
 * or packed data. Output is added, not written, so the buffer must start at zero.
 */
#include "audio/FfmpegSamples.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace reduduz::audio {

namespace {

// The share of a source channel in the left and right output.
struct Share {
    float left;
    float right;
};

Share ShareOf(AVChannel channel)
{
    constexpr float Half = 0.70710678F;  // -3 dB: a centre channel on both sides
    switch (channel) {
    case AV_CHAN_FRONT_LEFT:
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT:
    case AV_CHAN_FRONT_LEFT_OF_CENTER:
    case AV_CHAN_TOP_FRONT_LEFT:
    case AV_CHAN_TOP_BACK_LEFT:
    case AV_CHAN_WIDE_LEFT:
    case AV_CHAN_STEREO_LEFT:
        return {1.0F, 0.0F};
    case AV_CHAN_FRONT_RIGHT:
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT:
    case AV_CHAN_FRONT_RIGHT_OF_CENTER:
    case AV_CHAN_TOP_FRONT_RIGHT:
    case AV_CHAN_TOP_BACK_RIGHT:
    case AV_CHAN_WIDE_RIGHT:
    case AV_CHAN_STEREO_RIGHT:
        return {0.0F, 1.0F};
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2:
        return {0.0F, 0.0F};  // speakers that cannot play it would only distort
    // Any other channel, a centre or one with no side, is heard equally on both sides.
    default:
        return {Half, Half};
    }
}

// Adds channel `c` of a decoded frame, `samples` long, to the stereo `out` with the factors
// `toLeft` and `toRight`: one loop per channel and sample format, so that nothing is decided
// per sample.
template <typename Sample, typename ToFloat>
void AddChannel(const AVFrame& frame, int c, std::span<float> out, float toLeft, float toRight, ToFloat toFloat)
{
    // Planar data keeps each channel in its own plane, read with stride 1; packed data interleaves
    // them in plane 0, so channel c starts c samples in and steps by the channel count.
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format)) != 0;
    const std::size_t stride = planar ? 1 : static_cast<std::size_t>(frame.ch_layout.nb_channels);
    const auto* from = reinterpret_cast<const Sample*>(frame.extended_data[planar ? c : 0]) + (planar ? 0 : c);
    // The sample count comes from out, two floats per sample, so out must be no longer than the
    // frame.
    const std::size_t samples = out.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const float value = toFloat(from[i * stride]);
        out[2 * i] += value * toLeft;
        out[2 * i + 1] += value * toRight;
    }
}

// A float sample as it is, but a damaged one (not a number, infinite) as silence.
float FiniteOrSilence(float value)
{
    return std::isfinite(value) ? value : 0.0F;
}

void AddChannel(const AVFrame& frame, int c, std::span<float> out, float toLeft, float toRight)
{
    // Planar formats map to their packed kind here, so one case serves both; the template reads
    // the frame's own format for the layout.
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame.format))) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit has its zero at 128: 0 gives -1 and 255 about 0.99.
        return AddChannel<std::uint8_t>(frame, c, out, toLeft, toRight,
                                        [](std::uint8_t v) { return (static_cast<float>(v) - 128.0F) / 128.0F; });
    case AV_SAMPLE_FMT_S16:
        return AddChannel<std::int16_t>(frame, c, out, toLeft, toRight,
                                        [](std::int16_t v) { return static_cast<float>(v) / 32768.0F; });
    case AV_SAMPLE_FMT_S32:
        return AddChannel<std::int32_t>(frame, c, out, toLeft, toRight,
                                        [](std::int32_t v) { return static_cast<float>(v) / 2147483648.0F; });
    case AV_SAMPLE_FMT_S64:
        return AddChannel<std::int64_t>(frame, c, out, toLeft, toRight, [](std::int64_t v) {
            return static_cast<float>(static_cast<double>(v) / 9223372036854775808.0);
        });
    case AV_SAMPLE_FMT_FLT:
        return AddChannel<float>(frame, c, out, toLeft, toRight, FiniteOrSilence);
    case AV_SAMPLE_FMT_DBL:
        return AddChannel<double>(frame, c, out, toLeft, toRight,
                                  [](double v) { return FiniteOrSilence(static_cast<float>(v)); });
    default:
        return;  // a format no audio codec gives: silence
    }
}

}  // namespace

std::vector<float> DownmixOf(const AVChannelLayout& layout, int channels)
{
    // Two entries per channel; zero channels give an empty table.
    std::vector<float> shares(static_cast<std::size_t>(channels) * 2, 0.0F);
    if (channels == 1) {
        shares = {1.0F, 1.0F};
        return shares;
    }
    float left = 0.0F;
    float right = 0.0F;
    for (int c = 0; c < channels; ++c) {
        AVChannel channel = av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(c));
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            // With no order stated, the first two channels count as front left and right and the
            // rest as centres.
            channel = c == 0 ? AV_CHAN_FRONT_LEFT : (c == 1 ? AV_CHAN_FRONT_RIGHT : AV_CHAN_FRONT_CENTER);
        }
        const Share share = ShareOf(channel);
        shares[2 * static_cast<std::size_t>(c)] = share.left;
        shares[2 * static_cast<std::size_t>(c) + 1] = share.right;
        left += share.left;
        right += share.right;
    }
    // Each side is divided by its sum. For 5.1 (front left, right, centre, LFE, back left, right)
    // left sums to 1 + 0.7071 + 1 = 2.7071, so front left becomes about 0.369 and centre about
    // 0.261; stereo stays 1. A side with no share stays 0.
    for (std::size_t c = 0; c < shares.size(); c += 2) {
        shares[c] = left > 0.0F ? shares[c] / left : 0.0F;
        shares[c + 1] = right > 0.0F ? shares[c + 1] / right : 0.0F;
    }
    return shares;
}

void AddFrame(const AVFrame& frame, std::span<const float> downmix, std::span<float> out)
{
    // Channels beyond the table are ignored; a table longer than the frame uses only its first
    // entries.
    const int channels = std::min(frame.ch_layout.nb_channels, static_cast<int>(downmix.size() / 2));
    for (int c = 0; c < channels; ++c) {
        AddChannel(frame, c, out, downmix[2 * static_cast<std::size_t>(c)], downmix[2 * static_cast<std::size_t>(c) + 1]);
    }
}

}  // namespace reduduz::audio
