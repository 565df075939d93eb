// Even loudness heard through the real players: songs recorded at very different levels come
// out of the mixer at one loudness with the setting on, a song not yet measured when it starts
// glides to its gain only when its measurement comes within its first second, and a queued
// song is measured before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "loudness/GainRule.h"
#include "loudness/LoudnessCatalogue.h"
#include "tests/playback/RealSoundFixture.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::test {
namespace {

double DecibelsOf(const std::vector<float>& sound)
{
    double sum = 0;
    for (const float s : sound) {
        sum += static_cast<double>(s) * s;
    }
    return 10 * std::log10(sum / static_cast<double>(sound.size()));
}

class EvenLoudness : public RealSound {
protected:
    static constexpr double SongSeconds = 2.0;

    EvenLoudness() { engine.SetLoudness(&catalogue); }

    /// A song of white noise whose level is `dbfs` (RMS), as song n on line n - 1.
    std::string AddNoise(double dbfs, double seconds = SongSeconds)
    {
        // Uniform noise of peak p has an RMS of p / sqrt(3).
        return AddTone(seconds, {.amplitude = 0.0, .noise = std::pow(10.0, dbfs / 20.0) * std::sqrt(3.0)});
    }
    /// The level of the output over the next `count` ticks.
    double LevelOfTicks(int count)
    {
        std::vector<float> sound;
        for (int i = 0; i < count; ++i) {
            const auto block = render(TickFrames);
            sound.insert(sound.end(), block.begin(), block.end());
            engine.Tick();
        }
        return DecibelsOf(sound);
    }
    /// Plays the song on the line from an idle engine and returns the level of its output
    /// from 0.3 s on, to past 1.5 s; lets it play to its end.
    double LevelOfLine(int line)
    {
        PlayLine(line);
        Tick(3);
        const double level = LevelOfTicks(12);
        for (int i = 0; i < 50 && !engine.Idle(); ++i) {
            Tick(1);
        }
        EXPECT_TRUE(engine.Idle());
        return level;
    }
    static double Spread(const std::vector<double>& levels)
    {
        return *std::max_element(levels.begin(), levels.end()) - *std::min_element(levels.begin(), levels.end());
    }
    bool WaitUntilKnown(const std::string& path)
    {
        for (int i = 0; i < 20000 && !catalogue.Known(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return catalogue.Known(path).has_value();
    }

    TemporaryDirectory home;
    loudness::LoudnessCatalogue catalogue{home.Path() / "loudness.dat"};
};

TEST_F(EvenLoudness, SongsOfVeryDifferentLevelsComeOutAlike)
{
    const std::vector<std::string> songs = {AddNoise(-34), AddNoise(-24), AddNoise(-14)};
    for (const auto& song : songs) {
        ASSERT_TRUE(catalogue.MeasureNow(song).has_value());
    }
    std::vector<double> off;
    std::vector<double> on;
    for (int line = 0; line < 3; ++line) {
        library.settings.evenLoudness = 0;
        off.push_back(LevelOfLine(line));
        library.settings.evenLoudness = 1;
        on.push_back(LevelOfLine(line));
    }
    EXPECT_NEAR(Spread(off), 20.0, 0.5) << "as recorded";
    EXPECT_LT(Spread(on), 1.0) << on[0] << " " << on[1] << " " << on[2];
    // The volume bar still means what it says: the loud song was lowered, the quiet one raised.
    EXPECT_LT(on[2], off[2]);
    EXPECT_GT(on[0], off[0]);
}

TEST_F(EvenLoudness, AMeasurementWithinTheFirstSecondGlidesInAtOneDecibelASecond)
{
    const std::string quiet = AddNoise(-34, 6.0);
    library.settings.evenLoudness = 1;
    catalogue.Start({});  // an empty catalogue: only what is asked for gets measured

    PlayLine(0);
    Tick(2);
    ASSERT_TRUE(WaitUntilKnown(quiet)) << "a song that starts is measured first";
    ASSERT_GT(loudness::EvenLoudnessGain(*catalogue.Known(quiet)), 1000);
    // Half a second at a time: the level rises by about half a decibel (the noise itself
    // varies by a little from one half second to the next), never by a step.
    std::vector<double> levels;
    for (int half = 0; half < 8; ++half) {
        levels.push_back(LevelOfTicks(5));
    }
    for (std::size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GT(levels[i] - levels[i - 1], 0.3) << "half second " << i;
        EXPECT_LT(levels[i] - levels[i - 1], 0.7) << "half second " << i;
    }
    EXPECT_NEAR(levels.back() - levels.front(), 3.5, 0.25) << "1 dB a second";
}

TEST_F(EvenLoudness, AMeasurementAfterTheFirstSecondWaitsForTheNextTimeTheSongPlays)
{
    const std::string quiet = AddNoise(-34);
    library.settings.evenLoudness = 0;
    const double asRecorded = LevelOfLine(0);
    library.settings.evenLoudness = 1;

    PlayLine(0);
    Tick(12);
    catalogue.Start({});  // the measuring starts only now, after the song's first second
    ASSERT_TRUE(WaitUntilKnown(quiet));
    EXPECT_NEAR(LevelOfTicks(5), asRecorded, 0.2) << "its level does not move while it plays";
    for (int i = 0; i < 50 && !engine.Idle(); ++i) {
        Tick(1);
    }
    EXPECT_GT(LevelOfLine(0), asRecorded + 10) << "the next time it plays it has its gain";
}

TEST_F(EvenLoudness, AnUnmeasuredSongStartsAtTheMedianGainOfTheMeasuredOnes)
{
    const std::vector<std::string> measured = {AddNoise(-30), AddNoise(-26), AddNoise(-22)};
    const std::string unmeasured = AddNoise(-26);
    for (const auto& song : measured) {
        ASSERT_TRUE(catalogue.MeasureNow(song).has_value());
    }
    const int median = loudness::EvenLoudnessGain(*catalogue.Known(measured[1]));
    ASSERT_EQ(catalogue.MedianGain(), median);
    ASSERT_GT(median, 300) << "a gain far from 0 dB, so that starting at 0 dB would show";
    library.settings.evenLoudness = 0;
    const double asRecorded = LevelOfLine(3);
    library.settings.evenLoudness = 1;
    // The catalogue's thread is not started: the song stays unmeasured while it plays.
    EXPECT_NEAR(LevelOfLine(3) - asRecorded, median / 100.0, 0.2);
    EXPECT_NEAR(LevelOfLine(3), LevelOfLine(1), 0.3) << "as loud as the measured song of its level";
    EXPECT_FALSE(catalogue.Known(unmeasured).has_value());
}

TEST_F(EvenLoudness, ALoudSongMeasuredInItsFirstSecondStartsAtTheMedianAndGlidesToItsOwnGain)
{
    const std::vector<std::string> measured = {AddNoise(-16), AddNoise(-14), AddNoise(-12)};
    const std::string loud = AddNoise(-10, 9.0);
    for (const auto& song : measured) {
        ASSERT_TRUE(catalogue.MeasureNow(song).has_value());
    }
    ASSERT_EQ(catalogue.SaveNow(), 0);  // what the start reads back
    const int median = catalogue.MedianGain();
    ASSERT_LT(median, -600);
    engine.SetLoudness(nullptr);  // as recorded, and not asked to be measured
    PlayLine(3);
    Tick(3);
    const double asRecorded = LevelOfTicks(12);
    for (int i = 0; i < 100 && !engine.Idle(); ++i) {
        Tick(1);
    }
    ASSERT_TRUE(engine.Idle());
    engine.SetLoudness(&catalogue);
    library.settings.evenLoudness = 1;
    catalogue.Start({});

    PlayLine(3);
    Tick(2);
    ASSERT_TRUE(WaitUntilKnown(loud));
    const int own = loudness::EvenLoudnessGain(*catalogue.Known(loud));
    ASSERT_LT(own, median - 250) << "louder than the median song: it glides down from there";
    ASSERT_GT(own, median - 500) << "and gets there within the song";
    // Not 0 dB: the first half second is already near the median (the glide has begun).
    std::vector<double> levels;
    for (int half = 0; half < 12; ++half) {
        levels.push_back(LevelOfTicks(5) - asRecorded);
    }
    EXPECT_LT(levels.front(), median / 100.0 + 0.2);
    EXPECT_GT(levels.front(), median / 100.0 - 0.8);
    for (std::size_t i = 1; i < levels.size(); ++i) {
        EXPECT_LT(levels[i] - levels[i - 1], 0.3) << "half second " << i << ": only down, never a step";
        EXPECT_GT(levels[i] - levels[i - 1], -0.7) << "half second " << i;
    }
    EXPECT_NEAR(levels.back(), own / 100.0, 0.25) << "at its own gain once the glide is done";
}

TEST_F(EvenLoudness, AQueuedSongIsMeasuredBeforeItStarts)
{
    library.settings.evenLoudness = 1;
    library.settings.fading = 0;
    AddNoise(-24);
    const std::string queued = AddNoise(-34);
    catalogue.Start({});
    PlayLine(0);
    Tick(2);
    PlayLine(1);  // while a song plays, a click queues
    ASSERT_EQ(engine.State().QueueLength, 1);
    ASSERT_TRUE(WaitUntilKnown(queued));
    const double gain = loudness::EvenLoudnessGain(*catalogue.Known(queued)) / 100.0;
    EXPECT_GT(gain, 10.0);
}

}  // namespace
}  // namespace reduduz::test
