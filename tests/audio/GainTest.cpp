/*
 * Checks that channelGains turns a volume and a balance, both in hundredths of a decibel, into
 * left and right linear factors, each within 1e-4 of a table of cases.
 */
#include "audio/Gain.h"

#include <gtest/gtest.h>

#include "CaseNames.h"

namespace reduduz::audio {
namespace {

// One case: the two inputs and the factor expected on each channel.
struct GainCase {
    int volume;
    int balance;
    float left;
    float right;
};

// Names a case by its inputs only, in test names and failure messages.
void PrintTo(const GainCase& c, std::ostream* os) { *os << "volume " << c.volume << ", balance " << c.balance; }

class ChannelGains : public ::testing::TestWithParam<GainCase> {};

TEST_P(ChannelGains, AttenuateByHundredthsOfADecibel)
{
    const GainCase c = GetParam();
    const StereoGain g = channelGains(c.volume, c.balance);
    EXPECT_NEAR(g.left, c.left, 1e-4F);
    EXPECT_NEAR(g.right, c.right, 1e-4F);
}

// Volume -600 gives 10^(-600/2000) ≈ 0.50119 on both sides, a balance of that size lowers only the
// far side by the same factor, and -6000 or less mutes both.
INSTANTIATE_TEST_SUITE_P(
    VolumeAndBalance, ChannelGains,
    ::testing::Values(GainCase{0, 0, 1.0F, 1.0F},            // loudest, centred
                      GainCase{-600, 0, 0.50119F, 0.50119F},  // -6 dB on both
                      GainCase{-1964, 0, 0.10423F, 0.10423F}, // the start-up volume
                      GainCase{-5999, 0, 0.001001F, 0.001001F},
                      GainCase{-6000, 0, 0.0F, 0.0F},         // silent from here down
                      GainCase{-9000, 0, 0.0F, 0.0F},
                      GainCase{0, -600, 1.0F, 0.50119F},      // negative favours the left
                      GainCase{0, 600, 0.50119F, 1.0F},
                      GainCase{-600, -4826, 0.50119F, 0.50119F * 0.0038637F},
                      GainCase{0, 4913, 0.0034954F, 1.0F},
                      GainCase{-6000, 600, 0.0F, 0.0F}),
    testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::audio
