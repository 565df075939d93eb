// The six transport buttons, clicked as a user clicks them, in each state of the engine, during
// the fades, and with a player that fails under them.
#include "tests/playback/PlaybackFixture.h"

#include "CaseNames.h"

namespace reduduz::test {
namespace {

// The numbers are the indices handed to Transport and to Shown("playbuttons1", ...), so each name
// picks one button of that group.
enum Button { FadeOut = 0, FadeToNext = 1, Pause = 2, Skip = 3, Resume = 4, FadeIn = 5 };

/// Where the engine stands when the button is clicked.
enum class From { Idle, Running, Paused, FadingIn, FadingOut, CrossFading };

// Gives the state name that the operator<< of Row and of FailureRow print; "?" is reached only for
// a value outside the six enumerators.
const char* Name(From from)
{
    switch (from) {
    case From::Idle: return "Idle";
    case From::Running: return "Running";
    case From::Paused: return "Paused";
    case From::FadingIn: return "FadingIn";
    case From::FadingOut: return "FadingOut";
    case From::CrossFading: return "CrossFading";
    }
    return "?";
}

// Every test starts with four songs of 60.4 s in the catalogue and the list shown, so a row's song
// numbers 1 to 4 always exist.
class TransportFixture : public PlaybackFixture {
protected:
    TransportFixture()
    {
        // Auto-fading off: the only fades are the ones the buttons start, with 10 s for a
        // cross-fade and 5 s for a manual fade-out or fade-in.
        settings.fading = 0;
        settings.fadingLength = 10;
        settings.outFadingLength = 5;
        settings.inFadingLength = 5;
        AddSongs(4, 60.4);
        ShowList();
    }

    /// Brings the engine into `from`: song 1 plays 2.5 s in, with `queued` songs after it
    /// (songs 2, 3, ...). A cross-fade runs from song 1 into song 2 with song 3 still queued.
    void Enter(From from, int queued)
    {
        // Idle needs no click at all, and `queued` is ignored, so nothing is loaded on either
        // player.
        if (from == From::Idle) {
            return;
        }
        // Each tick advances a playing song by 0.1 s (ten ticks give 1.0 s elsewhere), so 25 ticks
        // leave song 1 at 2.5 s.
        ClickLine(0);
        Tick(25);
        for (int i = 1; i <= queued; ++i) {
            ClickLine(i);
        }
        switch (from) {
        // Five ticks while paused leave the position at 2.5 s.
        case From::Paused:
            Transport(Pause);
            Tick(5);
            break;
        // FadingIn is reached through a pause because the fade-in button is hidden while running;
        // three ticks leave it 0.3 s into its 5 s fade.
        case From::FadingIn:
            Transport(Pause);
            Tick(5);
            Transport(FadeIn);
            Tick(3);
            break;
        // Three ticks leave the fade-out 0.3 s into its 5 s, still running.
        case From::FadingOut:
            Transport(FadeOut);
            Tick(3);
            break;
        // A cross-fade needs queued of at least 1; with none, FadeToNext resets to idle instead
        // (see the Running rows of the table).
        case From::CrossFading:
            Transport(FadeToNext);
            Tick(3);
            break;
        default: break;
        }
    }

    /// The new song runs on the other player at once, at the user's volume, and the old one
    /// has stopped; no fade goes on.
    void ExpectSwitchedTo(int song, int oldPlayer)
    {
        // A switch always lands on the other of the two players; position exactly 0 and the full
        // user volume show that no fade was started for it.
        EXPECT_NE(state.ActivePlayer, oldPlayer);
        EXPECT_EQ(Active().file, library.catalogue.song(song).filePath);
        EXPECT_TRUE(Active().Playing());
        EXPECT_EQ(Active().position(), 0);
        EXPECT_FALSE(players[static_cast<std::size_t>(oldPlayer)].Playing());
        EXPECT_EQ(Active().volume(), engine.UserVolume());
        EXPECT_EQ(state.CrossFading + state.FadingOut + state.FadingIn, 0);
        EXPECT_TRUE(state.Playing);
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_EQ(Caption("aktuell"), ListText(song));
        EXPECT_EQ(state.CurrentSong, song);
    }

