// Coming back after a restart: the keeper hands on the state when it changes, and the engine
// puts back what of a kept state is still there - playing after a crash, paused after a quit,
// songs that are gone left out.
#include <sstream>

#include "PlaybackFixture.h"
#include "playback/Resume.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::test {
namespace {

TEST(RestartPlace, ALittleEarlierInsideTheSongElseFromItsStart)
{
    const struct {
        double kept, duration, expected;
    } cases[] = {
        {83.0, 200.0, 81.0},  {1.5, 200.0, 0.0},   {2.0, 200.0, 0.0}, {0.0, 200.0, 0.0},
        {199.9, 200.0, 197.9}, {200.0, 200.0, 0.0}, {90.0, 60.0, 0.0}, {-3.0, 60.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RestartPlace(c.kept, c.duration), c.expected) << c.kept << " of " << c.duration;
    }
}

class ResumeTest : public PlaybackFixture {
protected:
    ResumeTest()
    {
        AddSongs(8, 200.0);
        settings.resume = 1;
    }

    /// Song files as the disk has them: each the same as when kept unless changed here.
    std::optional<SongFileId> Identify(const std::string& path) const
    {
        if (gone.contains(path)) {
            return std::nullopt;
        }
        return SongFileId{path, changed.contains(path) ? 999u : 1000u + path.size(), 42};
    }
    /// A song as it was kept: as the disk had it then.
    static SongFileId KeptPath(const std::string& path) { return {path, 1000u + path.size(), 42}; }
    SongFileId Kept(int song) const { return KeptPath(library.catalogue.song(song).filePath); }

    ResumeState KeptState(int song, double place, std::vector<int> queue, RunEnd end, bool paused = false) const
    {
        ResumeState state;
        state.end = end;
        state.current = Kept(song);
        state.placeSeconds = place;
        state.paused = paused;
        for (int q : queue) {
            state.queue.push_back(Kept(q));
        }
        state.volumeBarHeight = 1500;
        state.balanceKnobTop = 5640;
        return state;
    }

    /// Back to the idle start, for the next case of a test.
    void StopAndEmpty()
    {
        engine.Active().stop();
        engine.ResetToIdle();
        while (state.QueueLength > 0) {
            engine.RemoveFromQueue(0);
        }
    }

    void Restore(const ResumeState& state)
    {
        RestoreSession(engine, state, [this](const std::string& path) { return Identify(path); }, diagnostics, now);
    }

    std::set<std::string> gone;
    std::set<std::string> changed;
    std::ostringstream diagnostics;
    std::int64_t now = 1765000000;  ///< the wall clock, in seconds since the epoch
};

TEST_F(ResumeTest, AfterACrashTheSongPlaysOnAtOnceWithItsQueueVolumeAndBalance)
{
    Restore(KeptState(3, 83.0, {4, 5}, RunEnd::Running));

    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_EQ(Caption("aktuell"), ListText(3));
    EXPECT_EQ(Active().file, "/m/3.mp3");
    EXPECT_DOUBLE_EQ(Active().position(), 81.0);
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(ButtonLayout(), Layout::Running);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{4, 5}));
    EXPECT_EQ(screen.Get("lautstaerke2").rect.height, 1500);
    EXPECT_EQ(Active().volume(), UserVolumeFor(1500));
    EXPECT_EQ(screen.Get("balance2").rect.top, 5640);
    EXPECT_EQ(players[0].balance, SeekControls::BalanceFor(5640));
    EXPECT_EQ(players[1].balance, SeekControls::BalanceFor(5640));
    EXPECT_EQ(diagnostics.str(), "");
    ExpectConsistent();

    // And it goes on as any song: the next queued one follows at its end.
    TickUntil([&] { return state.CurrentSong == 4; });
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{5}));
    ExpectConsistent();
}

TEST_F(ResumeTest, AfterAQuitOrAPausedCrashTheSongWaitsPausedAtItsPlace)
{
    for (const auto& [end, paused] : {std::pair{RunEnd::Quit, false}, std::pair{RunEnd::Quit, true},
                                      std::pair{RunEnd::Running, true}}) {
        Restore(KeptState(2, 50.5, {6}, end, paused));
        EXPECT_EQ(state.CurrentSong, 2);
        EXPECT_DOUBLE_EQ(Active().position(), 48.5);
        EXPECT_FALSE(Active().Playing());
        EXPECT_FALSE(state.Playing);
        EXPECT_EQ(ButtonLayout(), Layout::Paused);
        EXPECT_TRUE(engine.ZeitEnabled());
        Tick(20);
        EXPECT_DOUBLE_EQ(Active().position(), 48.5);
        ExpectConsistent();

        // The resume button plays it from there.
        Transport(4);
        EXPECT_TRUE(Active().Playing());
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        Tick(10);
        EXPECT_NEAR(Active().position(), 49.5, 1e-9);
        StopAndEmpty();
    }
}

