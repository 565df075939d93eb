// The position bar, the volume bar and the balance slider with its centre button, dragged as
// a user drags them: with the mouse, and in the tables also with a finger on a touch screen.
#include "tests/playback/PlaybackFixture.h"
#include "tests/playback/TouchHand.h"

#include "CaseNames.h"

namespace reduduz::test {
namespace {

enum Button { FadeOut = 0, FadeToNext = 1, Pause = 2, Skip = 3, Resume = 4, FadeIn = 5 };

constexpr int BarLeft = 230;
constexpr int BarMiddle = 2340 + 250;
constexpr int VolumeLeft = 10350;
constexpr int VolumeTop = 5640;
constexpr int TrackX = 9000;  // over the balance track and the knob alike

class SeekFixture : public PlaybackFixture {
protected:
    SeekFixture()
    {
        settings.fading = 0;
        settings.fadingStart = 15;
        settings.fadingLength = 10;
        settings.outFadingLength = 5;
        settings.inFadingLength = 5;
    }

    /// Song 1 of `seconds` plays, 2 s in, with `queued` songs of 60 s after it.
    void PlayFirst(double seconds, int queued = 0)
    {
        AddSong(seconds);
        AddSongs(queued, 60);
        ShowList();
        ClickLine(0);
        Tick(20);
        for (int i = 1; i <= queued; ++i) {
            ClickLine(i);
        }
    }

    // The position bar, x in twips from its left edge.
    void BarPress(int x) { hand->Press(BarLeft + x, BarMiddle, MouseButton::Left); }
    void BarMove(int x) { hand->Move(BarLeft + x, BarMiddle, static_cast<unsigned>(MouseButton::Left)); }
    void BarRelease(int x) { hand->Release(BarLeft + x, BarMiddle, MouseButton::Left); }
    /// Presses in the middle of the bar, drags to x and lets go there.
    void Seek(int x)
    {
        BarPress(2490);
        BarMove(x);
        BarRelease(x);
    }
    int Fill() const { return screen.Get("balken2").rect.width; }