    // Idle means both players stopped, the counter and play-list length at 0:00 and an empty
    // position bar, with the running layout even when a pause came before.
    void ExpectIdle()
    {
        EXPECT_TRUE(engine.Idle());
        EXPECT_FALSE(engine.ZeitEnabled());
        EXPECT_EQ(Caption("zaehler"), "0:00");
        EXPECT_EQ(Caption("anzeige_playlistlaenge"), "0:00");
        EXPECT_EQ(screen.Get("balken2").rect.width, 0);
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_FALSE(players[0].Playing() || players[1].Playing());
    }
};

// --- The state table ---------------------------------------------------------------------

/// What a click does.
enum class Then {
    Nothing,            ///< nothing changes
    Hidden,             ///< the button is not shown in this state
    FadeOutStarts,      ///< a fade-out begins at the current position
    CrossFade,          ///< a cross-fade into the first queued song begins
    SwitchNow,          ///< the first queued song replaces the current one at once
    IdleReset,          ///< the song stops and the engine is idle
    Pauses,             ///< the paused layout, the song(s) stand still
    Resumes,            ///< the running layout, the song plays on
    FadeInStarts,       ///< the song plays from -6000 and rises; the paused layout stays
    RunningLayoutOnly,  ///< the running layout comes back, the fade-in goes on
};

// One click: the engine is brought to `from` with `queued` songs behind song 1, then `button` is
// clicked and `then` names the outcome checked.
struct Row {
    From from;
    int queued;
    int button;
    Then then;
};

// This text names each case; two rows that differ only in `then` would print alike.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << Name(row.from) << " with " << row.queued << " queued, button " << row.button;
}

class TransportStates : public TransportFixture, public ::testing::WithParamInterface<Row> {};

// Each row checks the button's visibility first, then the one outcome in `then`, then that three
// more ticks keep the state consistent.
TEST_P(TransportStates, ClickDoesWhatTheStateAllows)
{
    const Row row = GetParam();
    Enter(row.from, row.queued);
    // Enter must leave the window taking input, or the click below would prove nothing.
    ASSERT_TRUE(screen.Enabled());
    ExpectConsistent();

    // A hidden button cannot be clicked, so such rows stop after the visibility check.
    if (row.then == Then::Hidden) {
        EXPECT_FALSE(Shown("playbuttons1", row.button));
        return;
    }
    ASSERT_TRUE(Shown("playbuttons1", row.button));

    // The snapshot is taken before the click because the queue, the references and the players
    // change under it; the cases compare against it.
    const PlaybackState before = state;
    const Layout layoutBefore = ButtonLayout();
    // Idle has no song on the active player, so its position counts as 0.
    const double positionBefore = engine.Idle() ? 0.0 : Active().position();
    const bool otherPlayingBefore = Other().Playing();
    const std::string titleBefore = Caption("aktuell");
    Transport(row.button);

    switch (row.then) {
    case Then::Hidden: break;
    case Then::Nothing:
        EXPECT_EQ(state.FadingOut, before.FadingOut);
        EXPECT_EQ(state.FadingIn, before.FadingIn);
        EXPECT_EQ(state.CrossFading, before.CrossFading);
        EXPECT_EQ(state.Playing, before.Playing);
        EXPECT_EQ(state.FadeReference, before.FadeReference);
        EXPECT_EQ(state.ManualFadeReference, before.ManualFadeReference);
        EXPECT_EQ(state.ActivePlayer, before.ActivePlayer);
        EXPECT_EQ(state.QueueLength, before.QueueLength);
        EXPECT_EQ(ButtonLayout(), layoutBefore);
        EXPECT_EQ(Caption("aktuell"), titleBefore);
        EXPECT_EQ(Other().Playing(), otherPlayingBefore);
        break;
    case Then::FadeOutStarts:
        EXPECT_EQ(state.FadingOut, 1);
        EXPECT_TRUE(Shown("anzeige_fading"));
        EXPECT_EQ(state.ManualFadeReference, static_cast<int>(std::lrint(positionBefore)));
        // A fade-out started during a cross-fade leaves FadeReference alone: the two fades keep
        // separate references.
        EXPECT_EQ(state.FadeReference, before.FadeReference) << "a cross-fade keeps its own";
        EXPECT_TRUE(Active().Playing());
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        break;
    case Then::CrossFade:
        EXPECT_EQ(state.CrossFading, 1);
        EXPECT_EQ(state.OtherPlayer, before.ActivePlayer);
        // The cross-fade's reference is the old song's position at the click, rounded to a whole
        // second by std::lrint.
        EXPECT_EQ(state.FadeReference, static_cast<int>(std::lrint(positionBefore)));
        EXPECT_EQ(Active().file, library.catalogue.song(2).filePath);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(Other().Playing());
        // The new song starts at SilentVolume and rises; the old one stays playing as Other().
        EXPECT_EQ(Active().volume(), SilentVolume);
        EXPECT_EQ(Caption("aktuell"), ListText(2));
        // The queue loses only its head, song 2, which now plays.
        EXPECT_EQ(QueuedSongs(), std::vector<int>(before.Queue.begin() + 1, before.Queue.begin() + before.QueueLength));
        // A song change ends a manual fade that ran.
        EXPECT_EQ(state.FadingOut, 0);
        break;
    case Then::SwitchNow: {
        // Read from the snapshot, because the switch has already shifted the live queue.
        const int next = before.Queue[0];
        ExpectSwitchedTo(next, before.ActivePlayer);
        // After a switch at most one player plays, even when the click came during a cross-fade.
        EXPECT_FALSE(players[0].Playing() && players[1].Playing());
        EXPECT_EQ(QueuedSongs(), std::vector<int>(before.Queue.begin() + 1, before.Queue.begin() + before.QueueLength));
        break;
    }
    case Then::IdleReset: ExpectIdle(); break;
    case Then::Pauses:
        EXPECT_EQ(ButtonLayout(), Layout::Paused);
        EXPECT_FALSE(state.Playing);
        // Both players stop, yet the fade flags are kept so the fade can go on after a resume.
        EXPECT_FALSE(players[0].Playing() || players[1].Playing());
        EXPECT_EQ(state.FadingOut, before.FadingOut);  // a fade stays flagged
        EXPECT_EQ(state.CrossFading, before.CrossFading);
        break;
    case Then::Resumes:
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_TRUE(state.Playing);
        EXPECT_TRUE(Active().Playing());
        // No tick has passed since the click, so the song must resume at exactly the paused
        // position.
        EXPECT_EQ(Active().position(), positionBefore);
        break;
    case Then::FadeInStarts:
        EXPECT_EQ(state.FadingIn, 1);
        EXPECT_TRUE(Shown("anzeige_fading"));
        EXPECT_EQ(state.ManualFadeReference, static_cast<int>(std::lrint(positionBefore)));
        EXPECT_EQ(Active().volume(), SilentVolume);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(state.Playing);
        // Only a further Resume brings the running layout back (see RunningLayoutOnly).
        EXPECT_EQ(ButtonLayout(), Layout::Paused);
        break;
    case Then::RunningLayoutOnly:
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_EQ(state.FadingIn, 1);
        // The running fade-in keeps its reference; the click changes only the layout.
        EXPECT_EQ(state.ManualFadeReference, before.ManualFadeReference);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(state.Playing);
        break;
    }
    ExpectConsistent();

    // The engine carries on from there.
    Tick(3);
    // Three ticks later (0.3 s) the state must still be consistent with the engine running on.
    ExpectConsistent();
}

// Rows differ in `queued` where the outcome hangs on it: e.g. Skip from a cross-fade with 1 queued
// goes idle, since song 2 already plays and nothing is left, while with 2 queued song 3 replaces
// it.
INSTANTIATE_TEST_SUITE_P(
    EachStateAndButton, TransportStates,
    ::testing::Values(
        Row{From::Idle, 0, FadeOut, Then::Nothing}, Row{From::Idle, 0, FadeToNext, Then::IdleReset},
        Row{From::Idle, 0, Pause, Then::Nothing}, Row{From::Idle, 0, Skip, Then::Nothing},
        Row{From::Idle, 0, Resume, Then::Hidden}, Row{From::Idle, 0, FadeIn, Then::Hidden},

        Row{From::Running, 0, FadeOut, Then::FadeOutStarts}, Row{From::Running, 0, FadeToNext, Then::IdleReset},
        Row{From::Running, 1, FadeToNext, Then::CrossFade}, Row{From::Running, 0, Pause, Then::Pauses},
        Row{From::Running, 0, Skip, Then::IdleReset}, Row{From::Running, 2, Skip, Then::SwitchNow},
        Row{From::Running, 0, Resume, Then::Hidden}, Row{From::Running, 0, FadeIn, Then::Hidden},

        Row{From::Paused, 0, FadeOut, Then::Hidden}, Row{From::Paused, 0, FadeToNext, Then::IdleReset},
        Row{From::Paused, 2, FadeToNext, Then::SwitchNow}, Row{From::Paused, 0, Pause, Then::Hidden},
        Row{From::Paused, 0, Skip, Then::IdleReset}, Row{From::Paused, 1, Skip, Then::SwitchNow},
        Row{From::Paused, 0, Resume, Then::Resumes}, Row{From::Paused, 0, FadeIn, Then::FadeInStarts},

        Row{From::FadingIn, 0, FadeOut, Then::Hidden}, Row{From::FadingIn, 0, FadeToNext, Then::IdleReset},
        Row{From::FadingIn, 1, FadeToNext, Then::SwitchNow}, Row{From::FadingIn, 0, Pause, Then::Hidden},
        Row{From::FadingIn, 1, Skip, Then::SwitchNow}, Row{From::FadingIn, 0, Resume, Then::RunningLayoutOnly},
        Row{From::FadingIn, 0, FadeIn, Then::Nothing},

        Row{From::FadingOut, 0, FadeOut, Then::Nothing}, Row{From::FadingOut, 0, Pause, Then::Pauses},
        Row{From::FadingOut, 1, FadeToNext, Then::CrossFade}, Row{From::FadingOut, 1, Skip, Then::SwitchNow},

        Row{From::CrossFading, 1, FadeToNext, Then::Nothing}, Row{From::CrossFading, 2, FadeToNext, Then::Nothing},
        Row{From::CrossFading, 1, FadeOut, Then::FadeOutStarts}, Row{From::CrossFading, 1, Pause, Then::Pauses},
        Row{From::CrossFading, 2, Skip, Then::SwitchNow}, Row{From::CrossFading, 1, Skip, Then::IdleReset}),
    testing::NamedAsPrinted{});

// --- Fades and the cross-fade ------------------------------------------------------------

using TransportTest = TransportFixture;

TEST_F(TransportTest, FadeOutEndsInAPauseAtTheUserVolume)
{
    Enter(From::Running, 0);
    Transport(FadeOut);
    const int reference = state.ManualFadeReference;
    int lastVolume = Active().volume();
    // The lambda runs once per tick and checks that the volume never rises while the fade-out is
    // flagged.
    TickUntil([&] {
        if (state.FadingOut == 1) {
            EXPECT_LE(Active().volume(), lastVolume);
            lastVolume = Active().volume();
        }
        return state.FadingOut == 0;
    });
    // The pause falls at the reference plus 5 s or within 0.6 s after; the 1e-9 absorbs the sum of
    // 0.1 s steps.
    EXPECT_GE(Active().position() + 1e-9, reference + settings.outFadingLength);
    EXPECT_LT(Active().position(), reference + settings.outFadingLength + 0.6);
    EXPECT_FALSE(Active().Playing());
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Paused);
    // Once paused the player is back at the user volume, though it stands still.
    EXPECT_EQ(Active().volume(), engine.UserVolume());
    EXPECT_FALSE(Shown("anzeige_fading"));
    ExpectConsistent();
}

