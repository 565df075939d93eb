// Playing on when the queue runs out (`Auto-Play`): the pick and its rules on their own, then
// the engine with the setting on, on fake players.
#include "tests/playback/PlaybackFixture.h"

#include <algorithm>
#include <deque>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "playback/AutoPlay.h"
#include "playback/FlyLabel.h"

namespace reduduz {
namespace {

/// A list of the given song numbers, in that order.
class ListOf : public AutoPlaySource {
public:
    explicit ListOf(std::vector<int> songs) : songs_(std::move(songs)) {}
    bool Ready() const override { return true; }
    int Count() const override { return static_cast<int>(songs_.size()); }
    int SongAt(int item) const override { return songs_.at(static_cast<std::size_t>(item)); }
    std::string TextAt(int item) const override { return "song " + std::to_string(SongAt(item)); }

private:
    std::vector<int> songs_;
};

std::vector<int> Numbers(int from, int to)
{
    std::vector<int> songs;
    for (int n = from; n <= to; ++n) {
        songs.push_back(n);
    }
    return songs;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(AutoPlayPick, AvoidsTheRecentSongsAndThoseThatFailed)
{
    const struct {
        const char* what;
        std::vector<int> list;
        std::vector<int> started;  ///< oldest first
        std::vector<int> failed;
        std::vector<int> allowed;  ///< the songs a pick may give; empty: no pick
    } cases[] = {
        {"an empty list", {}, {}, {}, {}},
        {"one song: half the list is none, so it repeats", {7}, {7}, {}, {7}},
        {"four songs: the last two played are avoided", Numbers(1, 4), {1, 2, 3}, {}, {1, 4}},
        {"a long list: the last 50 played are avoided", Numbers(1, 120), Numbers(1, 55), {}, Join(Numbers(1, 5), Numbers(56, 120))},
        {"a shorter list: the last half of it", Numbers(1, 60), Numbers(1, 55), {}, Join(Numbers(1, 25), Numbers(56, 60))},
        {"failed songs never come back", Numbers(1, 4), {}, {2, 3}, {1, 4}},
        {"every song failed", Numbers(1, 3), {}, {1, 2, 3}, {}},
        {"only recent songs left", Numbers(1, 6), {1, 2, 3}, {4, 5, 6}, {}},
        {"songs of another list played meanwhile do not count", Numbers(1, 4), {90, 91, 92, 93}, {}, Numbers(1, 4)},
    };
    for (const auto& c : cases) {
        const ListOf list(c.list);
        std::set<int> seen;
        for (std::uint32_t seed = 0; seed < 2000; ++seed) {
            AutoPlay autoPlay(seed);
            for (int song : c.started) {
                autoPlay.Started(song);
            }
            for (int song : c.failed) {
                autoPlay.Failed(song);
            }
            const std::optional<int> item = autoPlay.Pick(list);
            if (c.allowed.empty()) {
                EXPECT_FALSE(item) << c.what;
                break;
            }
            ASSERT_TRUE(item) << c.what;
            seen.insert(list.SongAt(*item));
        }
        if (!c.allowed.empty()) {
            // Every allowed song comes up over many seeds, and nothing else does.
            EXPECT_EQ(seen, std::set<int>(c.allowed.begin(), c.allowed.end())) << c.what;
        }
    }
}

TEST(AutoPlayPick, WhenEverySongLeftIsRecentTheOneStartedLongestAgoComesBack)
{
    const struct {
        const char* what;
        std::vector<int> list;
        std::vector<int> started;  ///< oldest first
        std::vector<int> failed;
        std::optional<int> song;   ///< the song picked; nullopt: none
    } cases[] = {
        {"the oldest of the recent songs", {1, 2, 3}, {2, 3, 1}, {}, 2},
        {"a song never started is older than any", {1, 2, 3}, {1, 3}, {}, 2},
        {"a failed song never comes back", {1, 2, 3}, {2, 3, 1}, {2}, 3},
        {"a song started again counts from its last start", {1, 2}, {1, 2, 1}, {}, 2},
        {"every song failed", {1, 2}, {1, 2}, {1, 2}, std::nullopt},
        {"an empty list", {}, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        AutoPlay autoPlay(1);
        for (int song : c.started) {
            autoPlay.Started(song);
        }
        for (int song : c.failed) {
            autoPlay.Failed(song);
        }
        const ListOf list(c.list);
        const std::optional<int> item = autoPlay.PickLeastRecent(list);
        EXPECT_EQ(item ? std::optional<int>(list.SongAt(*item)) : std::nullopt, c.song) << c.what;
    }
}

TEST(AutoPlayPick, RemembersTheLastFiftyDifferentSongsOldestFirst)
{
    AutoPlay autoPlay(1);
    for (int song = 1; song <= 60; ++song) {
        autoPlay.Started(song);
    }
    autoPlay.Started(30);  // again: it moves to the newest place, and is remembered once
    std::vector<int> expected = Join(Numbers(11, 29), Numbers(31, 60));
    expected.push_back(30);
    EXPECT_EQ(autoPlay.Recent(), expected);
}

class AutoPlayEngine : public test::PlaybackFixture {
protected:
    AutoPlayEngine() { settings.autoPlay = 1; }

    /// The list of one genre, its first page shown.
    void ShowGenre(std::uint8_t genre)
    {
        const auto& names = GenreList();
        const auto at = std::find_if(names.begin(), names.end(),
                                     [genre](const std::string& item) { return TrailingNumber(item) == genre; });
        ASSERT_NE(at, names.end());
        box.Selection().RebuildSongList(static_cast<ListSelector>(10 + (at - names.begin())), SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
    }
    /// Ticks until the current song has changed (or `limit` ticks); returns the new one.
    int NextSong(int limit = 2000)
    {
        const int before = state.CurrentSong;
        TickUntil([&] { return state.CurrentSong != before || engine.Idle(); }, limit);
        return engine.Idle() ? 0 : state.CurrentSong;
    }
    int TotalLoads() const { return players[0].loads + players[1].loads; }
    /// Auto-fading on (5 s before the end, over 4 s), eight songs of 30 s, the first playing.
    void PlayFirstOfEightWithCrossFades()
    {
        settings.fading = 1;
        settings.fadingStart = 5;
        settings.fadingLength = 4;
        AddSongs(8, 30);
        ShowList();
        ClickLine(0);
    }
};

TEST_F(AutoPlayEngine, PicksFromTheListInForceAvoidingRepeats)
{
    for (int i = 0; i < 10; ++i) {
        AddSong(3, 17);  // songs 1..10: the genre shown
        AddSong(3, 9);   // the other genre's songs, never to be picked
    }
    ShowGenre(17);
    ClickLine(0);
    std::deque<int> played{state.CurrentSong};
    for (int change = 0; change < 40; ++change) {
        const int song = NextSong();
        ASSERT_NE(song, 0) << "went idle after " << change << " picks";
        EXPECT_EQ(library.catalogue.song(song).genreCode, 17) << "song " << song;
        // Half the list of ten: none of the last five songs played comes again.
        EXPECT_EQ(std::find(played.begin(), played.end(), song), played.end()) << "song " << song;
        played.push_back(song);
        if (played.size() > 5) {
            played.pop_front();
        }
        EXPECT_EQ(Caption("aktuell"), ListText(song));
        ExpectConsistent();
    }
    EXPECT_EQ(Caption("tcounter"), "41");
}

TEST_F(AutoPlayEngine, AutomaticPicksCrossFadeAsQueuedSongsDo)
{
    PlayFirstOfEightWithCrossFades();
    const int first = state.CurrentSong;
    const int ticks = TickUntil([&] { return state.CrossFading == 1; });
    // The cross-fade starts 5 s before the end, as for a queued song, into a picked song
    // that has left the queue again.
    EXPECT_EQ(ticks, 250);
    EXPECT_NE(state.CurrentSong, first);
    EXPECT_EQ(state.QueueLength, 0);
    EXPECT_TRUE(Shown("anzeige_fading"));
    EXPECT_TRUE(Other().Playing());
    EXPECT_TRUE(Active().Playing());
    EXPECT_EQ(state.FadeReference, 25);
    TickUntil([&] { return state.CrossFading == 0; });
    EXPECT_FALSE(Other().Playing());
    EXPECT_EQ(Active().volume(), engine.UserVolume());
    ExpectConsistent();
}

TEST_F(AutoPlayEngine, AGuestsChoiceComesBeforeAnyPick)
{
    PlayFirstOfEightWithCrossFades();
    Tick(100);
    ClickLine(6);  // song 7, queued by a guest
    ASSERT_EQ(QueuedSongs(), std::vector<int>{7});
    EXPECT_EQ(NextSong(), 7);
    const int picked = NextSong();
    EXPECT_NE(picked, 0);
    EXPECT_NE(picked, 7);
    EXPECT_NE(picked, 1);
}

TEST_F(AutoPlayEngine, OnlyWhenNoSongAtAllCanPlayDoesItEndIdle)
{
    AddSongs(5, 3);  // songs 1..5
    ShowList();
    for (int song = 2; song <= 5; ++song) {
        Break(song);
    }
    ClickLine(0);
    // Every other song fails: song 1, the one that plays, comes again rather than silence.
    int loadsBefore = TotalLoads();
    TickUntil([&] { return TotalLoads() - loadsBefore == 5; }, 100);
    Tick();
    EXPECT_EQ(TotalLoads() - loadsBefore, 5) << "each broken song was tried once, then song 1";
    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_TRUE(Active().Playing());
    EXPECT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);
    ExpectConsistent();

    // Now it cannot play either: nothing is left, and the engine rests.
    Break(1);
    loadsBefore = TotalLoads();
    TickUntil([&] { return engine.Idle(); }, 100);
    ASSERT_TRUE(engine.Idle());
    EXPECT_EQ(TotalLoads() - loadsBefore, 1);
    ExpectConsistent();
    Tick(50);
    EXPECT_TRUE(engine.Idle());
}

TEST_F(AutoPlayEngine, WithTheSettingOffTheLastSongEndsIdleAsBefore)
{
    settings.autoPlay = 0;
    AddSongs(3, 3);
    ShowList();
    ClickLine(0);
    const int loads = TotalLoads();
    TickUntil([&] { return engine.Idle(); }, 100);
    EXPECT_TRUE(engine.Idle());
    EXPECT_EQ(TotalLoads(), loads);
    EXPECT_EQ(Caption("fehlerinfo"), "");
    ExpectConsistent();
}

TEST_F(AutoPlayEngine, AListWithNothingToPickPlaysOnFromAllSongs)
{
    const struct {
        const char* what;
        int genreSongs;   ///< songs of the genre shown (songs 1 .. n)
        bool breakGenre;  ///< they cannot play
    } cases[] = {
        {"a genre without songs", 0, false},
        {"a genre whose songs all fail", 3, true},
        {"a genre of one song that played", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        library.catalogue.songs.clear();
        files.clear();
        broken.clear();
        for (int n = 0; n < c.genreSongs; ++n) {
            AddSong(30, 17);
            if (c.breakGenre) {
                Break(n + 1);
            }
        }
        const int others = AddSong(30, 9);
        for (int n = 0; n < 5; ++n) {
            AddSong(30, 9);
        }
        ShowList();
        ClickLine(c.genreSongs == 1 ? 0 : 5);  // the genre's one song, or one of the others
        const int first = state.CurrentSong;
        ShowGenre(17);
        ASSERT_EQ(box.Selection().Count(), c.genreSongs);
        std::set<int> played{first};
        for (int change = 0; change < 6; ++change) {
            const int song = NextSong(500);
            ASSERT_NE(song, 0) << "went idle after " << change << " changes";
            if (c.genreSongs != 1) {
                EXPECT_GE(song, others);
            }
            played.insert(song);
            EXPECT_EQ(Caption("aktuell"), ListText(song));
            ExpectConsistent();
        }
        EXPECT_GE(played.size(), 4u) << "picked at random among all songs, avoiding the last ones";
        engine.Active().stop();
        engine.ResetToIdle();
    }
}

TEST_F(AutoPlayEngine, SkipAndFadeToNextPickTheNextSongWhenTheQueueIsEmpty)
{
    const struct {
        const char* what;
        int button;
        bool paused;
        bool crossFades;  ///< the new song fades in over the old one
    } cases[] = {
        {"skip", Transport::Skip, false, false},
        {"skip while paused", Transport::Skip, true, false},
        {"fade to next", Transport::FadeToNext, false, true},
        {"fade to next while paused", Transport::FadeToNext, true, false},
    };
    settings.fadingLength = 4;
    AddSongs(8, 30);
    ShowList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClickLine(0);
        Tick(20);
        if (c.paused) {
            PlaybackFixture::Transport(Transport::Pause);
        }
        const int before = state.CurrentSong;
        PlaybackFixture::Transport(c.button);
        ASSERT_FALSE(engine.Idle());
        EXPECT_NE(state.CurrentSong, before);
        EXPECT_EQ(state.QueueLength, 0);
        EXPECT_TRUE(Active().Playing());
        EXPECT_TRUE(state.Playing);
        EXPECT_EQ(ButtonLayout(), Layout::Running);
        EXPECT_EQ(state.CrossFading == 1, c.crossFades);
        EXPECT_EQ(Caption("aktuell"), ListText(state.CurrentSong));
        ExpectConsistent();
        Tick(50);
        EXPECT_EQ(state.CrossFading, 0);
        EXPECT_FALSE(players[static_cast<std::size_t>(1 - state.ActivePlayer)].Playing());
        engine.Active().stop();
        engine.ResetToIdle();
    }
}

TEST_F(AutoPlayEngine, ASongThatEndsFarShortOfItsListedLengthIsNotPickedAgain)
{
    const struct {
        const char* what;
        double seconds;  ///< what plays
        int listed;      ///< what the catalogue says
        bool junk;
    } kinds[] = {
        {"a few frames of a long song", 0.3, 180, true},
        {"less than half its length", 40.0, 90, true},
        {"under two seconds of sound", 1.5, 1, true},
        {"half its length is a song", 45.0, 90, false},
        {"longer than listed is a song", 12.0, 3, false},
    };
    for (const bool fading : {false, true}) {
        SCOPED_TRACE(fading ? "with cross-fades" : "without cross-fades");
        library.catalogue.songs.clear();
        files.clear();
        settings.fading = fading ? 1 : 0;
        settings.fadingStart = 5;
        settings.fadingLength = 4;
        // Each kind twice, so that a good song may come back once the others were played.
        for (int copy = 0; copy < 2; ++copy) {
            for (const auto& kind : kinds) {
                const int n = AddSong(kind.seconds);
                library.catalogue.song(n).lengthSeconds = kind.listed;
            }
        }
        ShowList();
        ClickLine(0);
        std::map<int, int> starts{{state.CurrentSong, 1}};
        for (int change = 0; change < 30; ++change) {
            const int song = NextSong(3000);
            ASSERT_NE(song, 0) << "went idle: the good songs play on";
            ++starts[song];
        }
        for (const auto& [song, count] : starts) {
            const auto& kind = kinds[static_cast<std::size_t>(song - 1) % std::size(kinds)];
            if (kind.junk) {
                EXPECT_EQ(count, 1) << kind.what << ", song " << song;
            } else {
                EXPECT_GT(count, 1) << kind.what << ", song " << song;
            }
        }
        EXPECT_EQ(Caption("fehlerinfo"), "") << "a song that played to its end is no error";
        engine.Active().stop();
        engine.ResetToIdle();
    }
}

TEST_F(AutoPlayEngine, AListOfJunkPlaysEachOnceThenRests)
{
    for (int n = 0; n < 6; ++n) {
        const int song = AddSong(0.4);
        library.catalogue.song(song).lengthSeconds = 200;
    }
    ShowList();
    ClickLine(0);
    const int loads = TotalLoads();
    TickUntil([&] { return engine.Idle(); }, 200);
    EXPECT_TRUE(engine.Idle());
    EXPECT_EQ(TotalLoads() - loads, 5);
    ExpectConsistent();
}

// A song of Play on queued while a clicked line flies back home (the song before ended then)
// does not take the place of the clicked song, which is shown arriving: both are kept.
TEST_F(AutoPlayEngine, APickDuringAClicksFlightHomeKeepsTheClickedSong)
{
    AddSongs(8, 30);
    ShowList();
    ClickLine(0);
    int steps = 0;
    bool ended = false;
    pump.stepHook = [&] {
        // The first leg has landed: the clicked song shows in its slot, not yet counted.
        if (++steps == FlightSteps + 1 && !ended) {
            ended = true;
            Active().setPosition(Active().duration());
            TickUntil([&] { return state.CurrentSong != 1; }, 50);
        }
    };
    ClickLine(1);
    pump.stepHook = nullptr;
    ASSERT_TRUE(ended);
    EXPECT_NE(state.CurrentSong, 1);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2}));
    ExpectConsistent();
}

}  // namespace
}  // namespace reduduz
