// A frame decoded by libavcodec, in whatever sample format and channel layout its codec
// gives, as interleaved stereo float: mono on both sides, more channels mixed down to two.
#pragma once

#include <span>
#include <vector>

struct AVChannelLayout;
struct AVFrame;

namespace reduduz::audio {

/// Per source channel of `layout` (`channels` of them), its share of the left output, then
/// of the right, scaled so that no side can exceed full scale: mono and stereo stay as they are.
[[nodiscard]] std::vector<float> DownmixOf(const AVChannelLayout& layout, int channels);

/// Adds `frame` to the stereo `out` (2 floats per sample, frame.nb_samples samples), each of
/// its channels by its share in `downmix`. Damaged float samples (not a number, infinite)
/// give silence; a sample format no audio codec gives adds nothing.
void AddFrame(const AVFrame& frame, std::span<const float> downmix, std::span<float> out);

}  // namespace reduduz::audio