/// After a fade-out has paused the song: resume plays on at the user's volume, fade-in
/// rises from -4800.
TEST_F(TransportTest, AfterAFadeOutResumeAndFadeInGoOnFromThePause)
{
    // Both rounds share one fixture; the Skip at the end brings the engine back to idle so the
    // next Enter can start song 1 again.
    for (const int button : {Resume, FadeIn}) {
        SCOPED_TRACE(button);
        Enter(From::Running, 0);
        Transport(FadeOut);
        TickUntil([&] { return state.FadingOut == 0; });
        const double pausedAt = Active().position();
        // Ten ticks (1 s) prove the pause holds before the button is clicked.
        Tick(10);
        ASSERT_EQ(Active().position(), pausedAt);

        Transport(button);
        Tick();
        // Either button moves the song on by exactly one 0.1 s tick.
        EXPECT_NEAR(Active().position(), pausedAt + 0.1, 1e-9);
        if (button == Resume) {
            EXPECT_EQ(Active().volume(), engine.UserVolume());
        } else {
            EXPECT_EQ(Active().volume(), WholeVolume(FadeInVolume(FadePercent(state.ManualFadeReference, 5, Active().position()),
                                                                  engine.UserVolume())));
            EXPECT_LT(Active().volume(), -4700);
            // At most 80 ticks (8 s) are allowed for the 5 s fade-in to end.
            TickUntil([&] { return state.FadingIn == 0; }, 80);
            EXPECT_EQ(state.FadingIn, 0);
            EXPECT_EQ(Active().volume(), engine.UserVolume());
            EXPECT_EQ(ButtonLayout(), Layout::Running);
        }
        ExpectConsistent();
        Transport(Skip);  // back to idle for the next round
        ExpectIdle();
    }
}

