// The automatic cross-fade heard through the real sound layer: two MP3 tones of different
// pitch, decoded and mixed by the two players on the manual output, 100 ms of sound per tick.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/ManualOutput.h"
#include "playback/Playback.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {
namespace {

constexpr int Rate = 48000;
constexpr std::size_t TickFrames = Rate / 10;
constexpr double OldPitch = 440.0;
constexpr double NewPitch = 660.0;

/// Amplitude of the tone at `frequency` in the left channel of a block (Goertzel).
double ToneLevel(const std::vector<float>& block, double frequency)
{
    const std::size_t n = block.size() / 2;
    const double w = 2.0 * std::numbers::pi * frequency / Rate;
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        re += block[2 * i] * std::cos(w * static_cast<double>(i));
        im -= block[2 * i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

/// The largest step from one sample to the next in the left channel.
double LargestJump(const std::vector<float>& sound, std::size_t from, std::size_t to)
{
    double jump = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        jump = std::max(jump, static_cast<double>(std::abs(sound[2 * i] - sound[2 * (i - 1)])));
    }
    return jump;
}

TEST(RealSoundCrossFade, BothSongsSoundDuringTheFadeAndTheOldOneIsSilentAfter)
{
    testing::TempDir dir;
    const std::string oldPath = dir.file("old.mp3");
    const std::string newPath = dir.file("new.mp3");
    testing::writeFile(oldPath, testing::encodeTone({.frames = 5 * 44100, .frequency = OldPitch}));
    testing::writeFile(newPath, testing::encodeTone({.frames = 8 * 44100, .frequency = NewPitch}));

    auto output = std::make_unique<audio::ManualOutput>(Rate);
    audio::ManualOutput& manual = *output;
    audio::AudioSystem sound(std::move(output));

    FakeMeasurer measurer;
    TickingPump pump;
    Library library;
    library.settings.fading = 1;
    library.settings.fadingStart = 3;
    library.settings.fadingLength = 2;
    library.catalogue.songs.push_back(Song{"Old", "Tone", 17, oldPath, 0, 5});
    library.catalogue.songs.push_back(Song{"New", "Tone", 17, newPath, 0, 8});
    MusicBox box(measurer, pump, library);
    box.GetScreen()("lautstaerke2").SetHeight(800);
    Playback playback(box, {&sound.player(0), &sound.player(1)});
    PlaybackEngine& engine = playback.Engine();
    engine.ApplyUserVolume();
    box.Selection().RebuildSongList(1, SortByArtist);
    box.Selection().ShowSongPage(0);

    // Play the old tone and queue the new one.
    const auto click = [&](int line) {
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        const Element& e = box.GetScreen().Get(IndexedName("auswahl", line));
        box.GetScreen().MousePress(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
        box.GetScreen().MouseRelease(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
    };
    const int oldLine = box.GetScreen().Get("auswahl(0)").caption == "Tone - Old" ? 0 : 1;
    click(oldLine);
    click(1 - oldLine);
    ASSERT_EQ(engine.State().QueueLength, 1);

    std::vector<float> heard;
    std::vector<int> crossFading;  // per tick
    for (int tick = 0; tick < 70 && engine.ZeitEnabled(); ++tick) {
        const std::vector<float> block = manual.render(TickFrames);
        heard.insert(heard.end(), block.begin(), block.end());
        engine.Tick();
        crossFading.push_back(engine.State().CrossFading);
    }
    const auto first = std::find(crossFading.begin(), crossFading.end(), 1);
    ASSERT_NE(first, crossFading.end()) << "no cross-fade";
    const auto start = static_cast<std::size_t>(first - crossFading.begin()) + 1;  // blocks after it
    const auto last = std::find(first, crossFading.end(), 0);
    ASSERT_NE(last, crossFading.end()) << "the cross-fade never ended";
    const auto end = static_cast<std::size_t>(last - crossFading.begin()) + 1;
    EXPECT_NEAR(static_cast<double>(start) / 10.0, 2.0, 0.25);  // 3 s before the end of 5 s
    EXPECT_NEAR(static_cast<double>(end - start) / 10.0, 2.0, 0.25);

    const auto block = [&](std::size_t index) {
        return std::vector<float>(heard.begin() + static_cast<std::ptrdiff_t>(index * TickFrames * 2),
                                  heard.begin() + static_cast<std::ptrdiff_t>((index + 1) * TickFrames * 2));
    };
    const double oldAlone = ToneLevel(block(start - 3), OldPitch);
    const double newAlone = ToneLevel(block(end + 3), NewPitch);
    EXPECT_GT(oldAlone, 0.03);
    EXPECT_GT(newAlone, 0.03);
    EXPECT_LT(ToneLevel(block(start - 3), NewPitch), 0.001);
    // During the fade both sound; the old one lower than it was.
    for (std::size_t b = start + 2; b + 2 < end; ++b) {
        EXPECT_GT(ToneLevel(block(b), OldPitch), 0.003) << "block " << b;
        EXPECT_LT(ToneLevel(block(b), OldPitch), oldAlone) << "block " << b;
        EXPECT_GT(ToneLevel(block(b), NewPitch), 0.01) << "block " << b;
    }
    // After it the old song is silent.
    for (std::size_t b = end + 1; b < end + 10 && (b + 1) * TickFrames * 2 <= heard.size(); ++b) {
        EXPECT_LT(ToneLevel(block(b), OldPitch), 0.0005) << "block " << b;
    }
    // No click where the fade begins and ends: no jump beyond what the two tones make
    // themselves at their full levels.
    const double ownJump = LargestJump(heard, (start - 5) * TickFrames, (start - 2) * TickFrames) +
                           LargestJump(heard, (end + 2) * TickFrames, (end + 5) * TickFrames);
    EXPECT_LE(LargestJump(heard, (start - 1) * TickFrames, (start + 2) * TickFrames), ownJump * 1.05);
    EXPECT_LE(LargestJump(heard, (end - 2) * TickFrames, (end + 2) * TickFrames), ownJump * 1.05);
}

}  // namespace
}  // namespace reduduz::test