TEST_F(ResumeTest, SongsThatAreGoneOrChangedAreLeftOutOfAQueueOfSix)
{
    ResumeState kept = KeptState(1, 10.0, {2, 3, 4, 5, 6, 7}, RunEnd::Running);
    gone.insert("/m/3.mp3");                   // deleted from the disk
    changed.insert("/m/5.mp3");                // rewritten since
    kept.queue[5] = KeptPath("/m/elsewhere.mp3");  // no longer in the catalogue
    Restore(kept);

    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 4, 6}));
    ExpectCaptionsMirrorQueue();
    const std::string text = diagnostics.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    for (const char* path : {"/m/3.mp3", "/m/5.mp3", "/m/elsewhere.mp3"}) {
        EXPECT_NE(text.find(path), std::string::npos) << text;
    }
    ExpectConsistent();
}

TEST_F(ResumeTest, WhenThePlayingSongIsGoneTheFirstQueuedOneStartsFromItsStart)
{
    gone.insert("/m/1.mp3");
    Restore(KeptState(1, 120.0, {3, 4}, RunEnd::Running));
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_DOUBLE_EQ(Active().position(), 0.0);
    EXPECT_TRUE(Active().Playing());
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{4}));
    ExpectConsistent();

    // With nothing left the start stays idle, but volume and balance come back.
    StopAndEmpty();
    gone.insert("/m/3.mp3");
    Restore(KeptState(1, 120.0, {3}, RunEnd::Running));
    EXPECT_TRUE(engine.Idle());
    EXPECT_EQ(screen.Get("lautstaerke2").rect.height, 1500);
}

TEST_F(ResumeTest, ASongShorterThanItsKeptPlaceStartsFromItsStart)
{
    const int shorter = AddSong(60.0);
    Restore(KeptState(shorter, 90.0, {}, RunEnd::Running));
    EXPECT_EQ(state.CurrentSong, shorter);
    EXPECT_DOUBLE_EQ(Active().position(), 0.0);
    EXPECT_TRUE(Active().Playing());
    ExpectConsistent();
}

TEST_F(ResumeTest, ASongThatCannotPlayShowsTheErrorAndTheQueueGoesOn)
{
    Break(2);
    Restore(KeptState(2, 30.0, {3}, RunEnd::Running));
    EXPECT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_TRUE(Active().Playing());
    ExpectConsistent();
}

// --- The keeper ---------------------------------------------------------------------------

class ResumeKeeperTest : public ResumeTest {
protected:
    void TickAndCheck(int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
            keeper.Check();
        }
    }
    std::vector<ResumeState> posted;
    ResumeKeeper keeper{engine, [this](ResumeState s) { posted.push_back(std::move(s)); }};
};

TEST_F(ResumeKeeperTest, HandsOnEachChangeAndThePlaceEveryFiveSeconds)
{
    ShowList();
    keeper.Check();
    EXPECT_TRUE(posted.empty()) << "nothing before the start has put back the kept state";
    keeper.Start();
    keeper.Check();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted.back().current.has_value());
    keeper.Check();
    EXPECT_EQ(posted.size(), 1u) << "nothing changed";

    ClickLine(0);  // song 1 plays
    keeper.Check();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted.back().current->path, "/m/1.mp3");
    ClickLine(1);
    ClickLine(2);
    keeper.Check();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted.back().queue.size(), 2u);
    EXPECT_EQ(posted.back().queue[1].path, "/m/3.mp3");

    // Ten and a half seconds of playing: the place twice, not a hundred times.
    TickAndCheck(105);
    EXPECT_EQ(posted.size(), 5u);
    EXPECT_NEAR(posted.back().placeSeconds, 10.0, 0.3);

    Transport(2);  // pause
    keeper.Check();
    EXPECT_TRUE(posted.back().paused);
    const std::size_t afterPause = posted.size();
    TickAndCheck(100);
    EXPECT_EQ(posted.size(), afterPause) << "a paused song's place does not move";

    const Element& bar = screen.Get("lautstaerke1");
    Drag("lautstaerke1", 10, 200, bar.rect.left + 10, bar.rect.top + 1700);
    keeper.Check();
    EXPECT_EQ(posted.back().volumeBarHeight, screen.Get("lautstaerke2").rect.height);
    EXPECT_EQ(posted.back().end, RunEnd::Running);

    keeper.End();
    EXPECT_EQ(posted.back().end, RunEnd::Quit);
    EXPECT_TRUE(posted.back().paused);

    // What was handed on puts the same back.
    ResumeState kept = posted.back();
    kept.current = Kept(1);
    for (auto& song : kept.queue) {
        song = KeptPath(song.path);
    }
    StopAndEmpty();
    Restore(kept);
    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3}));
    EXPECT_EQ(ButtonLayout(), Layout::Paused);
    EXPECT_NEAR(Active().position(), kept.placeSeconds - 2.0, 1e-9);
}

