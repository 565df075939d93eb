/*
 * Pins the numbers behind the playback display with table-driven cases. The cases cover the volume
 * for a bar height, the percent left of a fade, the four fade curves, the playlist length with
 * fades taken off, and the position bar width.
 */
#include "playback/FadeCurves.h"

#include <gtest/gtest.h>

#include <vector>

namespace reduduz {
namespace {

TEST(FadeCurves, UserVolumeOfTheBarHeight)
{
    struct Case {
        int height;
        int volume;
    };
    // The expected values fit a proportional scale with height 2445 at -6000, rounded toward the
    // quieter side: 800 gives 1963.2 below zero, so -1964 is expected; height 1 gives -3, not -2.
    for (const Case c : {Case{0, 0}, Case{800, -1964}, Case{2445, -6000}, Case{1, -3}, Case{1222, -2999}}) {
        EXPECT_EQ(UserVolumeFor(c.height), c.volume) << c.height;
    }
}

TEST(FadeCurves, PercentRunsFromHundredToZeroAndIsClamped)
{
    struct Case {
        int reference, length;
        double position, percent;
    };
    for (const Case c : {
             Case{100, 10, 100.0, 100.0},
             Case{100, 10, 105.0, 50.0},
             Case{100, 10, 110.0, 0.0},
             Case{100, 10, 120.0, 0.0},    // past the end
             Case{100, 10, 90.0, 100.0},   // before the reference (a seek back)
             Case{100, 0, 50.0, 0.0},      // no length: the fade stands at its end
             Case{100, -3, 50.0, 0.0},
         }) {
        // Worked case: reference 100, length 10, position 105 is half way through, so 50 percent
        // remain. A length of zero or less expects 0, the fade's end, rather than a division.
        EXPECT_DOUBLE_EQ(FadePercent(c.reference, c.length, c.position), c.percent)
            << c.reference << " " << c.length << " " << c.position;
    }
}

TEST(FadeCurves, TheFourCurvesAtTheirEndsAndBetween)
{
    struct Case {
        const char* curve;
        double (*f)(double, int);
        double p;
        int v;
        double volume;
    };
    // Traced: cross-fade old at p 50 lies half way between v -1964 and -4000, giving -2982.
    // Cross-fade new at p 100 is (-1964 - 2036) * 0.6 = -2400, where 2036 is the gap from v to
    // -4000. At p 64 that formula would be louder than v, so v is expected.
    const std::vector<Case> cases{
        {"cross-fade old", CrossFadeOldVolume, 100, -1964, -1964},
        {"cross-fade old", CrossFadeOldVolume, 50, -1964, -2982},
        {"cross-fade old", CrossFadeOldVolume, 0, -1964, -4000},
        {"cross-fade old", CrossFadeOldVolume, 0, -6000, -4000},
        {"cross-fade old", CrossFadeOldVolume, 100, -6000, -6000},
        {"cross-fade new", CrossFadeNewVolume, 100, -1964, -2400},
        {"cross-fade new", CrossFadeNewVolume, 64, -1964, -1964},  // capped at v from p of about 64
        {"cross-fade new", CrossFadeNewVolume, 80, -1964, (-1964 - 2036 * 0.8) * 0.6},
        {"cross-fade new", CrossFadeNewVolume, 0, 0, 0},
        {"fade-out", FadeOutVolume, 100, -1964, -1964},
        {"fade-out", FadeOutVolume, 50, -1964, -3982},
        {"fade-out", FadeOutVolume, 0, -1964, -6000},
        {"fade-in", FadeInVolume, 100, -1964, -4800},
        {"fade-in", FadeInVolume, 50, -1964, (-1964 - 4036 * 0.5) * 0.8},
        {"fade-in", FadeInVolume, 12, -1964, -1964},
        {"fade-in", FadeInVolume, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.f(c.p, c.v), c.volume, 1e-9) << c.curve << " p=" << c.p << " v=" << c.v;
    }
    // -2981.5 is expected to become -2982, the quieter whole value.
    EXPECT_EQ(WholeVolume(-2981.5), -2982);
}

TEST(FadeCurves, PlaylistLength)
{
    struct Case {
        long remaining;
        std::vector<int> queued;
        bool fading;
        FadeCounting counting;
        long total;
    };
    // With a 15 s fade, QueuedOnly takes 15 off per queued song and none for an empty queue (100 +
    // 200 + 300 - 30). Always takes 15 off even with no queue, and with one queued song the
    // expected 285 is 300 - 15.
    const std::vector<Case> cases{
        {100, {}, false, FadeCounting::QueuedOnly, 100},
        {100, {200, 300}, false, FadeCounting::QueuedOnly, 600},
        {100, {200, 300}, true, FadeCounting::QueuedOnly, 600 - 2 * 15},
        {100, {}, true, FadeCounting::QueuedOnly, 100},
        {100, {}, true, FadeCounting::Always, 85},
        {100, {200}, true, FadeCounting::Always, 285},
        {5, {}, true, FadeCounting::Always, -10},  // shown as -1:50
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistLength(c.remaining, c.queued, c.fading, 15, c.counting), c.total)
            << c.remaining << " +" << c.queued.size() << " songs";
    }
}

TEST(FadeCurves, PositionBarWidth)
{
    // The expected width is 4980 times position over duration: 100 of 200 gives 2490 and 1 of 3
    // gives 1660. A zero duration gives 0.
    EXPECT_EQ(PositionBarWidth(0, 200), 0);
    EXPECT_EQ(PositionBarWidth(100, 200), 2490);
    EXPECT_EQ(PositionBarWidth(200, 200), 4980);
    EXPECT_EQ(PositionBarWidth(1, 3), 1660);
    EXPECT_EQ(PositionBarWidth(5, 0), 0);
}

}  // namespace
}  // namespace reduduz
