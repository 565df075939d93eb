// The 17 lines over the song list: page drawing, the arrows, fast paging on the tick, the
// click guard, the count line and the song information of the line under the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen/SongInfo.h"
#include "tests/screen/ListFixture.h"

namespace reduduz {
namespace {

using test::Numbered;

/// What the lines show for a list of n numbered songs by artist, from item `start` on.
std::vector<std::string> PageOf(int n, int start)
{
    std::vector<std::string> lines;
    for (int i = 0; i < SelectionList::LineCount; ++i) {
        const int song = start + i + 1;
        lines.push_back(song <= n ? Numbered("Artist", song) + " - " + Numbered("Title", song) : "");
    }
    return lines;
}

class SelectionListTest : public test::ListFixture {};

TEST_F(SelectionListTest, PageShowsTrimmedTextWithoutNumberAndBlanksPastTheEnd)
{
    struct Case {
        int n;
        int start;
    };
    for (const Case c : {Case{0, 0}, Case{16, 0}, Case{17, 0}, Case{18, 1}, Case{40, 23}, Case{40, 30}}) {
        SCOPED_TRACE(testing::Message() << c.n << " songs from " << c.start);
        library.catalogue.songs.clear();
        FillNumbered(c.n);
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().ShowSongPage(c.start);
        EXPECT_EQ(Lines(), PageOf(c.n, c.start));
    }
}

TEST_F(SelectionListTest, ArrowsMoveWithinTheList)
{
    struct Case {
        int n;
        int arrow;  // pfeilbutton1(arrow)
        int from;
        int to;
        bool redrawn;
    };
    const Case cases[] = {
        // An empty list: only a page back redraws, and it stays at 0.
        {0, 0, 0, 0, false}, {0, 1, 0, 0, false}, {0, 2, 0, 0, false}, {0, 3, 0, 0, true},
        // Up to 17 items nothing moves forward; a page back redraws the same page.
        {16, 0, 0, 0, false}, {16, 2, 0, 0, false}, {16, 3, 0, 0, true},
        {17, 0, 0, 0, false}, {17, 2, 0, 0, false}, {17, 3, 0, 0, true},
        // 18 items: one page forward is clamped to n - 17.
        {18, 0, 0, 1, true}, {18, 0, 1, 1, false}, {18, 2, 0, 1, true}, {18, 2, 1, 1, false},
        {18, 1, 1, 0, true}, {18, 1, 0, 0, false},
        // A long list.
        {100, 2, 0, 17, true}, {100, 2, 80, 83, true}, {100, 2, 83, 83, false},
        {100, 0, 82, 83, true}, {100, 0, 83, 83, false},
        {100, 3, 50, 33, true}, {100, 3, 10, 0, true}, {100, 1, 50, 49, true},
        // The fast-paging arrows do nothing on release.
        {100, 4, 0, 0, false}, {100, 5, 50, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " songs, arrow " << c.arrow << " from " << c.from);
        library.catalogue.songs.clear();
        FillNumbered(c.n);
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(c.from);
        box.Selection().ShowSongPage(c.from);
        screen("auswahl", 16).SetCaption("not redrawn");

        Click("pfeilbutton1", c.arrow);

        EXPECT_EQ(box.Selection().Offset(), c.to);
        if (c.redrawn) {
            EXPECT_EQ(Lines(), PageOf(c.n, c.to));
        } else {
            EXPECT_EQ(Caption("auswahl(16)"), "not redrawn");
        }
    }
}

TEST_F(SelectionListTest, AtTheEndLineSixteenShowsTheLastItem)
{
    FillNumbered(50);
    ShowAllSongs();
    for (int i = 0; i < 5; ++i) {
        Click("pfeilbutton1", 2);
    }
    EXPECT_EQ(box.Selection().Offset(), 33);
    EXPECT_EQ(Caption("auswahl(16)"), "Artist 050 - Title 050");
}

TEST_F(SelectionListTest, HeldFastArrowPagesEveryTickEvenOutsideAndStopsAtTheEnds)
{
    FillNumbered(100);
    ShowAllSongs();
    const Element& forward = screen.Get("pfeilbutton1(4)");
    const Element& back = screen.Get("pfeilbutton1(5)");

    screen.MousePress(forward.rect.left + 10, forward.rect.top + 10, MouseButton::Left);
    screen.MouseMove(forward.rect.left + 10, forward.rect.top - 3000, 1);  // far off the button
    std::vector<int> offsets;
    for (int tick = 0; tick < 7; ++tick) {
        box.Zeit2Tick();
        offsets.push_back(box.Selection().Offset());
    }
    EXPECT_EQ(offsets, (std::vector<int>{17, 34, 51, 68, 83, 83, 83}));
    EXPECT_EQ(box.PfeilButtons().Pressed(4), 1);
    EXPECT_EQ(Lines(), PageOf(100, 83));
    screen.MouseRelease(forward.rect.left + 10, forward.rect.top - 3000, MouseButton::Left);
    box.Zeit2Tick();
    EXPECT_EQ(box.Selection().Offset(), 83);
    EXPECT_FALSE(box.Selection().FastPageBusy());

    screen.MousePress(back.rect.left + 10, back.rect.top + 10, MouseButton::Right);
    offsets.clear();
    for (int tick = 0; tick < 7; ++tick) {
        box.Zeit2Tick();
        offsets.push_back(box.Selection().Offset());
    }
    EXPECT_EQ(offsets, (std::vector<int>{66, 49, 32, 15, 0, 0, 0}));
    EXPECT_EQ(Lines(), PageOf(100, 0));
    screen.MouseRelease(back.rect.left + 10, back.rect.top + 10, MouseButton::Right);
    // Released inside: the fast arrows still do nothing on release.
    EXPECT_EQ(box.Selection().Offset(), 0);
}

// An animation disables the window while the user holds a fast arrow: that press ends there
// (its release never reaches the window), so the arrow must stop paging and look plain again
// rather than page on for the rest of the run.
TEST_F(SelectionListTest, FastArrowHeldWhileTheWindowIsDisabledStopsPaging)
{
    FillNumbered(100);
    ShowAllSongs();
    const Element& forward = screen.Get("pfeilbutton1(4)");
    screen.MousePress(forward.rect.left + 10, forward.rect.top + 10, MouseButton::Left);
    box.Zeit2Tick();
    ASSERT_EQ(box.Selection().Offset(), 17);

    screen.SetEnabled(false);
    screen.MouseRelease(forward.rect.left + 10, forward.rect.top + 10, MouseButton::Left);
    screen.SetEnabled(true);
    box.Selection().SetOffset(0);
    box.Zeit2Tick();

    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(box.PfeilButtons().Pressed(4), 0);
    EXPECT_TRUE(Shown("pfeilbutton1", 4));
    EXPECT_FALSE(Shown("pfeilbutton2", 4));
}

TEST_F(SelectionListTest, TickCountsTheClickGuardUpToTwelve)
{
    struct Case {
        int start;
        int ticks;
        int after;
    };
    for (const Case c : {Case{0, 1, 1}, Case{0, 11, 11}, Case{0, 12, 12}, Case{0, 40, 12},
                         Case{11, 1, 12}, Case{12, 5, 12}, Case{100, 5, 100}}) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.ticks << " ticks");
        box.Selection().SetClickGuardCounter(c.start);
        for (int i = 0; i < c.ticks; ++i) {
            box.Zeit2Tick();
        }
        EXPECT_EQ(box.Selection().ClickGuardCounter(), c.after);
    }
}

