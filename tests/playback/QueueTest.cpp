/*
 * Tests the play queue through the playback fixture. Songs are queued by clicking list lines and
 * removed by dragging an entry to the right, where it slides out. The suite also covers the
 * quick-cancel bar, the Extended-Mode drops that reorder the queue or play at once, and the drag
 * pointer. It further covers song information on hover and queueing from a search result. Tests
 * built on QueueByHand run once with the mouse and once with a finger, and every test drives the
 * screen through the same helper methods.
 */
#include <algorithm>

#include "catalogue/Formats.h"
#include "screen/MainLayout.h"
#include "tests/playback/PlaybackFixture.h"
#include "tests/playback/TouchHand.h"

namespace reduduz::test {
namespace {

// Adds helpers that build a playing song with a queue behind it and drag entries or list lines
// onto named elements.
class Queue : public PlaybackFixture {
protected:
    /// Song 1 playing, songs 2 .. n + 1 queued.
    void PlayAndQueue(int n)
    {
        AddSongs(n + 8, 120);
        ShowList();
        // The first click plays, since nothing plays yet; each later line is appended to the
        // queue, so slot i holds song i + 2.
        ClickLine(0);
        for (int line = 1; line <= n; ++line) {
            ClickLine(line);
        }
        ASSERT_EQ(state.QueueLength, n);
    }
    /// A point in the middle of an element's text, in window twips.
    std::pair<int, int> Middle(std::string_view name) const
    {
        const Element& e = screen.Get(name);
        return {e.rect.left + e.rect.width / 2, e.rect.top + e.rect.height / 2};
    }
    /// Drags queue entry k and drops it on element `target`.
    void DropEntryOn(int k, std::string_view target, MouseButton button = MouseButton::Left)
    {
        const auto [x, y] = Middle(target);
        // Presses 10 twips in from the entry's left edge and 20 down, so the press lands inside
        // the entry.
        Drag(IndexedName("playlist", k), 10, 20, x, y, button);
    }
    void DropLineOn(int line, std::string_view target)
    {
        // Drag skips the click guard that ClickLine waits out, so a drag from a list line has to
        // let the `zeit2` ticks pass itself.
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        const auto [x, y] = Middle(target);
        Drag(IndexedName("auswahl", line), 10, 20, x, y);
    }
};

// Dragged by the mouse and by a finger on a touch screen alike.
class QueueByHand : public Queue, public ::testing::WithParamInterface<Means> {
protected:
    void SetUp() override
    {
        // Only the touch parameter swaps the hand; the mouse case keeps the fixture's ModelMouse,
        // so both run the same test body.
        if (GetParam() == Means::Touch) {
            TakeHand(std::make_unique<TouchHand>(screen));
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Means, QueueByHand, ::testing::Values(Means::Mouse, Means::Touch),
                         ::testing::PrintToStringParamName());

TEST_P(QueueByHand, AnEntryDraggedToTheRightSlidesOutAndTheRestMoveUp)
{
    PlayAndQueue(5);
    const int home = screen.Get("playlist(2)").rect.left;
    int lastLeft = 0;
    // Records slot 2's left edge after each animation step, so that once the drag returns,
    // lastLeft holds where the last step left it.
    pump.stepHook = [&] { lastLeft = screen.Get("playlist(2)").rect.left; };
    DragOut(2);
    // The slide must get within one step of its end before the slot is put back.
    EXPECT_GT(lastLeft, PlayQueue::SlideEnd - PlayQueue::SlideStep);
    // After the slide, the slot is back at its home position and shows the next song.
    EXPECT_EQ(screen.Get("playlist(2)").rect.left, home);
    // Slot 2 held song 4; removing it moves songs 5 and 6 up.
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(Caption("playlist", 3), ListText(6));
    EXPECT_EQ(Caption("playlist", 4), "");
    ExpectCaptionsMirrorQueue();
    EXPECT_FALSE(playback.Queue().QueueSlideBusy());
}

TEST_F(Queue, LongTitlesLeaveRoomToTheirRightForTheRemovingRelease)
{
    // List texts of the full 63 characters, too long for the lower slots of the curve.
    AddSongs(8, 120);
    // The added text makes each list text long enough that the lower slots would overflow without
    // the layout keeping room.
    for (Song& song : library.catalogue.songs) {
        song.title += " of a very long name, longer than it fits";
    }
    ShowList();
    ClickLine(0);
    for (int line = 1; line <= QueueSlots; ++line) {
        ClickLine(line);
    }
    ASSERT_EQ(state.QueueLength, QueueSlots);
    // A release 59 pixels before the screen's edge lies in the room that stays free.
    constexpr int DropRoom = 60 * TwipsPerPixel;
    // 60 pixels of room less one pixel: the release lands 59 pixels before the design width,
    // inside the room each entry must leave free.
    constexpr int ReleaseX = DesignWidthTwips - DropRoom + TwipsPerPixel;
    // Works from the last slot down, so after each removal the queue length equals the slot index
    // just emptied.
    for (int k = QueueSlots - 1; k >= 0; --k) {
        SCOPED_TRACE(k);
        const Element& e = screen.Get(IndexedName("playlist", k));
        EXPECT_LE(e.rect.left + e.rect.width, DesignWidthTwips - DropRoom);
        const int song = state.Queue[static_cast<std::size_t>(k)];
        Drag(e.name, 10, e.rect.height / 2, ReleaseX, e.rect.top + e.rect.height / 2);
        EXPECT_EQ(state.QueueLength, k);
        // The song must be gone from every slot, not just moved.
        EXPECT_EQ(std::count(state.Queue.begin(), state.Queue.end(), song), 0);
        ExpectCaptionsMirrorQueue();
    }
}

TEST_P(QueueByHand, ReleasesThatDoNotRemove)
{
    PlayAndQueue(3);
    const Element& e = screen.Get("playlist(1)");
    struct Case {
        const char* what;
        int x, y;  // release point relative to the entry
    };
    // None of these releases may remove: a short move stays on the entry, and the two far-right
    // releases lie outside the entry's row.
    for (const Case c : {Case{"a plain click", 20, e.rect.height / 2}, Case{"right, but above the row", e.rect.width + 100, -10},
                         Case{"right, but below the row", e.rect.width + 100, e.rect.height + 10}}) {
        SCOPED_TRACE(c.what);
        // Each case presses the same entry again; this works because no case changes the queue.
        hand->Press(e.rect.left + 20, e.rect.top + 20, MouseButton::Left);
        hand->Move(e.rect.left + c.x, e.rect.top + c.y, static_cast<unsigned>(MouseButton::Left));
        hand->Release(e.rect.left + c.x, e.rect.top + c.y, MouseButton::Left);
        EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 4}));
    }
}

TEST_P(QueueByHand, QuickCancelTakesBackTheSongQueuedLast)
{
    // Turns quick cancel on; without it no bar shows.
    settings.cancel = 1;
    PlayAndQueue(3);
    EXPECT_TRUE(Shown("cancelbalken"));
    EXPECT_EQ(screen.Get("cancelbalken").rect.width, PlaybackEngine::CancelBarWidth);
    Tick(10);
    // After 10 of the 50 ticks the expected width is 40/50 of 2190, shrinking in step with the
    // ticks left.
    EXPECT_EQ(screen.Get("cancelbalken").rect.width, 2190 * 40 / 50);
    // The click takes back song 4, the last queued, and hides the bar at once.
    ClickButton("cancelbalken");
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3}));
    ExpectCaptionsMirrorQueue();
    EXPECT_FALSE(Shown("cancelbalken"));
    EXPECT_EQ(state.CancelBarActive, 0);
}