TEST_F(TransportTest, FadeOutDuringACrossFadePausesTheNewSongWhileTheOldFadesOn)
{
    Enter(From::Running, 1);
    Transport(FadeToNext);
    Tick(2);
    // Kept to prove below that the cross-fade ends before the old song runs out.
    const double oldDuration = Other().duration();
    const int crossReference = state.FadeReference;
    Transport(FadeOut);
    ASSERT_EQ(state.FadingOut, 1);
    ASSERT_EQ(state.CrossFading, 1);

    // Both fades run; the fade-out's volume for the new song wins.
    Tick();
    const int v = engine.UserVolume();
    EXPECT_EQ(Active().volume(), WholeVolume(FadeOutVolume(FadePercent(state.ManualFadeReference, 5, Active().position()), v)));
    EXPECT_EQ(Other().volume(),
              WholeVolume(CrossFadeOldVolume(FadePercent(crossReference, 10, Other().position()), v)));

    // The fade-out ends with the new song paused while the cross-fade flag stays set.
    TickUntil([&] { return state.FadingOut == 0; });
    EXPECT_FALSE(Active().Playing());
    EXPECT_EQ(ButtonLayout(), Layout::Paused);
    EXPECT_EQ(state.CrossFading, 1) << "the old song goes on fading";
    EXPECT_TRUE(Other().Playing());
    ExpectConsistent();

    // The old song fades on to the cross-fade's own end, 10 s from where it began.
    const int old = state.OtherPlayer;
    // Holds the old song's last position seen while the cross-fade was still flagged.
    double oldAt = 0;
    TickUntil([&] {
        if (state.CrossFading == 1) {
            oldAt = Other().position();
        }
        return state.CrossFading == 0;
    });
    // Guards the check below: the end must come from the cross-fade, not from the old song
    // reaching its own end.
    ASSERT_LT(crossReference + 10, oldDuration);
    // The 0.11 allows for one tick of 0.1 s plus rounding.
    EXPECT_NEAR(oldAt, crossReference + 10, 0.11);
    EXPECT_FALSE(players[static_cast<std::size_t>(old)].Playing());
    EXPECT_FALSE(Active().Playing()) << "the new song stays paused";
    EXPECT_EQ(Active().volume(), v);
    EXPECT_EQ(ButtonLayout(), Layout::Paused);
    EXPECT_FALSE(Shown("anzeige_fading"));
    ExpectConsistent();
}

