// Where the frames after an open or a seek begin, from stamps that may stray.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "audio/StampedStart.h"

namespace reduduz::testing {
namespace {

using audio::NoStamp;
using audio::StampedFrame;

// One case: frames after an open or a seek, the slack AgreedStart allows, and the start each
// function is expected to give (nullopt where there is none).
struct StartCase {
    const char* name;
    std::vector<StampedFrame> frames;
    // How far a stamp may lie from where the frames before it end and still agree: with slack 1,
    // {1000,1024} then 2025 agrees (1 off 2024) but 2026 does not; slack 45 lets 2060 agree.
    std::int64_t slack;
    // Expected from AgreedStart; the cases count back from agreeing stamps, so in
    // TheFirstStraysAhead 2024 and 3048 agree and give 2024 - 1024 = 1000.
    std::optional<std::int64_t> agreed;
    // Expected from FirstStampedStart: the stamp of the first frame that has one, even a stray
    // one.
    std::optional<std::int64_t> firstStamped;
};

class StampedStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(StampedStarts, AreJudgedByTwoStampsThatAgree)
{
    const StartCase& c = GetParam();
    // Both run on the same frames, so a case shows where a lone or stray stamp and an agreed pair
    // part ways.
    EXPECT_EQ(audio::AgreedStart(c.frames, c.slack), c.agreed);
    EXPECT_EQ(audio::FirstStampedStart(c.frames), c.firstStamped);
}

// gtest prints a failing parameter through this, so the case shows by its name rather than as raw
// bytes.
void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

// Vorbis frames of 1024 samples from sample 1000; a stray stamp lies 448 samples off.
INSTANTIATE_TEST_SUITE_P(
    Frames, StampedStarts,
    ::testing::Values(
        StartCase{"None", {}, 1, std::nullopt, std::nullopt},
        StartCase{"OneAloneIsNoAgreement", {{1000, 1024}}, 1, std::nullopt, 1000},
        StartCase{"TwoThatAgree", {{1000, 1024}, {2024, 1024}}, 1, 1000, 1000},
        StartCase{"TheFirstStraysAhead", {{1448, 1024}, {2024, 1024}, {3048, 1024}}, 1, 1000, 1448},
        StartCase{"TheSecondStraysAhead", {{1000, 1024}, {2472, 1024}, {3048, 1024}, {4072, 1024}}, 1, 1000, 1000},
        StartCase{"TheFirstStraysBehind", {{552, 1024}, {2024, 1024}, {3048, 1024}}, 1, 1000, 552},
        StartCase{"AStrayPairNeedsAThirdThatAgrees", {{1448, 1024}, {2024, 1024}}, 1, std::nullopt, 1448},
        StartCase{"OfDifferentLengths", {{1000, 128}, {1128, 1024}, {2152, 128}}, 1, 1000, 1000},
        StartCase{"TheFirstWithoutAStamp", {{NoStamp, 1024}, {2024, 1024}, {3048, 1024}}, 1, 1000, 1000},
        StartCase{"NoneWithAStamp", {{NoStamp, 1024}, {NoStamp, 1024}}, 1, std::nullopt, std::nullopt},
        StartCase{"OffByTheirRounding", {{1000, 1024}, {2025, 1024}}, 1, 1000, 1000},
        StartCase{"OffByMoreThanTheirRounding", {{1000, 1024}, {2026, 1024}}, 1, std::nullopt, 1000},
        StartCase{"ACoarseTimeBase", {{1000, 1024}, {2060, 1024}}, 45, 1000, 1000},
        StartCase{"BeforeTheSongsStart", {{-2048, 1024}, {-1024, 1024}}, 1, -2048, -2048}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
