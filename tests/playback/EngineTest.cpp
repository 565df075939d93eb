/*
 * Checks the playback engine through the shared fixture. A click on a list line plays its song at
 * once or queues it, and the line's flight is driven step by step by the pump. Each Tick moves
 * play on by 0.1 s, and the tests then read the screen's captions, the engine's state and the fake
 * players. They cover song changes, the remaining-time counter, automatic and manual fades, and
 * the "mp3-error" recovery. Several tests hook the pump's steps so that ticks arrive in the middle
 * of a flight or slide, and check that the queue and its captions stay in step.
 */
#include "tests/playback/PlaybackFixture.h"

#include "CaseNames.h"

#include "catalogue/Formats.h"
#include "playback/FlyLabel.h"

namespace reduduz::test {
namespace {

using Engine = PlaybackFixture;

TEST_F(Engine, FirstClickPlaysTheSongAtOnce)
{
    AddSongs(3, 60);
    ShowList();
    // The line's place and font before the click, so that after the flight there and back it can
    // be checked to be home unchanged.
    const Element before = screen.Get("auswahl(0)");
    ClickLine(0);
    EXPECT_EQ(Caption("aktuell"), ListText(1));
    // After the first song starts, tcounter reads "1" and song 1's play count is 1.
    EXPECT_EQ(Caption("tcounter"), "1");
    EXPECT_EQ(library.catalogue.song(1).playCount, 1);
    EXPECT_TRUE(engine.ZeitEnabled());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_EQ(players[0].file, "/m/1.mp3");
    EXPECT_TRUE(players[0].Playing());
    EXPECT_TRUE(screen.Enabled());
    // The line flew to the title and back: forty steps, home again in its own size.
    EXPECT_EQ(pump.steps, 2 * FlightSteps);
    const Element after = screen.Get("auswahl(0)");
    EXPECT_EQ(after.rect.left, before.rect.left);
    EXPECT_EQ(after.rect.top, before.rect.top);
    EXPECT_EQ(after.font, before.font);
}

TEST_F(Engine, TheFlightReachesTheTitlesPlaceAndSize)
{
    AddSongs(5, 60);
    ShowList();
    const Element title = screen.Get("aktuell");
    bool reached = false;
    // Runs at each step of the flight. At step FlightSteps, the end of the outward half, the line
    // must sit within one unit of the title's place and have the title's point size.
    pump.stepHook = [&] {
        const Element& line = screen.Get("auswahl(3)");
        if (pump.steps == FlightSteps) {
            reached = std::abs(line.rect.left - title.rect.left) <= 1 &&
                      std::abs(line.rect.top - title.rect.top) <= 1 &&
                      std::abs(line.font.pointSize - title.font.pointSize) < 1e-9;
        }
        EXPECT_FALSE(screen.Enabled()) << "no mouse input while a line flies";
    };
    ClickLine(3);
    EXPECT_TRUE(reached);
}

TEST_F(Engine, SixClicksFillTheQueueAndTheSeventhDoesNothing)
{
    AddSongs(10, 60);
    ShowList();
    // The first click plays song 1, so the six clicks after it queue songs 2 to 7, which fills the
    // queue's six slots.
    ClickLine(0);
    for (int line = 1; line <= 6; ++line) {
        ClickLine(line);
    }
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    ExpectCaptionsMirrorQueue();
    ClickLine(8);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    ExpectCaptionsMirrorQueue();
    EXPECT_EQ(library.catalogue.song(9).playCount, 0);
}

TEST_F(Engine, TheClickGuardAndTheRightButton)
{
    AddSongs(5, 60);
    ShowList();
    ClickLine(0);
    // A second click within 12 ticks of `zeit2` is ignored.
    for (int i = 0; i < 11; ++i) {
        // Eleven ticks leave the guard one short of the 12 it needs, so the left click below is
        // ignored.
        box.Zeit2Tick();
    }
    const Element& line = screen.Get("auswahl(1)");
    screen.MousePress(line.rect.left + 10, line.rect.top + 50, MouseButton::Left);
    screen.MouseRelease(line.rect.left + 10, line.rect.top + 50, MouseButton::Left);
    EXPECT_EQ(state.QueueLength, 0);
    // A right click is taken (it clears the error and restarts the guard) but queues nothing.
    screen("fehlerinfo").SetCaption("mp3-error");
    // The error caption is set first so that the right click can be seen to clear it.
    ClickLine(1, MouseButton::Right);
    EXPECT_EQ(state.QueueLength, 0);
    EXPECT_EQ(Caption("fehlerinfo"), "");
    EXPECT_EQ(box.Selection().ClickGuardCounter(), 0);
    ClickLine(1);
    EXPECT_EQ(QueuedSongs(), std::vector<int>{2});
}

TEST_F(Engine, SongsPlayOneAfterAnotherWithAutoFadingOff)
{
    // Songs of 5.05 s, so that the three songs play out within a few hundred ticks.
    AddSongs(3, 5.05);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    TickUntil([&] { return state.CurrentSong == 2; });
    // The players take turns: song 1 plays on player 0 and song 2 on player 1.
    EXPECT_EQ(state.ActivePlayer, 1);
    EXPECT_EQ(players[1].file, "/m/2.mp3");
    EXPECT_EQ(Caption("aktuell"), ListText(2));
    EXPECT_EQ(QueuedSongs(), std::vector<int>{3});
    ExpectCaptionsMirrorQueue();
    EXPECT_EQ(Caption("tcounter"), "2");
    // Player 0 was stopped once, when song 1 ended.
    EXPECT_EQ(players[0].stops, 1);
    // The title flew out and came back at its resting place.
    EXPECT_EQ(screen.Get("aktuell").rect.left, PlaybackEngine::TitleLeft);

    // With nothing left queued, the engine turns its timer off when song 3 ends. CurrentSong stays
    // at 3 while the captions and the bar reset.
    TickUntil([&] { return !engine.ZeitEnabled(); });
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_EQ(Caption("aktuell"), NoSongText);
    EXPECT_EQ(Caption("zaehler"), "0:00");
    EXPECT_EQ(screen.Get("balken2").rect.width, 0);
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(Caption("tcounter"), "3");
    EXPECT_EQ(library.catalogue.song(3).playCount, 1);
}

TEST_F(Engine, RemainingTimeProgressAndPlaylistLength)
{
    AddSong(200.7);
    AddSong(100);
    AddSong(50);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    Tick(5);  // 0.5 s
    // After 0.5 s, 200.7 − 0.5 = 200.2 s remain, shown with the fraction dropped as 3:20. The list
    // length counts the first song as 200 s.
    EXPECT_EQ(Caption("zaehler"), "3:20");
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), FormatMinutesSeconds(200 + 100 + 50));
    TickUntil([&] { return Caption("zaehler") == "1:40"; });
    // The bar width comes from the player's position and the scanned length of 200.7 s.
    EXPECT_EQ(screen.Get("balken2").rect.width, PositionBarWidth(Active().position(), 200.7));