TEST_F(SelectionListTest, HoverShowsTheSongOfTheLine)
{
    AddSong("A No Genre", "x", 255, 59, 0);
    AddSong("B Rock", "y", 17, 3605, 12);
    AddSong("C Blues", "z", 0, 60, 1);
    AddSong("D Last genre", "w", 147, 7, 0);
    AddSong("E Just past", "v", 148, 0, 3);
    ShowAllSongs();
    struct Case {
        int line;
        const char* genre;
        const char* length;
        const char* plays;
    };
    const Case cases[] = {
        {0, " - unknown -", "0:59", "0"},
        {1, "Rock", "60:05", "12"},
        {2, "Blues", "1:00", "1"},
        {3, "Synthpop", "0:07", "0"},
        {4, " - unknown -", "0:00", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        const Element& line = screen.Get(IndexedName("auswahl", c.line));
        screen.MouseMove(line.rect.left + 5, line.rect.top + 5, 0);
        EXPECT_EQ(Caption("anzeige_genre"), c.genre);
        EXPECT_EQ(Caption("anzeige_laenge"), c.length);
        EXPECT_EQ(Caption("anzeige_counter"), c.plays);
    }
    // The information is worked out afresh on every move: a play since shows at once.
    library.catalogue.song(2).playCount = 13;
    const Element& line1 = screen.Get("auswahl(1)");
    screen.MouseMove(line1.rect.left + 5, line1.rect.top + 5, 0);
    EXPECT_EQ(Caption("anzeige_counter"), "13");
}

TEST_F(SelectionListTest, BlankLineShowsNothing)
{
    AddSong("Only", "Song", 17, 100, 4);
    ShowAllSongs();
    const Element& first = screen.Get("auswahl(0)");
    screen.MouseMove(first.rect.left + 5, first.rect.top + 5, 0);
    ASSERT_EQ(Caption("anzeige_genre"), "Rock");

    box.Selection().HoverLine(5);
    EXPECT_EQ(Caption("anzeige_genre"), "Rock");
    EXPECT_EQ(Caption("anzeige_laenge"), "1:40");
    EXPECT_EQ(Caption("anzeige_counter"), "4");
}

TEST(SongInfoTexts, UnknownNumberThrows)
{
    SongCatalogue catalogue;
    catalogue.songs.push_back(Song{"t", "a", 0, "", 0, 0});
    EXPECT_EQ(SongInfo(catalogue, 1).genre, "Blues");
    EXPECT_THROW((void)SongInfo(catalogue, 2), std::out_of_range);
}

TEST_F(SelectionListTest, RebuildSetsTheCountLineAndCaption)
{
    FillNumbered(120);
    AddSong("Odd", "One", 0);
    box.Selection().RebuildSongList(1, SortByTitle);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by title");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "121");
    EXPECT_EQ(Caption("anzahl_gesamt"), "121");
    // Genre position 27 is Blues: one song of 121.
    box.Selection().RebuildSongList(27, SortByArtist);
    EXPECT_EQ(Caption("anzeige_sort"), "only Blues, sorted by artist");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "1");
    EXPECT_EQ(Caption("anzahl_gesamt"), "121");
    const int width = screen.Get("anzahl_angezeigt").rect.width;
    ASSERT_GT(width, 0);
    EXPECT_EQ(screen.Get("text_songs").rect.left, 1095 + width);
    EXPECT_EQ(screen.Get("anzahl_gesamt").rect.left, 2115 + width);
    // Nothing selected: an empty list, the caption kept, the counts still set.
    box.Selection().RebuildSongList(5, SortByArtist);
    EXPECT_EQ(box.Selection().Count(), 0);
    EXPECT_EQ(Caption("anzeige_sort"), "only Blues, sorted by artist");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "0");
}