TEST_F(Queue, TheCancelBarIsGoneFiftyTicksAfterTheLastQueueing)
{
    settings.cancel = 1;
    PlayAndQueue(1);
    // Each new queueing, 20 ticks after the last, resets the bar to its full width instead of
    // letting it run down.
    for (int line = 2; line <= 5; ++line) {
        Tick(20);
        ClickLine(line);
        EXPECT_EQ(screen.Get("cancelbalken").rect.width, PlaybackEngine::CancelBarWidth);  // restarted
    }
    // The count runs from the last queueing: the bar still shows after 49 ticks and goes on the
    // 50th.
    Tick(49);
    EXPECT_TRUE(Shown("cancelbalken"));
    Tick();
    EXPECT_FALSE(Shown("cancelbalken"));
    EXPECT_EQ(state.CancelBarActive, 0);
}

TEST_F(Queue, WithoutQuickCancelNoBarShows)
{
    // The fixture leaves `cancel` unset here, so queueing shows no bar.
    PlayAndQueue(2);
    EXPECT_FALSE(Shown("cancelbalken"));
}

// --- Extended-Mode -------------------------------------------------------------------------

TEST_P(QueueByHand, ReorderByDroppingAnEntryOnAnother)
{
    // Drops onto the queue or title act only in Extended-Mode.
    settings.extendedMode = 1;
    struct Case {
        int from, to;
        std::vector<int> order;
    };
    // The dropped entry takes the target's slot and the entries between shift toward its old slot:
    // 0 onto 3 turns 2,3,4,5 into 3,4,5,2.
    for (const Case& c : {Case{0, 3, {3, 4, 5, 2}}, Case{3, 0, {5, 2, 3, 4}}, Case{1, 2, {2, 4, 3, 5}}}) {
        SCOPED_TRACE(std::to_string(c.from) + " onto " + std::to_string(c.to));
        // Only the first case builds the catalogue; the later ones reuse it.
        if (library.catalogue.SongCount() == 0) {
            PlayAndQueue(4);
        }
        // Back to songs 2, 3, 4, 5.
        for (int slot = 0; slot < 4; ++slot) {
            // Removing slot 0 four times empties the queue, then the engine re-queues songs 2 to 5
            // directly, so each case starts from the same order.
            engine.RemoveFromQueue(0);
        }
        for (int song = 2; song <= 5; ++song) {
            engine.CommitArriving(engine.ShowArriving(song, ListText(song)));
        }
        DropEntryOn(c.from, IndexedName("playlist", c.to));
        EXPECT_EQ(QueuedSongs(), c.order);
        ExpectCaptionsMirrorQueue();
        // After a drop the drag pointer must be back at 0.
        EXPECT_EQ(screen.Pointer(), 0);
    }
}

