// The pause and the seek on the real players, rendered on the manual output: what the fakes
// cannot show is that the sound really stands still and really goes on from where it was
// sent.
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "tests/playback/RealSoundFixture.h"

namespace reduduz::test {
namespace {

TEST_F(RealSound, PauseHoldsThePositionAndResumeGoesOnFromIt)
{
    AddTone(3.0);
    PlayLine(0);
    EXPECT_GT(Tick(10), Audible);

    Click("playbuttons1(2)");
    const double pausedAt = Active().position();
    Tick(1);  // the output fades out over its ramp
    EXPECT_EQ(Active().position(), pausedAt);
    EXPECT_EQ(Tick(10), 0.0) << "silence while paused";
    EXPECT_EQ(Active().position(), pausedAt);

    Click("playbuttons1(4)");
    EXPECT_GT(Tick(5), Audible);
    EXPECT_NEAR(Active().position(), pausedAt + 0.5, 0.001);
}

struct SeekRow {
    int fading;
    int releaseX;    ///< twips from the bar's left edge
    double target;   ///< seconds
};

std::ostream& operator<<(std::ostream& out, const SeekRow& row)
{
    return out << "fading " << row.fading << ", released at " << row.releaseX;
}

class RealSeek : public RealSound, public ::testing::WithParamInterface<SeekRow> {};

/// The song is held while the button is down and, after the release, plays exactly the rest
/// of the file from the target.
TEST_P(RealSeek, SongPlaysOnFromTheTarget)
{
    const SeekRow row = GetParam();
    library.settings.fading = static_cast<std::int16_t>(row.fading);
    AddTone(20.0);
    PlayLine(0);
    Tick(5);

    const Element& bar = screen.Get("balken1");
    const int y = bar.rect.top + bar.rect.height / 2;
    screen.MousePress(bar.rect.left + 1000, y, MouseButton::Left);
    screen.MouseMove(bar.rect.left + row.releaseX, y, static_cast<unsigned>(MouseButton::Left));
    Tick(1);
    EXPECT_EQ(Tick(5), 0.0) << "silent while the button is held";
    EXPECT_EQ(Active().position(), row.target);
    screen.MouseRelease(bar.rect.left + row.releaseX, y, MouseButton::Left);

    EXPECT_GT(Tick(2), Audible);
    std::size_t frames = 2 * TickFrames;
    while (Active().position() != Active().duration() && frames < 30 * Rate) {
        render(480);
        frames += 480;
    }
    const double expected = (20.0 - row.target) * Rate;
    EXPECT_GE(static_cast<double>(frames), expected - 480);
    EXPECT_LE(static_cast<double>(frames), expected + 480);
}

INSTANTIATE_TEST_SUITE_P(MiddleAndGuard, RealSeek,
                         ::testing::Values(SeekRow{0, 2490, 10.0},    // half-way
                                           SeekRow{0, 747, 3.0},      // 15 %
                                           SeekRow{1, 4980, 4.0}),    // the end guard: 20 - 16 s
                         testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::test