    settings.fading = 1;
    Tick(10);  // the next whole second: the play-list length counts one cross-fade per song
    EXPECT_EQ(Caption("zaehler"), "1:39");
    // With fading on, 99 + 100 + 50 = 249 s, less 15 for each of the two songs after the current
    // one, gives 219 s.
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), FormatMinutesSeconds(99 + 100 + 50 - 2 * 15));
}

TEST_F(Engine, TheCounterShrinksItsFontFromTenMinutesOn)
{
    AddSong(600.5);
    ShowList();
    const Element home = screen.Get("zaehler");
    ClickLine(0);
    // One tick into a 600.5 s song, 600.4 s remain, which shows as "10:00".
    Tick();
    EXPECT_EQ(Caption("zaehler"), "10:00");
    // From ten minutes on, the counter drops to 33 points and sits 40 to the left of and 100 below
    // its home place. At 9:59 it is back at 42 points and at home.
    EXPECT_EQ(screen.Get("zaehler").font.pointSize, 33);
    EXPECT_EQ(screen.Get("zaehler").rect.left, home.rect.left - 40);
    EXPECT_EQ(screen.Get("zaehler").rect.top, home.rect.top + 100);
    TickUntil([&] { return Caption("zaehler") == "9:59"; });
    EXPECT_EQ(screen.Get("zaehler").font.pointSize, 42);
    EXPECT_EQ(screen.Get("zaehler").rect.left, home.rect.left);
    EXPECT_EQ(screen.Get("zaehler").rect.top, home.rect.top);
}