TEST_F(Queue, DropsOnTheTitle)
{
    settings.extendedMode = 1;
    PlayAndQueue(3);
    // A list line on the title: that song replaces the current one; the queue stays.
    DropLineOn(6, "aktuell");
    EXPECT_EQ(state.CurrentSong, 7);
    EXPECT_EQ(Caption("aktuell"), ListText(7));
    EXPECT_EQ(Active().file, "/m/7.mp3");
    // The dropped song loads on the other player, which becomes active, while player 0 stops.
    EXPECT_EQ(state.ActivePlayer, 1);
    EXPECT_FALSE(players[0].Playing());
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(engine.ZeitEnabled());
    EXPECT_TRUE(screen.Enabled());

    // A queue entry on the title: it plays at once and leaves the queue.
    DropEntryOn(1, "aktuell");
    EXPECT_EQ(state.CurrentSong, 3);
    EXPECT_EQ(Caption("aktuell"), ListText(3));
    EXPECT_EQ(Active().file, "/m/3.mp3");
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 4}));
    ExpectCaptionsMirrorQueue();
    EXPECT_EQ(library.catalogue.song(3).playCount, 1);
    EXPECT_TRUE(screen.Enabled());
}

TEST_F(Queue, ABrokenEntryDroppedOnTheTitleLeavesTheQueue)
{
    settings.extendedMode = 1;
    PlayAndQueue(3);
    // Slot 1 holds song 3, whose file now fails to load.
    Break(3);
    DropEntryOn(1, "aktuell");
    EXPECT_EQ(Caption("fehlerinfo"), "mp3-error");
    // After the error the engine plays slot 0 (song 2), so both song 3 and song 2 leave the queue
    // and only song 4 remains.
    EXPECT_EQ(state.CurrentSong, 2);  // the recovery plays slot 0
    EXPECT_EQ(QueuedSongs(), std::vector<int>{4});
    ExpectCaptionsMirrorQueue();
    EXPECT_TRUE(screen.Enabled());
}

TEST_F(Queue, WithoutExtendedModeDragsDoNothing)
{
    // Without Extended-Mode the same drops change neither the current song nor the queue, and the
    // pointer never changes.
    PlayAndQueue(3);
    DropLineOn(6, "aktuell");
    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_EQ(state.QueueLength, 3);
    DropEntryOn(0, "aktuell");
    DropEntryOn(0, "playlist(2)");
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(screen.Pointer(), 0);
}