    /// Drags the volume bar from near its top to y twips from its top.
    void DragVolume(int y) { Drag("lautstaerke1", 100, 10, VolumeLeft + 100, VolumeTop + y); }
    int Knob() const { return screen.Get("balance2").rect.top; }
    /// The clicks and drags from here on by `means`.
    void Use(Means means)
    {
        if (means == Means::Touch) {
            TakeHand(std::make_unique<TouchHand>(screen));
        }
    }
};

using SeekTest = SeekFixture;

// --- The position bar --------------------------------------------------------------------

TEST_F(SeekTest, IdleBarTakesNoSeek)
{
    AddSongs(2, 60);
    ShowList();
    const int fill = Fill();
    BarPress(1000);
    BarMove(3000);
    BarRelease(3000);
    EXPECT_EQ(Fill(), fill);
    EXPECT_EQ(Caption("zaehler"), "0:00");
    EXPECT_EQ(players[0].loads + players[1].loads, 0);
    EXPECT_FALSE(engine.ZeitEnabled());
    ExpectConsistent();
}

struct SeekRow {
    double duration;
    int fading;
    int releaseX;        ///< twips from the bar's left edge, may lie beyond either end
    double position;     ///< where the song plays on from
    int fill;            ///< width of `balken2` after the release
    const char* left;    ///< `zaehler`
    const char* length;  ///< `anzeige_playlistlaenge`, nothing queued
    bool byTouch;        ///< also by a finger (see TouchHand.h)
    Means means = Means::Mouse;
};

std::ostream& operator<<(std::ostream& out, const SeekRow& row)
{
    return out << row.duration << " s, fading " << row.fading << ", released at " << row.releaseX << " "
               << row.means;
}

class SeekLanding : public SeekFixture, public ::testing::WithParamInterface<SeekRow> {};

TEST_P(SeekLanding, ReleaseSeeksThereAndPlaysOn)
{
    const SeekRow row = GetParam();
    Use(row.means);
    settings.fading = static_cast<std::int16_t>(row.fading);
    PlayFirst(row.duration);
    Seek(row.releaseX);

    EXPECT_DOUBLE_EQ(Active().position(), row.position);
    EXPECT_EQ(Fill(), row.fill);
    EXPECT_EQ(Caption("zaehler"), row.left);
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), row.length);
    EXPECT_TRUE(Active().Playing() || Active().position() == Active().duration());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    EndsAndGuard, SeekLanding,
    ::testing::ValuesIn(ByMouseAndTouch<SeekRow>({
        // Without auto-fading: the whole bar, clamped at both ends; the right end is the
        // last whole second.
        {200.7, 0, 2490, 100, 2490, "1:40", "1:40", false}, {200.7, 0, -700, 0, 0, "3:20", "3:20", true},
        {200.7, 0, 4980, 200, 4980, "0:00", "0:00", false}, {200.7, 0, 9000, 200, 4980, "0:00", "0:00", true},
        // The middle nearest to a whole pixel, where a finger lands.
        {200.7, 0, 2485, 100, 2485, "1:40", "1:40", true},
        // With auto-fading (Fading_Start 15) nothing lands in the last 16 s: 93 % (186 s) and
        // beyond go to 184.7 s with the fill at 49.8 x 92; 92 % is just inside. The play-list
        // length counts the song's own cross-fade although nothing is queued.
        {200.7, 1, 4632, 184.7, 4582, "0:16", "0:01", false}, {200.7, 1, 9000, 184.7, 4582, "0:16", "0:01", true},
        {200.7, 1, 4582, 184, 4582, "0:16", "0:01", false}, {200.7, 1, -10, 0, 0, "3:20", "3:05", true},
        // A song shorter than the guard can only go back to its start.
        {12.0, 1, 2490, 0, 0, "0:12", "-1:57", true}})),
    testing::NamedAsPrinted{});

TEST_F(SeekTest, PressPausesTheSongAndTheDragMovesIt)
{
    PlayFirst(60, 1);
    const int frame = state.AnimationFrame;
    BarPress(2490);
    EXPECT_FALSE(Active().Playing());
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Running) << "a seek shows no paused layout";
    EXPECT_DOUBLE_EQ(Active().position(), 30);

    Tick(5);
    EXPECT_DOUBLE_EQ(Active().position(), 30) << "held while the button is down";
    EXPECT_EQ(state.AnimationFrame, frame);
    BarMove(3735);
    EXPECT_DOUBLE_EQ(Active().position(), 45);
    EXPECT_EQ(Fill(), 3735);
    EXPECT_EQ(Caption("zaehler"), "0:15");
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), "1:15");
    Tick(3);
    EXPECT_EQ(Caption("zaehler"), "0:15");

    screen.MouseMove(BarLeft + 1000, BarMiddle, 0);  // no button held: not a drag
    EXPECT_DOUBLE_EQ(Active().position(), 45);

    BarRelease(3735);
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(state.Playing);
    Tick(10);
    EXPECT_NEAR(Active().position(), 46, 1e-9);
    ExpectConsistent();
}

TEST_F(SeekTest, ReleaseWhilePausedLeavesTheSongPausedThere)
{
    PlayFirst(60);
    Transport(Pause);
    Seek(1245);
    EXPECT_DOUBLE_EQ(Active().position(), 15);
    EXPECT_FALSE(Active().Playing());
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Paused);
    Tick(10);
    EXPECT_DOUBLE_EQ(Active().position(), 15);
    ExpectConsistent();

    Transport(Resume);
    Tick(10);
    EXPECT_NEAR(Active().position(), 16, 1e-9);
}

