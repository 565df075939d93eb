#include "audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "CaseNames.h"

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

// Feeds `input` in pieces of `piece` frames, then ends the stream.
std::vector<float> convert(Resampler& resampler, const std::vector<float>& input, std::size_t piece)
{
    std::vector<float> out;
    for (std::size_t offset = 0; offset < input.size(); offset += piece * 2) {
        const std::size_t n = std::min(piece * 2, input.size() - offset);
        resampler.process(std::span<const float>(input).subspan(offset, n), out);
    }
    resampler.finish(out);
    return out;
}

struct RatePair {
    int in;
    int out;
};

void PrintTo(const RatePair& c, std::ostream* os) { *os << c.in << " to " << c.out << " Hz"; }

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

    const double expectedFrames = static_cast<double>(inFrames) * out / in;
    ASSERT_NEAR(static_cast<double>(result.size() / 2), expectedFrames, 1.0);

    // Away from the two ends (where the input is taken as silent) the output is the sine.
    double worst = 0.0;
    for (std::int64_t k = out / 100; k < static_cast<std::int64_t>(expectedFrames) - out / 100; ++k) {
        const double ideal = 0.5 * std::sin(2.0 * std::numbers::pi * frequency * k / out);
        worst = std::max(worst, std::abs(result[static_cast<std::size_t>(2 * k)] - ideal));
        worst = std::max(worst, std::abs(result[static_cast<std::size_t>(2 * k + 1)] + ideal));
    }
    EXPECT_LT(worst, 1e-4) << in << " -> " << out;
}

INSTANTIATE_TEST_SUITE_P(MpegRatesToDeviceRates, ResamplerRates,
                         ::testing::Values(RatePair{48000, 48000}, RatePair{44100, 48000}, RatePair{32000, 48000},
                                           RatePair{22050, 48000}, RatePair{8000, 48000}, RatePair{48000, 44100},
                                           RatePair{32000, 44100}, RatePair{44100, 44100}),
                         testing::NamedAsPrinted{});

TEST(Resampler, ResultDoesNotDependOnHowTheInputIsCut)
{
    const std::vector<float> input = stereoSine(44100, 20000, 3000.0, 0.7);
    Resampler whole(44100, 48000);
    Resampler pieces(44100, 48000);
    const std::vector<float> a = convert(whole, input, 20000);
    const std::vector<float> b = convert(pieces, input, 1);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-6) << "sample " << i;
    }
}

TEST(Resampler, ResetStartsANewStream)
{
    const std::vector<float> input = stereoSine(32000, 5000, 440.0, 0.5);
    Resampler resampler(32000, 48000);
    const std::vector<float> first = convert(resampler, input, 300);
    resampler.reset();
    const std::vector<float> second = convert(resampler, input, 300);
    EXPECT_EQ(first, second);
}

// The level of a steady sine after conversion, in decibels against its level before.
double gainDb(int in, int out, double frequency)
{
    Resampler resampler(in, out);
    const std::vector<float> result = convert(resampler, stereoSine(in, in, frequency, 0.5), 4096);
    // The amplitude from the mean square, away from the ends.
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = static_cast<std::size_t>(out / 10); k + static_cast<std::size_t>(out / 10) < result.size() / 2; ++k) {
        sum += static_cast<double>(result[2 * k]) * result[2 * k];
        ++count;
    }
    return 20.0 * std::log10(std::sqrt(2.0 * sum / static_cast<double>(count)) / 0.5);
}

struct Response {
    int in;
    int out;
    double frequency;
    double low;   ///< the level lies between these, in dB
    double high;
};

void PrintTo(const Response& c, std::ostream* os)
{
    *os << c.in << " to " << c.out << " Hz at " << c.frequency << " Hz";
}

class ResamplerResponse : public ::testing::TestWithParam<Response> {};

// Flat through the audible band, and what does not fit the output rate is removed.
TEST_P(ResamplerResponse, KeepsOrRemovesTheTone)
{
    const Response r = GetParam();
    const double db = gainDb(r.in, r.out, r.frequency);
    EXPECT_GE(db, r.low) << r.in << " -> " << r.out << " at " << r.frequency << " Hz";
    EXPECT_LE(db, r.high) << r.in << " -> " << r.out << " at " << r.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    PassAndStopBands, ResamplerResponse,
    ::testing::Values(Response{44100, 48000, 1000.0, -0.1, 0.1}, Response{44100, 48000, 18000.0, -0.1, 0.1},
                      Response{44100, 48000, 19000.0, -0.1, 0.1}, Response{44100, 48000, 20000.0, -0.1, 0.1},
                      Response{32000, 48000, 14000.0, -0.1, 0.1}, Response{48000, 44100, 20000.0, -0.1, 0.1},
                      // 23.5 kHz fits in 48 kHz but not in 44.1 kHz: it must not fold back.
                      Response{48000, 44100, 23500.0, -999.0, -100.0}),
    testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::audio
