// Even loudness heard through the real players: songs recorded at very different levels come
// out of the mixer at one loudness with the setting on, a song not yet measured plays at its
// own level to its end, and a queued song is measured before it starts.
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
    std::string AddNoise(double dbfs)
    {
        // Uniform noise of peak p has an RMS of p / sqrt(3).
        return AddTone(SongSeconds, {.amplitude = 0.0, .noise = std::pow(10.0, dbfs / 20.0) * std::sqrt(3.0)});
    }
    /// Plays the song on the line from an idle engine and returns the level of its output
    /// from 0.3 s on, to past 1.5 s; lets it play to its end.
    double LevelOfLine(int line)
    {
        PlayLine(line);
        Tick(3);
        std::vector<float> sound;
        for (int i = 0; i < 12; ++i) {
            const auto block = render(TickFrames);
            sound.insert(sound.end(), block.begin(), block.end());
            engine.Tick();
        }
        for (int i = 0; i < 50 && !engine.Idle(); ++i) {
            Tick(1);
        }
        EXPECT_TRUE(engine.Idle());
        return DecibelsOf(sound);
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

TEST_F(EvenLoudness, ASongNotYetMeasuredPlaysAtItsOwnLevelToItsEnd)
{
    const std::string quiet = AddNoise(-34);
    library.settings.evenLoudness = 0;
    const double asRecorded = LevelOfLine(0);
    library.settings.evenLoudness = 1;
    catalogue.Start({});  // an empty catalogue: only what is asked for gets measured

    PlayLine(0);
    Tick(3);
    ASSERT_TRUE(WaitUntilKnown(quiet)) << "a song that starts is measured first";
    // Its measurement arrived while it played: its level does not move.
    std::vector<float> sound;
    for (int i = 0; i < 12; ++i) {
        const auto block = render(TickFrames);
        sound.insert(sound.end(), block.begin(), block.end());
        engine.Tick();
    }
    EXPECT_NEAR(DecibelsOf(sound), asRecorded, 0.2);
    for (int i = 0; i < 50 && !engine.Idle(); ++i) {
        Tick(1);
    }
    // The next time it plays it has its gain.
    EXPECT_GT(LevelOfLine(0), asRecorded + 10);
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
