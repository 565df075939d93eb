// The pause and the seek on the real players, rendered on the manual output: what the fakes
// cannot show is that the sound really stands still and really goes on from where it was
// sent.
#include <gtest/gtest.h>

#include "ManualRig.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {
namespace {

using testing::ManualRig;
using testing::peak;
using testing::ToneSpec;

class RealSound : public ManualRig {
protected:
    static constexpr std::size_t TickFrames = Rate / 10;
    /// Well above silence, below the tone's 0.5 at the start-up volume of -19.64 dB.
    static constexpr double Audible = 0.03;

    RealSound()
    {
        screen("lautstaerke2").SetHeight(800);
        engine.ApplyUserVolume();
        library.settings.fading = 0;
        library.settings.fadingStart = 15;
    }

    /// A 48 kHz tone of `seconds` as song n, shown on the list's line n - 1.
    void AddTone(double seconds)
    {
        const int n = library.catalogue.SongCount() + 1;
        const ToneSpec tone{.rate = Rate, .frames = static_cast<std::int64_t>(seconds * Rate)};
        const std::string path = toneFile("song" + std::to_string(n) + ".mp3", tone);
        library.catalogue.songs.push_back(
            Song{Numbered("Title", n), Numbered("Artist", n), 17, path, 0, static_cast<int>(seconds)});
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
    }
    void Click(std::string_view name)
    {
        const Element& e = screen.Get(name);
        screen.MousePress(e.rect.left + e.rect.width / 2, e.rect.top + e.rect.height / 2, MouseButton::Left);
        screen.MouseRelease(e.rect.left + e.rect.width / 2, e.rect.top + e.rect.height / 2, MouseButton::Left);
    }
    void PlayLine(int line)
    {
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        Click(IndexedName("auswahl", line));
    }
    /// `count` ticks, each after 100 ms of rendered sound; returns the loudest sample.
    double Tick(int count)
    {
        double loudest = 0;
        for (int i = 0; i < count; ++i) {
            loudest = std::max(loudest, peak(render(TickFrames)));
            if (engine.ZeitEnabled()) {
                engine.Tick();
            }
        }
        return loudest;
    }
    Player& Active() { return player(engine.State().ActivePlayer); }

    FakeMeasurer measurer;
    TickingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    Playback playback{box, {&player(0), &player(1)}};
    PlaybackEngine& engine = playback.Engine();
};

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
                                           SeekRow{1, 4980, 4.0}));   // the end guard: 20 - 16 s

}  // namespace
}  // namespace reduduz::test
