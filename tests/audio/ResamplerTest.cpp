#include "audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace reduduz::audio {
namespace {

std::vector<float> stereoSine(int rate, std::int64_t frames, double frequency, double amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
        out[static_cast<std::size_t>(2 * i)] = v;
        out[static_cast<std::size_t>(2 * i + 1)] = -v;
    }
    return out;
}

// Feeds `input` in pieces of `piece` frames and pulls everything out.
std::vector<float> convert(Resampler& resampler, const std::vector<float>& input, std::size_t piece)
{
    std::vector<float> out;
    std::vector<float> buffer(1000 * 2);
    std::size_t offset = 0;
    while (!resampler.drained()) {
        if (resampler.needsInput()) {
            if (offset < input.size()) {
                const std::size_t n = std::min(piece * 2, input.size() - offset);
                resampler.push(std::span<const float>(input).subspan(offset, n));
                offset += n;
            } else {
                resampler.finish();
            }
        }
        const std::size_t got = resampler.pull(buffer);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * 2));
    }
    return out;
}

struct RatePair {
    int in;
    int out;
};

class ResamplerRates : public ::testing::TestWithParam<RatePair> {};

// Output frame k must carry the input's value at time k / outRate: same pitch, same level,
// no delay, and one output frame for each 1/outRate of input.
TEST_P(ResamplerRates, KeepsPitchLevelAndTiming)
{
    const auto [in, out] = GetParam();
    const std::int64_t inFrames = in / 2;  // half a second
    const double frequency = 1000.0;
    Resampler resampler(in, out);
    const std::vector<float> result = convert(resampler, stereoSine(in, inFrames, frequency, 0.5), 777);

    const std::int64_t expectedFrames = (inFrames * out + in - 1) / in;
    ASSERT_EQ(static_cast<std::int64_t>(result.size() / 2), expectedFrames);
    EXPECT_EQ(resampler.outputFramesFor(inFrames), expectedFrames);

    // Away from the two ends (where the input is taken as silent) the output is the sine.
    double worst = 0.0;
    for (std::int64_t k = out / 100; k < expectedFrames - out / 100; ++k) {
        const double ideal = 0.5 * std::sin(2.0 * std::numbers::pi * frequency * k / out);
        worst = std::max(worst, std::abs(result[static_cast<std::size_t>(2 * k)] - ideal));
        worst = std::max(worst, std::abs(result[static_cast<std::size_t>(2 * k + 1)] + ideal));
    }
    EXPECT_LT(worst, 2e-3) << in << " -> " << out;
}

INSTANTIATE_TEST_SUITE_P(MpegRatesToDeviceRates, ResamplerRates,
                         ::testing::Values(RatePair{48000, 48000}, RatePair{44100, 48000}, RatePair{32000, 48000},
                                           RatePair{22050, 48000}, RatePair{8000, 48000}, RatePair{48000, 44100},
                                           RatePair{32000, 44100}, RatePair{44100, 44100}));

TEST(Resampler, ResultDoesNotDependOnHowTheInputIsCut)
{
    const std::vector<float> input = stereoSine(44100, 20000, 3000.0, 0.7);
    Resampler whole(44100, 48000);
    Resampler pieces(44100, 48000);
    const std::vector<float> a = convert(whole, input, 20000);
    const std::vector<float> b = convert(pieces, input, 1);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "sample " << i;
    }
}

TEST(Resampler, ResetStartsOverAtInputFrameZero)
{
    const std::vector<float> input = stereoSine(32000, 5000, 440.0, 0.5);
    Resampler resampler(32000, 48000);
    const std::vector<float> first = convert(resampler, input, 300);
    resampler.reset();
    const std::vector<float> second = convert(resampler, input, 300);
    EXPECT_EQ(first, second);
}

TEST(Resampler, HighToneAboveTheOutputNyquistIsRemovedWhenLowering)
{
    // 23.5 kHz fits in 48 kHz but not in 44.1 kHz: it must not fold back as an audible tone.
    Resampler resampler(48000, 44100);
    const std::vector<float> result = convert(resampler, stereoSine(48000, 24000, 23500.0, 0.5), 4096);
    double peak = 0.0;
    for (std::size_t i = 2 * 441; i + 2 * 441 < result.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::abs(result[i])));
    }
    EXPECT_LT(peak, 0.5 * 0.01);  // at least 40 dB down
}

}  // namespace
}  // namespace reduduz::audio