TEST_F(Engine, AnimationCyclesWhilePlayingAndRestsOnZeroWhenIdle)
{
    AddSong(10);
    ShowList();
    ClickLine(0);
    std::vector<std::string> seen;
    for (int i = 0; i < 25; ++i) {
        Tick();
        // The picture after the tick numbered i + 1.
        seen.push_back(screen.Get("animation").picture);
    }
    // Twenty-four pictures, 0 to 23: the 25th tick wraps back to picture 0.
    EXPECT_EQ(seen[0], "animation_bilder_0");
    EXPECT_EQ(seen[23], "animation_bilder_23");
    EXPECT_EQ(seen[24], "animation_bilder_0");
    TickUntil([&] { return !engine.ZeitEnabled(); });
    // Once idle, the animation rests on picture 0 and the frame counter is reset.
    EXPECT_EQ(screen.Get("animation").picture, "animation_bilder_0");
    EXPECT_EQ(state.AnimationFrame, 0);
}

// --- The automatic cross-fade --------------------------------------------------------------

struct CrossFadeCase {
    // Seconds before the old song's end at which the cross-fade begins.
    int fadingStart;
    // Length in seconds of the fade curve, as passed to FadePercent.
    int fadingLength;
    double secondsUntilEnd;  ///< of the cross-fade, counted from its start
    double lastPercent;      ///< p at the last step
};

// Lets gtest print a case as its two settings in messages about it.
void PrintTo(const CrossFadeCase& c, std::ostream* os)
{
    *os << "fading start " << c.fadingStart << ", length " << c.fadingLength;
}

class CrossFade : public PlaybackFixture, public ::testing::WithParamInterface<CrossFadeCase> {};