TEST_F(ResumeKeeperTest, WithResumeOffNothingIsHandedOn)
{
    settings.resume = 0;
    ShowList();
    keeper.Start();
    ClickLine(0);
    ClickLine(1);
    TickAndCheck(100);
    keeper.End();
    EXPECT_TRUE(posted.empty());
}

TEST_F(ResumeKeeperTest, NothingIsHandedOnWhileASongChangeIsHalfDone)
{
    ShowList();
    keeper.Start();
    ClickLine(0);
    ClickLine(1);
    TickAndCheck(70);
    const std::size_t before = posted.size();
    // Checks that come in the middle of the title's flight would see a half-changed state:
    // the old song still current, at the new song's place.
    pump.stepHook = [this] { keeper.Check(); };
    Transport(3);  // skip to song 2
    pump.stepHook = {};
    EXPECT_EQ(posted.size(), before);
    keeper.Check();
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back().current->path, "/m/2.mp3");
    EXPECT_TRUE(posted.back().queue.empty());
}

// --- Restarts in a row -----------------------------------------------------------------------

class RestartsTest : public ResumeTest {
protected:
    /// One run: the kept state comes back, the keeper hands on what changes during `ticks`
    /// ticks, and the run is killed. Returns the last state handed on, as the disk keeps it.
    ResumeState RunAndKill(const ResumeState& kept, int ticks)
    {
        Restore(kept);
        std::vector<ResumeState> posted;
        ResumeKeeper keeper(engine, [&posted](ResumeState s) { posted.push_back(std::move(s)); });
        keeper.Start();
        keeper.Check();
        for (int i = 0; i < ticks; ++i) {
            Tick();
            keeper.Check();
        }
        ResumeState last = posted.empty() ? ResumeState{} : posted.back();
        if (last.current) {
            last.current = KeptPath(last.current->path);
        }
        for (auto& song : last.queue) {
            song = KeptPath(song.path);
        }
        if (!engine.Idle()) {
            engine.Active().stop();
        }
        StopAndEmpty();
        return last;
    }
};

TEST_F(RestartsTest, KillsInARowKeepThePlaceThatWasKept)
{
    // Each run is killed 1.5 s after its start, before the song is back at its kept place;
    // the kills come minutes apart, as a flaky machine's do.
    ResumeState kept = KeptState(3, 9.7, {4}, RunEnd::Running);
    for (int kill = 1; kill <= 50; ++kill) {
        now += 10 * 60;
        kept = RunAndKill(kept, 15);
        ASSERT_TRUE(kept.current.has_value()) << "kill " << kill;
        ASSERT_EQ(kept.current->path, "/m/3.mp3") << "kill " << kill;
        ASSERT_NEAR(kept.placeSeconds, 9.7, 1e-9) << "kill " << kill;
    }
    // Once the song has played back to it, its place moves on as usual.
    now += 10 * 60;
    kept = RunAndKill(kept, 80);
    EXPECT_NEAR(kept.placeSeconds, 14.7, 0.15);
}

TEST_F(RestartsTest, TheThirdRestartInOneSongWithinFiveMinutesPlaysTheNextSong)
{
    const struct {
        const char* what;
        std::vector<std::int64_t> killsAfter;  ///< seconds from each start to the kill
        bool queued;                          ///< a song waits in the queue
        bool autoPlay;
        int expected;  ///< the song playing after the last restart; 0: idle
    } cases[] = {
        {"three restarts in two minutes: the queued song", {60, 60}, true, false, 4},
        {"two restarts: the song still comes back", {60}, true, false, 3},
        {"the restarts spread over more than five minutes", {200, 200}, true, false, 3},
        {"nothing queued, Play on on: a picked song", {60, 60}, false, true, -1},
        {"nothing queued, Play on off: it rests", {60, 60}, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.autoPlay = c.autoPlay ? 1 : 0;
        ShowList();
        diagnostics.str("");
        std::vector<int> queue;
        if (c.queued) {
            queue.push_back(4);
        }
        ResumeState kept = KeptState(3, 50.0, queue, RunEnd::Running);
        for (const std::int64_t seconds : c.killsAfter) {
            kept = RunAndKill(kept, 20);
            now += seconds;
        }
        ASSERT_EQ(kept.current->path, "/m/3.mp3");
        Restore(kept);
        if (c.expected == 0) {
            EXPECT_TRUE(engine.Idle());
        } else if (c.expected > 0) {
            EXPECT_EQ(state.CurrentSong, c.expected);
        } else {
            EXPECT_NE(state.CurrentSong, 3);
            EXPECT_FALSE(engine.Idle());
        }
        const std::string said = diagnostics.str();
        const bool passedOver = c.expected != 3;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), passedOver ? 1 : 0) << said;
        if (passedOver) {
            EXPECT_NE(said.find("/m/3.mp3"), std::string::npos) << said;
            if (!engine.Idle()) {
                EXPECT_DOUBLE_EQ(Active().position(), 0.0);
                EXPECT_TRUE(Active().Playing());
            }
        }
        ExpectConsistent();
        if (!engine.Idle()) {
            engine.Active().stop();
        }
        StopAndEmpty();
        now += 3600;
    }
}