/// Pause stops both songs of a cross-fade where they stand; resume or fade-in plays both on
/// and the cross-fade goes on from there.
TEST_F(TransportTest, PauseDuringACrossFadeHoldsBothSongs)
{
    for (const int button : {Resume, FadeIn}) {
        SCOPED_TRACE(button);
        Enter(From::Running, 1);
        Transport(FadeToNext);
        // Thirty ticks put the cross-fade 3 s in, well short of its 10 s.
        Tick(30);
        const int reference = state.FadeReference;
        Transport(Pause);
        EXPECT_FALSE(Active().Playing());
        EXPECT_FALSE(Other().Playing());
        const double oldAt = Other().position();
        const double newAt = Active().position();
        const int oldVolume = Other().volume();
        // Twenty paused ticks must move neither position nor the old song's volume.
        Tick(20);
        EXPECT_EQ(Other().position(), oldAt);
        EXPECT_EQ(Active().position(), newAt);
        EXPECT_EQ(Other().volume(), oldVolume) << "the cross-fade stands still";
        EXPECT_EQ(state.CrossFading, 1);
        ExpectConsistent();

        Transport(button);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(Other().Playing());
        Tick();
        EXPECT_NEAR(Other().position(), oldAt + 0.1, 1e-9);
        EXPECT_LT(Other().volume(), oldVolume);
        // The cross-fade ends where it would have without the pause: 10 s from its start.
        const int ticks = TickUntil([&] { return state.CrossFading == 0; });
        // After the first tick the old song stood at oldAt + 0.1 and each further tick adds 0.1 s;
        // e.g. with reference 3 and oldAt 5.5 it needs 74 more ticks to reach 13 s.
        EXPECT_NEAR(oldAt + 0.1 + ticks * 0.1, reference + 10, 0.11);
        // After FadeIn a fade-in may still run; after Resume this returns at once.
        TickUntil([&] { return state.FadingIn == 0; });
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_EQ(players[0].volume(), engine.UserVolume());
        EXPECT_EQ(players[1].volume(), engine.UserVolume());
        ExpectConsistent();
        Transport(Skip);
        ExpectIdle();
    }
}