TEST_P(CrossFade, StartsAtFadingStartAndEndsByItsRule)
{
    const CrossFadeCase c = GetParam();
    settings.fading = 1;
    settings.fadingStart = static_cast<std::int16_t>(c.fadingStart);
    settings.fadingLength = static_cast<std::int16_t>(c.fadingLength);
    // 60.3 s, so the fade begins a fraction of a second off a whole second. FadeReference is the
    // rounded value.
    AddSong(60.3);
    AddSong(60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    const int v = engine.UserVolume();

    // The first tick at which at most Fading_Start seconds remain.
    const int ticks = TickUntil([&] { return state.CrossFading == 1; });
    // For a fading start of 15 the fade begins after 45.3 s, or about 453 ticks, give or take one.
    EXPECT_NEAR(ticks * 0.1, 60.3 - c.fadingStart, 0.1 + 1e-9);
    // Round half to even of 45.3 gives 45. With a start of 5 it gives 55.
    EXPECT_EQ(state.FadeReference, RoundHalfEven(60.3 - c.fadingStart));
    // The new song takes player 1, and player 0 becomes the other player that fades out.
    EXPECT_EQ(state.OtherPlayer, 0);
    EXPECT_EQ(state.ActivePlayer, 1);
    EXPECT_EQ(Caption("aktuell"), ListText(2));
    EXPECT_EQ(state.QueueLength, 0);
    EXPECT_TRUE(Shown("anzeige_fading"));
    EXPECT_TRUE(players[1].Playing());
    EXPECT_EQ(players[1].volume(), SilentVolume);  // started silent ...

    Tick();  // ... and from the first step on the curves
    // p comes from the reference, the fade length and the old player's position. The first step
    // must already follow both curves.
    double p = FadePercent(state.FadeReference, c.fadingLength, players[0].position());
    EXPECT_EQ(players[0].volume(), WholeVolume(CrossFadeOldVolume(p, v)));
    EXPECT_EQ(players[1].volume(), WholeVolume(CrossFadeNewVolume(p, v)));

    const double start = players[0].position();
    // Counts the ticks until the fade ends. p keeps its value from the last tick on which the fade
    // still ran.
    int steps = TickUntil([&] {
        if (state.CrossFading == 1) {
            p = FadePercent(state.FadeReference, c.fadingLength, players[0].position());
        }
        return state.CrossFading == 0;
    });
    // Measures, from the reference, how far past it the fade ran before ending.
    EXPECT_NEAR(start + steps * 0.1 - state.FadeReference, c.secondsUntilEnd, 0.1 + 1e-9);
    EXPECT_NEAR(p, c.lastPercent, 1.0 + 1e-9);
    EXPECT_FALSE(Shown("anzeige_fading"));
    EXPECT_FALSE(players[0].Playing());
    // Once the fade is over, both players are back at the user volume, and only the new one plays.
    EXPECT_EQ(players[0].volume(), v);
    EXPECT_EQ(players[1].volume(), v);
    EXPECT_TRUE(players[1].Playing());
}

// Case one has reference 45, and its fade runs the full 10 s to p = 0 at 55 s. Case two has
// reference 55, and the old song ends 5.3 s later at 60.3 s, where p has fallen to 47.
INSTANTIATE_TEST_SUITE_P(Engine, CrossFade,
                         ::testing::Values(
                             // The old song is stopped at -4000 five seconds before its end.
                             CrossFadeCase{15, 10, 10, 0},
                             // The old song ends first, at p = 50.
                             CrossFadeCase{5, 10, 5.3, 47}),
                         testing::NamedAsPrinted{});

TEST_F(Engine, AutoFadingWithAnEmptyQueuePlaysToTheEndAndGoesIdle)
{
    settings.fading = 1;
    AddSong(20);
    AddSong(20);
    ShowList();
    ClickLine(0);
    TickUntil([&] { return !engine.ZeitEnabled(); });
    // Auto-fading is on, but with nothing queued no cross-fade starts and the song simply ends.
    EXPECT_EQ(state.CrossFading, 0);
    EXPECT_EQ(Caption("aktuell"), NoSongText);
    // Song 2 was never clicked, so nothing played it.
    EXPECT_EQ(library.catalogue.song(2).playCount, 0);
}

TEST_F(Engine, ASongQueuedLateCrossFadesAtTheNextTick)
{
    settings.fading = 1;
    AddSong(20);
    AddSong(20);
    ShowList();
    ClickLine(0);
    Tick(80);  // 12 s left: within Fading_Start
    EXPECT_EQ(state.CrossFading, 0);
    ClickLine(1);
    // The late click is taken up at the very next tick rather than waiting for a fading start that
    // has already passed.
    Tick();
    EXPECT_EQ(state.CrossFading, 1);
    // The reference is 5 although the fade began after 8.1 s, so the old song's curve starts
    // partway along it, with p below 100.
    EXPECT_EQ(state.FadeReference, 5);
    Tick();
    ASSERT_EQ(state.CrossFading, 1);
    const double p = FadePercent(state.FadeReference, settings.fadingLength, Other().position());
    EXPECT_LT(p, 100);
    EXPECT_EQ(Other().volume(), WholeVolume(CrossFadeOldVolume(p, engine.UserVolume())));
}

TEST_F(Engine, TheCrossFadeWaitsWhilePaused)
{
    settings.fading = 1;
    AddSong(30);
    AddSong(30);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    // Ten seconds in. The position is then set to 25 of 30 s, so that only 5 s remain while
    // paused.
    Tick(100);
    Transport(reduduz::Transport::Pause);
    Active().setPosition(25);  // 5 s left, paused
    Tick(200);
    // Two hundred ticks while paused start no cross-fade. The first tick after resuming does.
    EXPECT_EQ(state.CrossFading, 0);
    Transport(reduduz::Transport::Resume);
    Tick();
    EXPECT_EQ(state.CrossFading, 1);
}

// --- Fades that cannot run as written ----------------------------------------------------------

TEST_F(Engine, AFadeOfNoLengthEndsAtItsFirstStep)
{
    // A length of 0 and a negative one must each end their fade at its first step.
    for (std::int16_t length : {std::int16_t{0}, std::int16_t{-2}}) {
        SCOPED_TRACE(length);
        settings.fadingLength = length;
        settings.outFadingLength = length;
        settings.inFadingLength = length;
        // Songs are added only on the first pass. The second pass reuses them after ResetToIdle.
        if (library.catalogue.SongCount() == 0) {
            AddSongs(8, 60);
            ShowList();
        }
        engine.ResetToIdle();
        ClickLine(0);
        ClickLine(1);
        Tick(10);
        Transport(reduduz::Transport::FadeToNext);
        ASSERT_EQ(state.CrossFading, 1);
        Tick();
        EXPECT_EQ(state.CrossFading, 0);
        EXPECT_EQ(Caption("fehlerinfo"), "");
        EXPECT_TRUE(Active().Playing());
        EXPECT_EQ(Active().volume(), engine.UserVolume());

        Transport(reduduz::Transport::FadeOut);
        ASSERT_EQ(state.FadingOut, 1);
        Tick();
        EXPECT_EQ(state.FadingOut, 0);
        // A fade-out that ends leaves the engine paused, with its player stopped.
        EXPECT_TRUE(engine.PausedLayout());
        EXPECT_FALSE(Active().Playing());

        Transport(reduduz::Transport::FadeIn);
        ASSERT_EQ(state.FadingIn, 1);
        Tick();
        EXPECT_EQ(state.FadingIn, 0);
        EXPECT_FALSE(engine.PausedLayout());
        EXPECT_TRUE(Active().Playing());
        EXPECT_EQ(Active().volume(), engine.UserVolume());
        EXPECT_EQ(Caption("fehlerinfo"), "");
    }
}

TEST_F(Engine, AFadeInThatReachesTheEndOfItsSongEndsThere)
{
    settings.fading = 1;
    settings.inFadingLength = 30;
    AddSong(10);
    AddSong(10);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    Transport(reduduz::Transport::Pause);
    // The fade-in is three times as long as the song it plays.
    Transport(reduduz::Transport::FadeIn);  // 30 s of fade-in on a song of 10 s
    ASSERT_EQ(state.FadingIn, 1);
    // With a song queued the engine cross-fades once the fade-in has ended at the song's end.
    TickUntil([&] { return state.CurrentSong == 2; }, 300);
    EXPECT_EQ(state.CurrentSong, 2);
    EXPECT_EQ(state.FadingIn, 0);
    EXPECT_FALSE(engine.PausedLayout());
}

// With auto-fading off a song that ends hands over to the next queued one at once.
TEST_F(Engine, ASongThatEndsPausedGoesOnWithTheNextQueuedSongRunning)
{
    AddSongs(3, 60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    Tick(10);
    Transport(reduduz::Transport::Pause);
    // Paused, the position is put at the song's end, checked on the next line. The tick after it
    // must hand over to song 2.
    SeekToTheEnd();
    ASSERT_EQ(Active().position(), Active().duration());
    Tick();
    EXPECT_EQ(state.CurrentSong, 2);
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    ExpectConsistent();
}

TEST_F(Engine, ANewSongThatEndsDuringItsCrossFadeHandsOverToTheNextQueued)
{
    AddSong(60);
    AddSong(3);  // ends while the cross-fade of 10 s into it still runs
    AddSong(60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    Tick(10);
    Transport(reduduz::Transport::FadeToNext);
    ASSERT_EQ(state.CrossFading, 1);
    // Allows up to 100 ticks: song 2 ends within its 3 s, long before the 10 s of fade into it are
    // over.
    TickUntil([&] { return state.CurrentSong == 3; }, 100);
    ASSERT_EQ(state.CurrentSong, 3);
    EXPECT_EQ(Active().file, library.catalogue.song(3).filePath);
    EXPECT_EQ(state.CrossFading, 0);
    EXPECT_FALSE(Shown("anzeige_fading"));
    EXPECT_EQ(Active().volume(), engine.UserVolume());
    Tick(10);
    // Ten ticks after song 3 took over it stands at 1.0 s, so it started from 0 at once.
    EXPECT_NEAR(Active().position(), 1.0, 1e-9);
    EXPECT_FALSE(players[static_cast<std::size_t>(1 - state.ActivePlayer)].Playing());
    ExpectConsistent();
}

TEST_F(Engine, ASongChangeEndsAManualFade)
{
    AddSongs(3, 60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    Tick(100);
    Transport(reduduz::Transport::FadeOut);
    Tick(10);
    ASSERT_EQ(state.FadingOut, 1);
    // The skip ends the fade-out at once and hides its display. Both players are back at the user
    // volume after the change.
    Transport(reduduz::Transport::Skip);
    EXPECT_EQ(state.FadingOut, 0);
    EXPECT_FALSE(Shown("anzeige_fading"));
    Tick(200);
    EXPECT_TRUE(state.Playing);
    EXPECT_TRUE(Active().Playing());
    EXPECT_EQ(players[0].volume(), engine.UserVolume());
    EXPECT_EQ(players[1].volume(), engine.UserVolume());
}

TEST_F(Engine, ACrossFadeTakingOverAFadeOutLowersTheOldSongFromWhereItStands)
{
    AddSongs(3, 60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    Tick(100);
    Transport(reduduz::Transport::FadeOut);
    // Two seconds, twenty ticks, into the fade-out, the old song stands below the user volume.
    Tick(20);  // two of the five seconds
    FakePlayer& old = Active();
    const int level = old.volume();
    ASSERT_LT(level, engine.UserVolume());
    Transport(reduduz::Transport::FadeToNext);
    ASSERT_EQ(state.CrossFading, 1);
    EXPECT_EQ(state.FadingOut, 0);
    int loudest = old.volume();
    TickUntil([&] {
        if (old.Playing()) {  // once stopped, it is set to the user volume for its next song
            loudest = std::max(loudest, old.volume());
        }
        return state.CrossFading == 0;
    });
    // The cross-fade started from the level the fade-out had reached and never raised the old song
    // above it.
    EXPECT_LE(loudest, level);
    EXPECT_EQ(Active().volume(), engine.UserVolume());
}

// --- The "mp3-error" recovery ------------------------------------------------------------

TEST_F(Engine, BrokenQueuedSongsAreSkippedUntilOneStarts)
{
    AddSongs(5, 5);
    // Songs 2 and 3 fail to play. Songs 1, 4 and 5 are good.
    Break(2);
    Break(3);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    ClickLine(3);
    // The queue is 2, 3, 4, 2. When song 1 ends, 2 and 3 fail and 4 starts. The second 2 stays
    // queued.
    ClickLine(1);  // the broken song 2 once more, after the good one
    TickUntil([&] { return state.CurrentSong != 1; });
    EXPECT_EQ(state.CurrentSong, 4);
    EXPECT_EQ(Caption("aktuell"), ListText(4));
    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    EXPECT_EQ(QueuedSongs(), std::vector<int>{2});
    ExpectCaptionsMirrorQueue();
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(screen.Enabled());
    // The songs that failed gain no play count.
    EXPECT_EQ(library.catalogue.song(2).playCount, 0);
    EXPECT_EQ(library.catalogue.song(3).playCount, 0);
    EXPECT_EQ(library.catalogue.song(4).playCount, 1);

    // The next chain tries song 2 once, and goes idle.
    TickUntil([&] { return !engine.ZeitEnabled(); });
    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    EXPECT_EQ(Caption("aktuell"), NoSongText);
    EXPECT_EQ(Caption("zaehler"), "0:00");
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), "0:00");
    EXPECT_EQ(state.QueueLength, 0);
    EXPECT_TRUE(screen.Enabled());
}

TEST_F(Engine, AQueueOfBrokenSongsEndsIdleWithTheErrorShown)
{
    for (const std::int16_t fading : {std::int16_t{0}, std::int16_t{1}}) {
        SCOPED_TRACE(fading);
        settings.fading = fading;
        // Each pass starts from an empty catalogue, with no files and no broken songs.
        library.catalogue.songs.clear();
        files.clear();
        broken.clear();
        AddSongs(7, 20);
        // Only song 1 plays; each of the six queued songs fails.
        for (int song = 2; song <= 7; ++song) {
            Break(song);
        }
        ShowList();
        ClickLine(0);
        for (int line = 1; line <= 6; ++line) {
            ClickLine(line);
        }
        // Allows up to 1000 ticks, 100 s, for the chain of failures to reach idle.
        const int ticks = TickUntil([&] { return !engine.ZeitEnabled(); }, 1000);
        EXPECT_LT(ticks, 1000);
        EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
        EXPECT_EQ(Caption("aktuell"), NoSongText);
        EXPECT_EQ(state.QueueLength, 0);
        EXPECT_EQ(state.CrossFading, 0);
        EXPECT_FALSE(Shown("anzeige_fading"));
        ExpectCaptionsMirrorQueue();
        EXPECT_TRUE(screen.Enabled());
        EXPECT_EQ(Caption("tcounter"), fading == 0 ? "1" : "2");
    }
}

TEST_F(Engine, AFailureDuringACrossFadeStopsBothAndStartsTheNextQueued)
{
    settings.fading = 1;
    AddSongs(3, 30);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    // Five more ticks into the cross-fade of song 1 into song 2, with song 3 still queued.
    TickUntil([&] { return state.CrossFading == 1; });
    Tick(5);
    const int fadingIn = state.ActivePlayer;
    players[static_cast<std::size_t>(fadingIn)].Break();  // the song fading in is gone
    Tick();
    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    EXPECT_EQ(state.CrossFading, 0);
    EXPECT_EQ(state.CurrentSong, 3);  // the song in slot 0, not the one that was fading in
    EXPECT_EQ(state.QueueLength, 0);
    // The next song took the other player, and the broken one is stopped.
    EXPECT_NE(state.ActivePlayer, fadingIn);
    EXPECT_TRUE(Active().Playing());
    EXPECT_FALSE(players[static_cast<std::size_t>(fadingIn)].Playing());
    EXPECT_EQ(players[0].volume(), engine.UserVolume());
    EXPECT_EQ(players[1].volume(), engine.UserVolume());
    // The next cross-fade that ends clears the error.
    ClickLine(0);
    EXPECT_EQ(Caption("fehlerinfo"), "");
}

TEST_F(Engine, AClickOnABrokenSongShowsTheErrorAndStaysIdle)
{
    AddSongs(2, 30);
    Break(1);
    ShowList();
    // Clicking a broken song with nothing playing shows the error and leaves the timer off, with
    // the screen still taking input.
    ClickLine(0);
    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    EXPECT_EQ(Caption("aktuell"), NoSongText);
    EXPECT_FALSE(engine.ZeitEnabled());
    EXPECT_TRUE(screen.Enabled());
    // A good song clicked next plays and clears the error.
    ClickLine(1);
    EXPECT_EQ(Caption("aktuell"), ListText(2));
    EXPECT_EQ(Caption("fehlerinfo"), "");
    EXPECT_TRUE(engine.ZeitEnabled());
}

// --- Ticks in the middle of other work ------------------------------------------------------

TEST_F(Engine, TicksDuringTheTitleFlightOnlyMoveThePictures)
{
    // 5 s songs, so that song 1 ends soon and the title flies while ticks go on.
    AddSongs(4, 5);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    int nested = 0;
    pump.stepHook = [&] {
        // Ticks are nested only while the title is away from its resting place, and so in flight.
        if (screen.Get("aktuell").rect.left > PlaybackEngine::TitleLeft) {
            ++nested;
            Tick();  // time passes while the title flies
        }
    };
    TickUntil([&] { return state.CurrentSong == 2; });
    pump.stepHook = nullptr;
    EXPECT_GT(nested, 0);
    EXPECT_EQ(QueuedSongs(), std::vector<int>{3});
    ExpectCaptionsMirrorQueue();
    TickUntil([&] { return !engine.ZeitEnabled(); });
    // All three songs still played to their ends, despite the nested ticks.
    EXPECT_EQ(Caption("tcounter"), "3");
}

TEST_F(Engine, ASongChangeDuringAQueueFlightKeepsTheQueueWhole)
{
    AddSongs(5, 3);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    // Songs of 3 s: 2.9 s in, song 1 ends at the next tick.
    Tick(29);  // song 1 ends at the next tick
    // While line 2 flies to its slot, song 1 ends and song 2 leaves the queue.
    pump.stepHook = [&] { Tick(); };
    ClickLine(2);
    pump.stepHook = nullptr;
    EXPECT_EQ(state.CurrentSong, 2);
    EXPECT_EQ(QueuedSongs(), std::vector<int>{3});
    ExpectCaptionsMirrorQueue();
    EXPECT_TRUE(screen.Enabled());
}

TEST_F(Engine, ASongChangeDuringASlideOutRemovesTheEntryThatSlid)
{
    // A short first song of 3 s, then four of 60 s, so that only song 1 ends during the slide.
    AddSong(3);
    AddSongs(4, 60);
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(2);
    ClickLine(3);
    // 2.9 s in: song 1 ends at the next tick, which the hook runs during the slide.
    Tick(29);
    pump.stepHook = [&] { Tick(); };
    DragOut(1);  // song 3 slides out while song 2 takes over
    pump.stepHook = nullptr;
    EXPECT_EQ(state.CurrentSong, 2);
    // With song 2 playing and song 3 gone, only song 4 is left in the queue.
    EXPECT_EQ(QueuedSongs(), std::vector<int>{4});
    ExpectCaptionsMirrorQueue();
    EXPECT_EQ(screen.Get("playlist(1)").rect.left, 5520);
}

}  // namespace
}  // namespace reduduz::test