TEST_F(RestartsTest, AQuitEndsTheCountOfRestarts)
{
    ResumeState kept = KeptState(3, 50.0, {4}, RunEnd::Running);
    kept = RunAndKill(kept, 20);
    kept = RunAndKill(kept, 20);
    kept.end = RunEnd::Quit;  // the user quit, and the next runs crash again
    kept = RunAndKill(kept, 0);
    kept = RunAndKill(kept, 0);
    Restore(kept);
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_EQ(diagnostics.str(), "");
}

// --- What Play on played ---------------------------------------------------------------------

TEST_F(ResumeKeeperTest, PlayOnRemembersWhatPlayedAcrossARestart)
{
    settings.autoPlay = 1;
    AddSongs(92, 3.0);  // songs 9 .. 100
    ShowList();
    keeper.Start();

    // What the keeper hands on: the songs started, the oldest first.
    ClickLine(0);
    ClickLine(1);
    TickUntil([&] { return state.CurrentSong == 2; });
    keeper.Check();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().recent, (std::vector<std::string>{"/m/1.mp3", "/m/2.mp3"}));
}

TEST_F(ResumeTest, AfterARestartPlayOnAvoidsTheSongsPlayedBeforeIt)
{
    settings.autoPlay = 1;
    AddSongs(92, 3.0);  // songs 9 .. 100
    ShowList();
    // Songs 11 .. 50 played last, song 50 the last: a list of 100 avoids its last 50 starts,
    // so none of them comes back within the next ten.
    ResumeState kept = KeptState(50, 1.0, {}, RunEnd::Running);
    for (int song = 11; song <= 50; ++song) {
        kept.recent.push_back(library.catalogue.song(song).filePath);
    }
    kept.recent.push_back("/m/no longer there.mp3");
    Restore(kept);
    ASSERT_EQ(state.CurrentSong, 50);
    for (int change = 0; change < 10; ++change) {
        const int before = state.CurrentSong;
        TickUntil([&] { return state.CurrentSong != before || engine.Idle(); }, 2100);
        ASSERT_FALSE(engine.Idle());
        EXPECT_TRUE(state.CurrentSong < 11 || state.CurrentSong > 50)
            << "change " << change << ": song " << state.CurrentSong;
    }
    EXPECT_EQ(diagnostics.str(), "") << "a song played once that is gone is no news";
}

// --- The file at the start ----------------------------------------------------------------

TEST_F(ResumeTest, ADamagedStateFileIsLeftOutWithOneLine)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "resume.dat";
    std::string text = SerializeResumeState(KeptState(1, 10.0, {2}, RunEnd::Running));
    text[text.size() / 2] ^= 1;
    WriteBytes(file, text);
    RestoreSessionFromFile(engine, file, diagnostics);
    EXPECT_TRUE(engine.Idle());
    const std::string said = diagnostics.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("is damaged"), std::string::npos) << said;

    // A named pipe or a folder in its place is refused at once, with one line.
    for (const auto& kind : NotPlainFiles()) {
        const auto other = home.Path() / kind.what;
        kind.make(other);
        ASSERT_TRUE(EndsWithin(10, [&] {
            std::ostringstream ignored;
            RestoreSessionFromFile(engine, other, ignored);
        })) << kind.what << ": the read waited";
        std::ostringstream told;
        RestoreSessionFromFile(engine, other, told);
        EXPECT_TRUE(engine.Idle());
        EXPECT_EQ(told.str(), "reduduz: cannot read the resume state " + other.string() +
                                  " (Not a plain file); starting without it\n");
    }

    // No file at all: a first start, nothing to say.
    std::ostringstream quiet;
    RestoreSessionFromFile(engine, home.Path() / "none.dat", quiet);
    EXPECT_EQ(quiet.str(), "");
    EXPECT_TRUE(engine.Idle());
}

}  // namespace
}  // namespace reduduz::test