TEST_F(SeekTest, SeekDuringACrossFadeMovesOnlyTheNewSong)
{
    PlayFirst(60, 1);
    Transport(FadeToNext);
    Tick(20);
    const double oldAt = Other().position();
    BarPress(2490);
    EXPECT_FALSE(Active().Playing());
    EXPECT_TRUE(Other().Playing());
    EXPECT_DOUBLE_EQ(Active().position(), 30);

    // The old song goes on fading while the button is held.
    const int oldVolume = Other().volume();
    Tick(10);
    EXPECT_NEAR(Other().position(), oldAt + 1, 1e-9);
    EXPECT_LT(Other().volume(), oldVolume);
    EXPECT_DOUBLE_EQ(Active().position(), 30);
    EXPECT_EQ(state.CrossFading, 1);

    BarRelease(2490);
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(Other().Playing());
    TickUntil([&] { return state.CrossFading == 0; });
    EXPECT_EQ(players[0].volume(), engine.UserVolume());
    EXPECT_EQ(players[1].volume(), engine.UserVolume());
    ExpectConsistent();
}

TEST_F(SeekTest, SeekDuringAFadeInPlaysOnWithTheFade)
{
    PlayFirst(60);
    Transport(Pause);
    Transport(FadeIn);
    Tick(5);
    ASSERT_EQ(ButtonLayout(), Layout::Paused);
    Seek(2490);
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(state.FadingIn, 1);
    TickUntil([&] { return state.FadingIn == 0; }, 100);
    EXPECT_EQ(state.FadingIn, 0);
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    EXPECT_EQ(Active().volume(), engine.UserVolume());
    ExpectConsistent();
}

/// A file gone under the press: "mp3-error", the next song plays (the release does not pause
/// or move it) or the engine is idle.
TEST_F(SeekTest, FailingPlayerUnderThePressRecovers)
{
    for (const int queued : {0, 1}) {
        SCOPED_TRACE(queued);
        PlayFirst(60, queued);
        Active().Break();
        BarPress(2490);
        BarMove(4000);
        BarRelease(4000);
        EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
        if (queued == 0) {
            EXPECT_TRUE(engine.Idle());
        } else {
            EXPECT_EQ(Caption("aktuell"), ListText(2));
            EXPECT_TRUE(Active().Playing());
            EXPECT_EQ(Active().position(), 0);
        }
        ExpectConsistent();
        Tick(5);
        ExpectConsistent();
        Transport(Skip);
        library.catalogue.songs.clear();
        files.clear();
    }
}

// --- The volume bar ----------------------------------------------------------------------

struct VolumeRow {
    int y;  ///< where the drag ends, twips from the bar's top
    int height;
    int volume;
    bool byTouch;  ///< also by a finger (see TouchHand.h)
    Means means = Means::Mouse;
};

void PrintTo(const VolumeRow& c, std::ostream* os) { *os << "drag to " << c.y << " " << c.means; }

class VolumeBar : public SeekFixture, public ::testing::WithParamInterface<VolumeRow> {};

TEST_P(VolumeBar, SetsTheHeightAndBothPlayers)
{
    const VolumeRow row = GetParam();
    Use(row.means);
    // Idle, and then with a song playing.
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        if (playing) {
            PlayFirst(60);
        }
        DragVolume(row.y);
        EXPECT_EQ(screen.Get("lautstaerke2").rect.height, row.height);
        EXPECT_EQ(engine.UserVolume(), row.volume);
        EXPECT_EQ(players[0].volume(), row.volume);
        EXPECT_EQ(players[1].volume(), row.volume);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, VolumeBar,
                         ::testing::ValuesIn(ByMouseAndTouch<VolumeRow>(
                             {{-300, 0, 0, true}, {0, 0, 0, true}, {800, 800, -1964, false},
                              {1000, 1000, -2454, false}, {2444, 2444, -5998, false},
                              {2445, 2445, -6000, true}, {4000, 2445, -6000, true}})),
                         testing::NamedAsPrinted{});