TEST_F(SelectionListTest, ChoiceOfNothingBeforeAnyListKeepsTheDesignCaption)
{
    box.Selection().RebuildSongList(200, SortByArtist);  // no groups
    EXPECT_EQ(Caption("anzeige_sort"), "-");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "0");
    EXPECT_EQ(Caption("anzahl_gesamt"), "0");
}

// A long build hands control to the event loop now and then, not once per song.
TEST_F(SelectionListTest, RebuildProcessesEventsAboutOncePerFrame)
{
    FillNumbered(20000);
    const auto start = std::chrono::steady_clock::now();
    box.Selection().RebuildSongList(1, SortByArtist);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(pump.processed, 1);
    EXPECT_LE(pump.processed, 1 + elapsed / std::chrono::milliseconds(16));
    EXPECT_EQ(box.Selection().Count(), 20000);
}

// The program lets `zeit2` sleep whenever a tick would change nothing: then nothing may be
// left for a tick to do.
TEST_F(SelectionListTest, Zeit2IsWantedOnlyWhileAnArrowIsHeldOrTheGuardCounts)
{
    FillNumbered(100);
    ShowAllSongs();
    SelectionList& list = box.Selection();
    list.SetClickGuardCounter(SelectionList::ClickGuardStart);
    EXPECT_FALSE(box.Zeit2Wanted());

    list.SetClickGuardCounter(0);  // a list click was taken
    int ticks = 0;
    while (box.Zeit2Wanted() && ticks < 100) {
        box.Zeit2Tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, SelectionList::ClickGuardLimit + 1);
    EXPECT_GT(list.ClickGuardCounter(), SelectionList::ClickGuardLimit);

    for (int arrow : {4, 5}) {
        const Element& e = screen.Get(IndexedName("pfeilbutton1", arrow));
        screen.MousePress(e.rect.left + 10, e.rect.top + 10, MouseButton::Left);
        EXPECT_TRUE(box.Zeit2Wanted()) << arrow;
        screen.MouseRelease(e.rect.left + 10, e.rect.top + 10, MouseButton::Left);
        EXPECT_FALSE(box.Zeit2Wanted()) << arrow;
    }
}

}  // namespace
}  // namespace reduduz
