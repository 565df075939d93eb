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
        RestoreSession(engine, state, [this](const std::string& path) { return Identify(path); }, diagnostics);
    }

    std::set<std::string> gone;
    std::set<std::string> changed;
    std::ostringstream diagnostics;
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