TEST_F(SeekTest, VolumeBarActsOnPressMoveAndReleaseButNotOnAHover)
{
    screen.MousePress(VolumeLeft + 100, VolumeTop + 1200, MouseButton::Left);
    EXPECT_EQ(players[0].volume(), UserVolumeFor(1200));
    screen.MouseMove(VolumeLeft + 100, VolumeTop + 1500, static_cast<unsigned>(MouseButton::Left));
    EXPECT_EQ(players[1].volume(), UserVolumeFor(1500));
    screen.MouseRelease(VolumeLeft + 100, VolumeTop + 1700, MouseButton::Left);
    EXPECT_EQ(screen.Get("lautstaerke2").rect.height, 1700);
    screen.MouseMove(VolumeLeft + 100, VolumeTop + 300, 0);
    EXPECT_EQ(screen.Get("lautstaerke2").rect.height, 1700);
    EXPECT_EQ(players[0].volume(), UserVolumeFor(1700));
}

/// During a fade the bar moves at once and the volume only through the fade, which takes the
/// new volume at its next tick; when the fade is over both players have it.
TEST_F(SeekTest, VolumeMovedDuringAFadeLandsWhenTheFadeEnds)
{
    enum class Fade { Cross, Out, In };
    for (const Fade fade : {Fade::Cross, Fade::Out, Fade::In}) {
        SCOPED_TRACE(static_cast<int>(fade));
        PlayFirst(60, fade == Fade::Cross ? 1 : 0);
        switch (fade) {
        case Fade::Cross: Transport(FadeToNext); break;
        case Fade::Out: Transport(FadeOut); break;
        case Fade::In:
            Transport(Pause);
            Transport(FadeIn);
            break;
        }
        Tick(2);
        const int before[2] = {players[0].volume(), players[1].volume()};
        DragVolume(300);
        EXPECT_EQ(screen.Get("lautstaerke2").rect.height, 300);
        const int v = UserVolumeFor(300);
        if (fade == Fade::Cross) {
            EXPECT_EQ(players[0].volume(), before[0]);
            EXPECT_EQ(players[1].volume(), before[1]);
        } else {
            EXPECT_EQ(Active().volume(), before[state.ActivePlayer]);
        }

        Tick();
        const double pOld = FadePercent(state.FadeReference, 10, Other().position());
        const double pManual = FadePercent(state.ManualFadeReference, 5, Active().position());
        switch (fade) {
        case Fade::Cross:
            EXPECT_EQ(Other().volume(), WholeVolume(CrossFadeOldVolume(pOld, v)));
            EXPECT_EQ(Active().volume(), WholeVolume(CrossFadeNewVolume(pOld, v)));
            break;
        case Fade::Out: EXPECT_EQ(Active().volume(), WholeVolume(FadeOutVolume(pManual, v))); break;
        case Fade::In: EXPECT_EQ(Active().volume(), WholeVolume(FadeInVolume(pManual, v))); break;
        }

        TickUntil([&] { return state.CrossFading + state.FadingOut + state.FadingIn == 0; }, 200);
        EXPECT_EQ(players[0].volume(), v);
        EXPECT_EQ(players[1].volume(), v);
        ExpectConsistent();

        // The song that follows at the end of this one starts on the other player at it.
        if (fade != Fade::Cross) {
            if (fade == Fade::Out) {
                Transport(Resume);
            }
            const int old = state.ActivePlayer;
            AddSong(60);
            ShowList();
            ClickLine(1);
            ASSERT_EQ(QueuedSongs(), std::vector<int>{2});
            TickUntil([&] { return state.CurrentSong == 2; }, 700);
            ASSERT_NE(state.ActivePlayer, old);
            EXPECT_EQ(Active().volume(), v);
        }
        while (!engine.Idle()) {
            Transport(Skip);
        }
        DragVolume(800);
        library.catalogue.songs.clear();
        files.clear();
    }
}

// --- The balance -------------------------------------------------------------------------

