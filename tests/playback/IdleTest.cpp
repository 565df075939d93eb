// Every way into idle leaves the same screen: the running buttons, no fading indicator, no
// quick-cancel bar, nothing playing, and the next song starts from there as from the start.
#include "tests/playback/PlaybackFixture.h"

#include "CaseNames.h"

namespace reduduz::test {
namespace {

enum Button { FadeOut = 0, FadeToNext = 1, Pause = 2, Skip = 3, Resume = 4, FadeIn = 5 };

class IdleFixture : public PlaybackFixture {
protected:
    IdleFixture()
    {
        settings.fading = 0;
        settings.fadingStart = 15;
        settings.fadingLength = 10;
        settings.outFadingLength = 30;
        settings.inFadingLength = 30;
        settings.cancel = 1;
        AddSong(60);
        AddSong(3);  // short enough to end while the quick-cancel bar still counts
        AddSong(60);
        ShowList();
    }

    /// Song 1 plays 2 s in; song 2 has just been queued, so the quick-cancel bar counts.
    void PlayAndQueueShortSong()
    {
        ClickLine(0);
        Tick(20);
        ClickLine(1);
        ASSERT_TRUE(Shown("cancelbalken"));
        ASSERT_EQ(state.CancelBarActive, 1);
    }
    void TickUntilIdle() { TickUntil([&] { return engine.Idle(); }, 100); }
};

/// The ways into idle, each from song 2 (3 s) queued behind song 1.
enum class Way {
    LastSongEnds,
    LastSongEndsWithAutoFading,
    LastSongEndsPausedAfterASeekToItsEnd,
    LastSongEndsDuringAFadeOut,
    LastSongEndsDuringAFadeIn,
    NewSongOfACrossFadeEndsFirst,
    SkipWithAnEmptyQueue,
    SkipWhilePaused,
    FadeToNextWithAnEmptyQueue,
    FailureWithAnEmptyQueue,
};

std::ostream& operator<<(std::ostream& out, Way way)
{
    switch (way) {
    case Way::LastSongEnds: return out << "the last song ends";
    case Way::LastSongEndsWithAutoFading: return out << "the last song ends with auto-fading on";
    case Way::LastSongEndsPausedAfterASeekToItsEnd: return out << "the last song ends paused, after a seek to its end";
    case Way::LastSongEndsDuringAFadeOut: return out << "the last song ends during a fade-out";
    case Way::LastSongEndsDuringAFadeIn: return out << "the last song ends during a fade-in";
    case Way::NewSongOfACrossFadeEndsFirst: return out << "the new song of a cross-fade ends before the old one";
    case Way::SkipWithAnEmptyQueue: return out << "skip with an empty queue";
    case Way::SkipWhilePaused: return out << "skip with an empty queue while paused";
    case Way::FadeToNextWithAnEmptyQueue: return out << "fade to next with an empty queue";
    case Way::FailureWithAnEmptyQueue: return out << "a failure with an empty queue";
    }
    return out << "?";
}

class WaysIntoIdle : public IdleFixture, public ::testing::WithParamInterface<Way> {
protected:
    void GoIdle(Way way)
    {
        if (way == Way::NewSongOfACrossFadeEndsFirst) {
            // Song 2 fades in over 10 s but has only 3 s: it ends while song 1 still fades out.
            Transport(FadeToNext);
            ASSERT_EQ(state.CrossFading, 1);
            TickUntilIdle();
            return;
        }
        // Song 2 replaces song 1 at once; the queue is then empty.
        Transport(Skip);
        ASSERT_EQ(state.CurrentSong, 2);
        ASSERT_EQ(state.QueueLength, 0);
        Tick(2);
        switch (way) {
        case Way::LastSongEnds: break;
        case Way::LastSongEndsWithAutoFading: settings.fading = 1; break;
        case Way::LastSongEndsPausedAfterASeekToItsEnd:
            Transport(Pause);
            SeekToTheEnd();
            ASSERT_TRUE(engine.PausedLayout());
            ASSERT_EQ(Active().position(), Active().duration());
            break;
        case Way::LastSongEndsDuringAFadeOut: Transport(FadeOut); break;
        case Way::LastSongEndsDuringAFadeIn:
            Transport(Pause);
            Transport(FadeIn);
            break;
        case Way::SkipWithAnEmptyQueue: Transport(Skip); break;
        case Way::SkipWhilePaused:
            Transport(Pause);
            Transport(Skip);
            break;
        case Way::FadeToNextWithAnEmptyQueue: Transport(FadeToNext); break;
        case Way::FailureWithAnEmptyQueue:
            Active().Break();
            Tick();
            ASSERT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);
            break;
        case Way::NewSongOfACrossFadeEndsFirst: break;
        }
        TickUntilIdle();
    }
};

TEST_P(WaysIntoIdle, ShowTheRunningButtonsAndNoBars)
{
    PlayAndQueueShortSong();
    GoIdle(GetParam());
    ASSERT_TRUE(engine.Idle());

    EXPECT_FALSE(engine.ZeitEnabled());
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    EXPECT_FALSE(engine.PausedLayout());
    EXPECT_FALSE(Shown("anzeige_fading"));
    EXPECT_FALSE(Shown("cancelbalken"));
    EXPECT_EQ(state.CancelBarActive, 0);
    EXPECT_EQ(state.CrossFading + state.FadingOut + state.FadingIn, 0);
    EXPECT_FALSE(players[0].Playing() || players[1].Playing());
    ExpectConsistent();

    // Neither fade-in nor resume can be pressed in idle, so nothing lights the indicator.
    Transport(FadeIn);
    Transport(Resume);
    Tick(5);
    EXPECT_FALSE(Shown("anzeige_fading"));
    EXPECT_EQ(state.FadingIn, 0);
    EXPECT_FALSE(players[0].Playing() || players[1].Playing());
    ExpectConsistent();

    // The next song starts from there at the user's volume and runs.
    ClickLine(2);
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_TRUE(Active().Playing());
    EXPECT_EQ(Active().volume(), engine.UserVolume());
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    Tick(10);
    EXPECT_NEAR(Active().position(), 1.0, 1e-9);
    EXPECT_FALSE(players[static_cast<std::size_t>(1 - state.ActivePlayer)].Playing());
    ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    Engine, WaysIntoIdle,
    ::testing::Values(Way::LastSongEnds, Way::LastSongEndsWithAutoFading, Way::LastSongEndsPausedAfterASeekToItsEnd,
                      Way::LastSongEndsDuringAFadeOut, Way::LastSongEndsDuringAFadeIn,
                      Way::NewSongOfACrossFadeEndsFirst, Way::SkipWithAnEmptyQueue, Way::SkipWhilePaused,
                      Way::FadeToNextWithAnEmptyQueue, Way::FailureWithAnEmptyQueue),
    testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::test