TEST_F(Queue, TheDragPointerSaysWhatADropWouldDo)
{
    PlayAndQueue(3);
    // Presses, moves with the given buttons held and reads the pointer. It then releases at the
    // press point and resets the pointer, so each probe leaves the queue and pointer as they were.
    const auto pointerAt = [&](std::string_view from, int toX, int toY, unsigned held) {
        const Element& e = screen.Get(from);
        screen.MousePress(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
        screen.MouseMove(toX, toY, held);
        const int pointer = screen.Pointer();
        screen.MouseRelease(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
        screen.SetPointer(0);
        return pointer;
    };
    const Element& entry = screen.Get("playlist(0)");
    const auto [titleX, titleY] = Middle("aktuell");
    const auto [otherX, otherY] = Middle("playlist(2)");
    const auto [blankX, blankY] = Middle("label4");
    const unsigned left = static_cast<unsigned>(MouseButton::Left);
    const unsigned right = static_cast<unsigned>(MouseButton::Right);

    settings.extendedMode = 0;
    // With Extended-Mode off even the title gives 0.
    EXPECT_EQ(pointerAt("playlist(0)", titleX, titleY, left), 0);
    settings.extendedMode = 1;
    // Probes four targets: right of the entry's own row gives 2, the title 3, another entry 1 and
    // a blank label 0.
    EXPECT_EQ(pointerAt("playlist(0)", entry.rect.left + entry.rect.width + 50, entry.rect.top + 10, left), 2);
    EXPECT_EQ(pointerAt("playlist(0)", titleX, titleY, left), 3);
    EXPECT_EQ(pointerAt("playlist(0)", otherX, otherY, left), 1);
    EXPECT_EQ(pointerAt("playlist(0)", blankX, blankY, left), 0);
    // The pointer is preset to 3; a move with only the right button held must leave it unchanged.
    screen.SetPointer(3);
    EXPECT_EQ(pointerAt("playlist(0)", otherX, otherY, right), 3) << "only the left button drags";
    screen.SetPointer(0);
    // A list line dragged onto the title gives the same pointer as a queue entry.
    EXPECT_EQ(pointerAt("auswahl(5)", titleX, titleY, left), 3);
    EXPECT_EQ(pointerAt("auswahl(5)", blankX, blankY, left), 0);
}

TEST_F(Queue, SongInformationOfTheCurrentAndTheQueuedSongs)
{
    AddSong(61, 0);   // Blues
    AddSong(125, 1);  // Classic Rock
    ShowList();
    ClickLine(0);
    ClickLine(1);
    ClickLine(1);
    const auto [tx, ty] = Middle("aktuell");
    screen.MouseMove(tx, ty, 0);
    EXPECT_EQ(Caption("anzeige_genre2"), "Blues");
    // 61 s shows as 1:01. Song 1 has been played once, while song 2, only queued, has a count of
    // 0.
    EXPECT_EQ(Caption("anzeige_laenge2"), "1:01");
    EXPECT_EQ(Caption("anzeige_counter2"), "1");
    const auto [qx, qy] = Middle("playlist(1)");
    screen.MouseMove(qx, qy, 0);
    EXPECT_EQ(Caption("anzeige_genre2"), "Classic Rock");
    EXPECT_EQ(Caption("anzeige_laenge2"), "2:05");
    EXPECT_EQ(Caption("anzeige_counter2"), "0");
}

// A search result is a list like any other: a line plays or queues the song it shows.
TEST_F(Queue, ALineOfASearchResultQueuesItsSong)
{
    AddSongs(30, 120);
    ShowList();
    box.Search().Type("title 02");  // 2 and 20 .. 29
    box.Search().Keep();
    ASSERT_EQ(Caption("auswahl", 1), "Artist 020 - Title 020");
    ClickLine(0);  // plays song 2
    ClickLine(3);  // queues song 22
    ClickButton("genrebutton1(3)");  // the result by title
    ASSERT_EQ(Caption("anzeige_sort"), "search \"title 02\", sorted by title");
    ClickLine(10);  // queues song 29
    EXPECT_EQ(Caption("aktuell"), "Artist 002 - Title 002");
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{22, 29}));
    EXPECT_EQ(Caption("playlist", 0), "Artist 022 - Title 022");
}

TEST_F(Queue, AClickDuringAListRebuildIsDropped)
{
    AddSongs(30, 120);
    box.Selection().RebuildSongList(1, SortByArtist);
    box.Filters().ShowGenrePage();
    box.Selection().ShowSongPage(0);
    // The click on line 2 arrives while the list is sorted anew by title; the window runs it
    // at its next pass of the event loop.
    bool pending = false;
    pump.hook = [&] {
        if (pending) {
            pending = false;
            ClickLine(2);
        } else if (box.Selection().Rebuilding()) {
            pending = true;
        }
    };
    ClickButton("genrebutton1(3)");
    ASSERT_EQ(Caption("auswahl", 2), "Title 003 - Artist 003");
    // One more pass, so a click still armed when the choice returns runs now.
    pump.ProcessEvents();  // the event loop after the choice
    pump.hook = nullptr;
    // However the click arrived, no song may have started and the window must take input again.
    EXPECT_EQ(Caption("aktuell"), NoSongText);
    EXPECT_FALSE(engine.ZeitEnabled());
    EXPECT_TRUE(screen.Enabled());
}

}  // namespace
}  // namespace reduduz::test