struct BalanceRow {
    int pressY;  ///< window twips
    int dragY;   ///< window twips, where a left-button drag goes on to
    int knob;    ///< top of `balance2` after it
    int balance;
    bool byTouch;  ///< also by a finger (see TouchHand.h)
    Means means = Means::Mouse;
};

void PrintTo(const BalanceRow& c, std::ostream* os)
{
    *os << "press at " << c.pressY << ", drag to " << c.dragY << " " << c.means;
}

class BalanceSlider : public SeekFixture, public ::testing::WithParamInterface<BalanceRow> {};

TEST_P(BalanceSlider, KnobFollowsThePointerBetweenItsStops)
{
    const BalanceRow row = GetParam();
    Use(row.means);
    hand->Press(TrackX, row.pressY, MouseButton::Left);
    hand->Move(TrackX, row.dragY, static_cast<unsigned>(MouseButton::Left));
    hand->Release(TrackX, row.dragY + 400, MouseButton::Left);  // the release does nothing
    EXPECT_EQ(Knob(), row.knob);
    EXPECT_EQ(players[0].balance, row.balance);
    EXPECT_EQ(players[1].balance, row.balance);
}

INSTANTIATE_TEST_SUITE_P(Stops, BalanceSlider,
                         ::testing::ValuesIn(ByMouseAndTouch<BalanceRow>(
                             {{6000, 5640, 5640, -4826, true}, {6000, 2000, 5640, -4826, true},
                              {6000, 8010, 7880, 4913, true}, {6000, 12000, 7880, 4913, true},
                              {7000, 6880, 6750, 0, false}, {6000, 7000, 6870, 522, false},
                              {7000, 6500, 6370, -1652, false}})),
                         testing::NamedAsPrinted{});

TEST_F(SeekTest, BalanceMovesOnlyWithTheLeftButtonAloneButAnyPressMovesIt)
{
    screen.MousePress(TrackX, 7200, MouseButton::Right);
    EXPECT_EQ(Knob(), 7070);
    const int balance = players[0].balance;
    EXPECT_EQ(balance, SeekControls::BalanceFor(7070));
    screen.MouseMove(TrackX, 6000, static_cast<unsigned>(MouseButton::Right));
    EXPECT_EQ(Knob(), 7070);
    screen.MousePress(TrackX, 6000, MouseButton::Left);  // now both buttons are down
    EXPECT_EQ(Knob(), 5870);
    screen.MouseMove(TrackX, 7500, static_cast<unsigned>(MouseButton::Left) | static_cast<unsigned>(MouseButton::Right));
    EXPECT_EQ(Knob(), 5870);
    screen.MouseRelease(TrackX, 7500, MouseButton::Right);
    screen.MouseMove(TrackX, 7500, static_cast<unsigned>(MouseButton::Left));
    EXPECT_EQ(Knob(), 7370);
    EXPECT_EQ(players[1].balance, SeekControls::BalanceFor(7370));
    screen.MouseRelease(TrackX, 7500, MouseButton::Left);
}

TEST_F(SeekTest, CentreButtonCentresOnlyOnAReleaseInside)
{
    PlayFirst(60);
    screen.MousePress(TrackX, 6000, MouseButton::Left);
    screen.MouseRelease(TrackX, 6000, MouseButton::Left);
    ASSERT_EQ(Knob(), 5870);
    const int balance = players[0].balance;

    const Element& centre = screen.Get("center1");
    Drag("center1", 100, 100, centre.rect.left + 1000, centre.rect.top + 100);
    EXPECT_EQ(Knob(), 5870);
    EXPECT_EQ(players[0].balance, balance);
    EXPECT_EQ(players[1].balance, balance);
    EXPECT_TRUE(Shown("center1"));
    EXPECT_FALSE(Shown("center2"));

    ClickButton("center1");
    EXPECT_EQ(Knob(), 6750);
    EXPECT_EQ(players[0].balance, 0);
    EXPECT_EQ(players[1].balance, 0);
}

}  // namespace
}  // namespace reduduz::test