TEST_F(TransportTest, SkipWhilePausedStartsTheNextSongRunning)
{
    Enter(From::Paused, 2);
    const int old = state.ActivePlayer;
    Transport(Skip);
    ExpectSwitchedTo(2, old);
    EXPECT_EQ(QueuedSongs(), std::vector<int>{3});
    // Song 2 is counted when it starts: the counter shows 2 and its play count becomes 1.
    EXPECT_EQ(Caption("tcounter"), "2");
    EXPECT_EQ(library.catalogue.song(2).playCount, 1);
    Tick(10);
    // The new song runs rather than staying paused: ten ticks bring it to 1.0 s.
    EXPECT_NEAR(Active().position(), 1.0, 1e-9);
    ExpectConsistent();
}

// --- A player that fails under a button --------------------------------------------------

/// What is left when the handler's player fails: the next song that can start plays, or
/// the engine is idle.
struct FailureRow {
    From from;
    int queued;
    int button;
    bool breakCurrent;  ///< the current song's file is gone; else the first queued one's
    int thenPlays;      ///< the song that plays after the recovery, 0 for idle
};

// As with Row, this text names each case, with which file was broken.
std::ostream& operator<<(std::ostream& out, const FailureRow& row)
{
    return out << Name(row.from) << " with " << row.queued << " queued, button " << row.button
               << (row.breakCurrent ? ", current song broken" : ", next song broken");
}

class TransportFailures : public TransportFixture, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(TransportFailures, ShowMp3ErrorAndLeaveAConsistentState)
{
    const FailureRow row = GetParam();
    Enter(row.from, row.queued);
    // Either the playing song's file fails, or the first queued song's, which the click tries to
    // start.
    if (row.breakCurrent) {
        Active().Break();
    } else {
        Break(state.Queue[0]);
    }
    // A row is only valid where its button can be clicked in that state.
    ASSERT_TRUE(Shown("playbuttons1", row.button));
    Transport(row.button);

    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    // thenPlays 0 means no playable song was left, so the engine must be idle.
    if (row.thenPlays == 0) {
        ExpectIdle();
    } else {
        EXPECT_EQ(Caption("aktuell"), ListText(row.thenPlays));
        EXPECT_EQ(Active().file, library.catalogue.song(row.thenPlays).filePath);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(state.Playing);
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_EQ(Active().volume(), engine.UserVolume());
    }
    // After any recovery no fade is left flagged, whatever button started it.
    EXPECT_EQ(state.CrossFading + state.FadingOut + state.FadingIn, 0);
    ExpectConsistent();
    // Two seconds later the recovered state must still be consistent.
    Tick(20);
    ExpectConsistent();
}

// E.g. Running with 1 queued and the next song broken: FadeToNext finds nothing to play and goes
// idle, while with 2 queued song 3 plays in its place.
INSTANTIATE_TEST_SUITE_P(
    EachHandler, TransportFailures,
    ::testing::Values(FailureRow{From::Running, 0, FadeOut, true, 0}, FailureRow{From::Running, 1, FadeOut, true, 2},
                      FailureRow{From::Running, 1, FadeToNext, true, 2},
                      FailureRow{From::Running, 1, FadeToNext, false, 0},
                      FailureRow{From::Running, 2, FadeToNext, false, 3},
                      FailureRow{From::Running, 2, Skip, false, 3}, FailureRow{From::Paused, 0, Resume, true, 0},
                      FailureRow{From::Paused, 1, Resume, true, 2}, FailureRow{From::Paused, 0, FadeIn, true, 0},
                      FailureRow{From::Paused, 2, FadeToNext, false, 3},
                      FailureRow{From::FadingIn, 1, Skip, false, 0}),
    testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::test
