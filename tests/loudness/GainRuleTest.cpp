/*
 * Checks EvenLoudnessGain, which turns a measurement (loudness, linear peak) into a gain in
 * hundredths of a decibel. The table shows a -18 target, a -1 dBFS peak ceiling and a 12 dB
 * largest lift, with damaged values clamped to -100 dB. A sweep then checks that the ceiling and
 * the largest lift are both respected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "loudness/GainRule.h"

namespace reduduz::loudness {
namespace {

// Converts decibels to linear amplitude: Dbfs(0) is 1 and Dbfs(-6) is about 0.501.
double Dbfs(double db) { return std::pow(10.0, db / 20.0); }

TEST(GainRule, BringsSongsToTheTargetUnlessTheirPeakWouldPassTheCeiling)
{
    struct Case {
        const char* what;
        Measurement song;
        int gain;  // hundredths of a decibel
    };
    // For example, -30 with a -6 dBFS peak would want +12 dB, but the peak may only rise to -1
    // dBFS, so the gain is +5 dB, that is 500.
    const Case cases[] = {
        {"at the target", {-18.0, Dbfs(-6)}, 0},
        {"a loud master is lowered", {-8.5, Dbfs(-0.1)}, -950},
        {"a quiet song is raised", {-30.0, Dbfs(-20)}, 1200},
        {"... only until its peak stands at -1 dBFS", {-30.0, Dbfs(-6)}, 500},
        {"a peak at the ceiling already", {-25.0, Dbfs(-1)}, 0},
        {"a loud song is lowered even when its peak clips", {-10.0, Dbfs(3)}, -800},
        {"a peak past full scale limits the raise too", {-20.0, Dbfs(0.5)}, -150},
        {"silence", {-HUGE_VAL, 0.0}, 0},
        {"too short to measure", {-HUGE_VAL, Dbfs(-3)}, 0},
        {"no sample above zero", {-40.0, 0.0}, 0},
        {"hiss at -60 dBFS is lifted by 12 dB, not 41", {-59.0, Dbfs(-50)}, 1200},
        {"a quiet song just past the largest lift", {-30.01, Dbfs(-20)}, 1200},
        {"an absurd loudness from a damaged cache", {1.7e10, Dbfs(-1)}, -10000},
        {"an absurd peak from a damaged cache", {-18.0, 1e300}, -10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EvenLoudnessGain(c.song), c.gain) << c.what;
    }
}

TEST(GainRule, NeverLiftsThePeakAboveTheCeilingNorBeyondTheLargestLift)
{
    // A loudness of -60 always asks for more than the largest lift, so the limit is either the
    // ceiling or MaxLiftDb. The odd 0.337 step yields peaks that are not round numbers.
    for (double peakDb = -30.0; peakDb < 0.0; peakDb += 0.337) {
        const Measurement song{-60.0, Dbfs(peakDb)};
        const double after = peakDb + EvenLoudnessGain(song) / 100.0;
        const double highest = std::min(PeakCeilingDbfs, peakDb + MaxLiftDb);
        EXPECT_LE(after, highest) << peakDb;
        // The 0.011 margin allows the gain to be rounded down to whole hundredths of a decibel.
        EXPECT_GT(after, highest - 0.011) << peakDb;
    }
}

}  // namespace
}  // namespace reduduz::loudness
