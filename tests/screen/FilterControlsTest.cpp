// The letter jumps, the sort pair, all songs, the genre/group mode, the paging of the names
// and a click on a name, driven by clicks on the main window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "tests/screen/ListFixture.h"

namespace reduduz {
namespace {

using test::Numbered;

/// The name the panel shows for genre list position p.
std::string GenreAt(int p)
{
    // The entry at list position p ends in a genre number, and that number indexes the name table,
    // so panel order and genre numbering differ: position 17 shows Blues, which the tests below
    // file as genre 0.
    return GenreNames()[static_cast<std::size_t>(TrailingNumber(GenreList()[static_cast<std::size_t>(p)]))];
}

// Builds the ten captions the name labels should show for a page starting at `from`, with a blank
// for each label past GenreCount, so a short last page can be compared whole.
std::vector<std::string> GenrePage(int from)
{
    std::vector<std::string> names;
    for (int p = from; p < from + 10; ++p) {
        names.push_back(p < GenreCount ? GenreAt(p) : "");
    }
    return names;
}

class FilterControlsTest : public test::ListFixture {
protected:
    // Builds `count` groups named Group 001 upward and hands them to SetGroups; the group test
    // below clears library.groups before each call.
    void NumberedGroups(int count)
    {
        std::vector<std::pair<std::string, std::string>> groups;
        // Each membership string has 18 flags, indexed by genre number: 'O' at index 17 puts Rock
        // in every group, and 'O' at index 0 puts Blues in group 1 only.
        for (int k = 1; k <= count; ++k) {
            // Every group holds Rock (genre 17), group 1 also Blues (genre 0).
            groups.emplace_back(Numbered("Group", k), std::string(k == 1 ? "O" : "-") + std::string(16, '-') + "O");
        }
        SetGroups(groups);
    }
    // Moves the pointer to an offset from the element's top-left corner with the given held-button
    // mask; the default of 1 makes it a drag, and 0 makes it a plain hover.
    void MoveOver(std::string_view name, int dx, int dy, unsigned held = 1)
    {
        const Element& e = screen.Get(name);
        screen.MouseMove(e.rect.left + dx, e.rect.top + dy, held);
    }
};

TEST_F(FilterControlsTest, LetterJumpsToTheFirstMatchAndKeepsAFullPage)
{
    // artist, title
    AddSong("1999 Band", "Party");
    AddSong("abba", "Waterloo");
    AddSong("Beatles", "Help");
    AddSong("beck", "Loser");
    AddSong("Cream", "Sunshine");
    for (int i = 1; i <= 30; ++i) {
        AddSong(Numbered("Mid", i), Numbered("Numbered", i));
    }
    AddSong("Xavier", "Alpha");
    AddSong("yello", "oh yeah");
    AddSong("Zappa", "Zomby");
    // The 38 items sort by artist as 1999 Band 0, abba 1, Beatles 2, beck 3, Cream 4, Mid 5 to 34,
    // Xavier 35, yello 36 and Zappa 37, and a page holds 17 lines.
    ShowAllSongs();  // 38 items; a full last page starts at 21

    struct Case {
        SortOrder order;
        char letter;
        int from;
        int to;
        const char* line0;  // nullptr: the page is not redrawn
    };
    const Case cases[] = {
        {SortByArtist, 'B', 0, 2, "Beatles - Help"},  // not the digit, not abba
        {SortByArtist, 'A', 9, 1, "abba - Waterloo"},  // lower case matches
        {SortByArtist, 'M', 0, 5, "Mid 001 - Numbered 001"},
        {SortByArtist, 'Y', 0, 21, "Mid 017 - Numbered 017"},  // within the last 17
        {SortByArtist, 'Z', 3, 21, "Mid 017 - Numbered 017"},
        {SortByArtist, 'Q', 7, 7, nullptr},  // no match: nothing moves
        {SortByTitle, 'A', 5, 0, "Alpha - Xavier"},
        {SortByTitle, 'N', 0, 3, "Numbered 001 - Mid 001"},
        {SortByTitle, 'W', 0, 21, "Numbered 019 - Mid 019"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "letter " << c.letter << ", order " << int(c.order));
        // The sort pair is genrebutton1(1) for artist and (3) for title; a click is only made when
        // the order must change.
        if (box.Filters().Order() != c.order) {
            Click("genrebutton1", c.order == SortByTitle ? 3 : 1);
        }
        box.Selection().SetOffset(c.from);
        box.Selection().ShowSongPage(c.from);
        screen("auswahl", 0).SetCaption("not redrawn");

        // The letter buttons are indexed from A, so 'B' is alphabutton1(1).
        Click("alphabutton1", c.letter - 'A');

        EXPECT_EQ(box.Selection().Offset(), c.to);
        EXPECT_EQ(Caption("auswahl(0)"), c.line0 ? c.line0 : "not redrawn");
    }
}

// Accented and other forms of a letter sort with it, and its button finds them.
TEST_F(FilterControlsTest, LetterJumpFindsAccentedFormsOfTheLetter)
{
    AddSong("Bach", "Air");
    AddSong("\xC3\x84rzte", "Junge");  // Ärzte
    AddSong("\xC3\x89ric", "Song");    // Éric
    for (int i = 1; i <= 30; ++i) {
        AddSong(Numbered("Mid", i), Numbered("Numbered", i));
    }
    AddSong("\xC3\x98ystein", "Song");  // Øystein
    AddSong("Zappa", "Zomby");
    AddSong("\xC3\x9E\xC3\xB3r", "Song");  // Þór: a letter of its own, after Z
    // Order: Ärzte 0, Bach 1, Éric 2, Mid 3 to 32, Øystein 33, Zappa 34, Þór 35. The last full
    // page therefore starts at 19, and Øystein's jump clamps there to Mid 017 (19 - 3 + 1).
    ShowAllSongs();  // Ärzte, Bach, Éric, Mid ..., Øystein, Zappa, Þór: 36 items

    struct Case {
        char letter;
        int from;
        int to;
        const char* line0;  // nullptr: the page is not redrawn
    };
    const Case cases[] = {
        {'A', 9, 0, "\xC3\x84rzte - Junge"},
        {'E', 0, 2, "\xC3\x89ric - Song"},
        {'O', 7, 19, "Mid 017 - Numbered 017"},  // Øystein is item 33, within the last 17
        {'T', 7, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "letter " << c.letter);
        box.Selection().SetOffset(c.from);
        box.Selection().ShowSongPage(c.from);
        screen("auswahl", 0).SetCaption("not redrawn");

        Click("alphabutton1", c.letter - 'A');

        EXPECT_EQ(box.Selection().Offset(), c.to);
        EXPECT_EQ(Caption("auswahl(0)"), c.line0 ? c.line0 : "not redrawn");
    }
}

TEST_F(FilterControlsTest, LetterJumpInAShortListStaysAtTheTop)
{
    FillNumbered(15);
    AddSong("Zed", "Last");
    ShowAllSongs();
    Click("alphabutton1", 'Z' - 'A');
    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(Caption("auswahl(15)"), "Zed - Last");
}

TEST_F(FilterControlsTest, SortPairSwitchesVisibilityAndRebuildsFromTheTop)
{
    FillNumbered(40);
    ShowAllSongs();
    // The move to offset 17 takes the list off the top, so the reset to 0 by the sort change can
    // be seen.
    Click("pfeilbutton1", 2);
    ASSERT_EQ(box.Selection().Offset(), 17);

    // In title order, genrebutton1(1) and (2) are shown and (0) and (3) are hidden, along with the
    // genrebutton2 twins checked below.
    Click("genrebutton1", 3);  // sort by title
    EXPECT_EQ(box.Filters().Order(), SortByTitle);
    EXPECT_TRUE(Shown("genrebutton1", 2));
    EXPECT_TRUE(Shown("genrebutton1", 1));
    for (const char* hidden : {"genrebutton1(0)", "genrebutton2(0)", "genrebutton1(3)", "genrebutton2(3)",
                               "genrebutton2(1)", "genrebutton2(2)"}) {
        EXPECT_FALSE(screen.Get(hidden).visible) << hidden;
    }
    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(Caption("auswahl(0)"), "Title 001 - Artist 001");
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by title");

    // The order in force does nothing.
    Click("pfeilbutton1", 0);
    Click("genrebutton1", 2);
    EXPECT_EQ(box.Selection().Offset(), 1);
    EXPECT_TRUE(Shown("genrebutton1", 2));

    Click("genrebutton1", 1);  // back to artist first
    EXPECT_EQ(box.Filters().Order(), SortByArtist);
    EXPECT_TRUE(Shown("genrebutton1", 0));
    EXPECT_TRUE(Shown("genrebutton1", 3));
    EXPECT_FALSE(Shown("genrebutton1", 1));
    EXPECT_FALSE(Shown("genrebutton1", 2));
    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(Caption("auswahl(0)"), "Artist 001 - Title 001");
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
}

TEST_F(FilterControlsTest, GenreChoiceKeptBySortAndLeftByAllSongs)
{
    FillNumbered(20);
    AddSong("Blue", "Note", 0);
    ShowAllSongs();
    // The genre choice is made in title order, so the later switch to artist order shows the
    // choice surviving a sort change.
    Click("genrebutton1", 3);  // by title

    // Blues sits at genre list position 17: the eighth name of the second page.
    Click("genrebutton1", 4);
    ASSERT_EQ(Names()[7], "Blues");
    Click("genreauswahl", 7);
    EXPECT_EQ(box.Filters().Selector(), 27);
    EXPECT_EQ(Caption("anzeige_sort"), "only Blues, sorted by title");
    EXPECT_EQ(Lines()[0], "Note - Blue");
    EXPECT_EQ(Lines()[1], "");

    Click("genrebutton1", 1);  // by artist: still only Blues
    EXPECT_EQ(Caption("anzeige_sort"), "only Blues, sorted by artist");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "1");

    // Paging away first shows that all songs (genrebutton1(6)) also resets the offset to 0; 21
    // counts the 20 numbered songs plus Blue.
    Click("pfeilbutton1", 3);
    Click("genrebutton1", 6);  // all songs
    EXPECT_EQ(box.Filters().Selector(), 1);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "21");
    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(Lines()[0], "Artist 001 - Title 001");
}

TEST_F(FilterControlsTest, WindowIsDisabledWhileTheListIsRebuilt)
{
    FillNumbered(30);
    NumberedGroups(3);
    ShowAllSongs();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"sort by title", [&] { Click("genrebutton1", 3); }},
        {"sort by artist", [&] { Click("genrebutton1", 1); }},
        {"all songs", [&] { Click("genrebutton1", 6); }},
        {"a genre name", [&] { Click("genreauswahl", 3); }},
        {"a group name", [&] { Click("genrebutton1", 10); Click("genreauswahl", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> enabled;
        // The pump hook runs on every event pass during the rebuild and records whether the window
        // was enabled at that moment. The passes must happen at least once, and must all be
        // disabled, with the window enabled again afterwards.
        pump.hook = [&] { enabled.push_back(screen.Enabled()); };
        c.act();
        pump.hook = nullptr;
        ASSERT_FALSE(enabled.empty());
        EXPECT_EQ(enabled, std::vector<bool>(enabled.size(), false));
        EXPECT_TRUE(screen.Enabled());
    }
}

TEST_F(FilterControlsTest, ModeButtonsSwitchTheNamesAndResetTheNewModesPage)
{
    NumberedGroups(12);
    ShowAllSongs();
    // Two presses of next ten leave the genre page at 20, and the group switch must keep that
    // offset.
    Click("genrebutton1", 4);
    Click("genrebutton1", 4);

    // genrebutton1(10) and (8) form the mode pair; in group mode (9) and (8) are shown and (10)
    // and (7) hidden.
    Click("genrebutton1", 10);  // groups
    EXPECT_EQ(box.Filters().Mode(), NameMode::Groups);
    EXPECT_TRUE(Shown("genrebutton1", 9));
    EXPECT_TRUE(Shown("genrebutton1", 8));
    for (const char* hidden : {"genrebutton1(10)", "genrebutton2(10)", "genrebutton1(7)", "genrebutton2(7)"}) {
        EXPECT_FALSE(screen.Get(hidden).visible) << hidden;
    }
    EXPECT_EQ(Names()[0], "Group 001");
    EXPECT_EQ(Names()[9], "Group 010");
    EXPECT_EQ(box.Filters().GenrePageOffset(), 20);  // the other mode's page is kept

    Click("genrebutton1", 9);  // the mode in force
    EXPECT_EQ(Names()[0], "Group 001");

    // With 12 groups, next ten reaches group page 10. That offset survives the switch back to
    // genres, while the genre page restarts at 0.
    Click("genrebutton1", 4);
    Click("genrebutton1", 8);  // genres again: from the first page
    EXPECT_EQ(box.Filters().Mode(), NameMode::Genres);
    EXPECT_TRUE(Shown("genrebutton1", 7));
    EXPECT_TRUE(Shown("genrebutton1", 10));
    EXPECT_FALSE(Shown("genrebutton1", 8));
    EXPECT_FALSE(Shown("genrebutton1", 9));
    EXPECT_EQ(box.Filters().GroupPageOffset(), 10);
    EXPECT_EQ(Names(), GenrePage(0));
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");  // the list stays
}

TEST_F(FilterControlsTest, GenreNamesPageInTensAndStopAtTheEnds)
{
    ShowAllSongs();
    EXPECT_EQ(Names(), GenrePage(0));
    EXPECT_EQ(Names()[0], "A Capella");
    // Previous ten at offset 0 stays at 0.
    Click("genrebutton1", 5);  // previous at the start
    EXPECT_EQ(box.Filters().GenrePageOffset(), 0);
    EXPECT_EQ(Names(), GenrePage(0));

    for (int i = 0; i < 13; ++i) {
        Click("genrebutton1", 4);
    }
    EXPECT_EQ(box.Filters().GenrePageOffset(), 130);
    // Page 140 is the last one: its labels 8 and 9 are blank, and a further press of next leaves
    // it in place.
    Click("genrebutton1", 4);
    EXPECT_EQ(box.Filters().GenrePageOffset(), 140);
    const std::vector<std::string> last = GenrePage(140);
    EXPECT_EQ(Names(), last);
    EXPECT_EQ(Names()[8], "");
    EXPECT_EQ(Names()[9], "");
    Click("genrebutton1", 4);
    EXPECT_EQ(box.Filters().GenrePageOffset(), 140);
    EXPECT_EQ(Names(), last);
    Click("genrebutton1", 5);
    EXPECT_EQ(Names(), GenrePage(130));
}

TEST_F(FilterControlsTest, GroupNamesPageOnlyToPagesWithAGroup)
{
    struct Case {
        int groups;
        std::vector<int> afterNext;  // the offset after each press of next ten
    };
    // Next ten only moves to a page that would show at least one group. With 10 groups, page 10
    // would be empty, so the offset stays 0; with 21 groups, group 21 sits at position 20, so page
    // 20 is reachable.
    const Case cases[] = {
        {0, {0, 0}},
        {10, {0}},
        {12, {10, 10}},
        {21, {10, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups");
        // The groups are cleared so that each case starts from exactly c.groups groups.
        library.groups = {};
        NumberedGroups(c.groups);
        Click("genrebutton1", 10);
        for (int expected : c.afterNext) {
            Click("genrebutton1", 4);
            EXPECT_EQ(box.Filters().GroupPageOffset(), expected);
        }
        const int page = box.Filters().GroupPageOffset();
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(Names()[static_cast<std::size_t>(j)], page + j < c.groups ? Numbered("Group", page + j + 1) : "")
                << "label " << j;
        }
        Click("genrebutton1", 5);
        // Previous ten steps back by 10 and stops at 0.
        EXPECT_EQ(box.Filters().GroupPageOffset(), page >= 10 ? page - 10 : 0);
        Click("genrebutton1", 8);  // back to genres for the next case
    }
}

TEST_F(FilterControlsTest, NameClickChoosesByPositionOnThePage)
{
    AddSong("Rocker", "Loud", 17);
    AddSong("Bluesman", "Sad", 0);
    NumberedGroups(70);
    ShowAllSongs();
    Click("genrebutton1", 10);

    struct Case {
        int page;
        int label;
        const char* caption;
        int selector;
        int shown;
    };
    // Group positions count in name order; group 1 alone also holds Blues.
    const Case cases[] = {
        {0, 0, "group Group 001, sorted by artist", 200, 2},
        {10, 1, "group Group 012, sorted by artist", 211, 1},
        {60, 0, "group Group 061, sorted by artist", 260, 1},  // past what one byte could name
        {60, 9, "group Group 070, sorted by artist", 269, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", label " << c.label);
        Click("genrebutton1", 10);
        // The loop only pages forward, so the cases are ordered by page.
        while (box.Filters().GroupPageOffset() < c.page) {
            Click("genrebutton1", 4);
        }
        Click("genreauswahl", c.label);
        EXPECT_EQ(box.Filters().Selector(), c.selector);
        EXPECT_EQ(Caption("anzeige_sort"), c.caption);
        EXPECT_EQ(box.Selection().Count(), c.shown);
    }
}

TEST_F(FilterControlsTest, NameLabelLightsWhilePressedInside)
{
    FillNumbered(5);
    ShowAllSongs();
    const auto colour = [&](int j) { return screen.Get(IndexedName("genreauswahl", j)).colour; };
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(colour(j), NameColourAfterStartup);
    }
    const std::string label = IndexedName("genreauswahl", 2);
    const Element& e = screen.Get(label);
    // A right-button press inside the label lights it. A move 40 twips above its top takes the
    // light out, and a move back inside lights it again.
    screen.MousePress(e.rect.left + 5, e.rect.top + 5, MouseButton::Right);
    EXPECT_EQ(colour(2), NameColourPressed);
    MoveOver(label, 5, -40);
    EXPECT_EQ(colour(2), NameColourReleased);
    MoveOver(label, 5, 5);
    EXPECT_EQ(colour(2), NameColourPressed);
    // A release exactly on the top edge counts as outside, so the label goes out without choosing
    // anything.
    screen.MouseRelease(e.rect.left + 5, e.rect.top, MouseButton::Right);  // the top edge: outside
    EXPECT_EQ(colour(2), NameColourReleased);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");  // nothing chosen
    EXPECT_EQ(colour(3), NameColourAfterStartup);

    // A move without a press changes nothing.
    MoveOver(IndexedName("genreauswahl", 3), 5, 5, 0);
    EXPECT_EQ(colour(3), NameColourAfterStartup);

    Click("genreauswahl", 3);
    EXPECT_EQ(colour(3), NameColourReleased);
    // A full click chooses genre list position 3, and the label is left in the released colour.
    EXPECT_EQ(Caption("anzeige_sort"), "only " + GenreAt(3) + ", sorted by artist");
}

TEST_F(FilterControlsTest, NameLabelHeldWhileTheWindowIsDisabledGoesOutAndChoosesNothing)
{
    FillNumbered(5);
    ShowAllSongs();
    // e is a reference, so every later read of its colour sees the current state of the label.
    const Element& e = screen.Get("genreauswahl(2)");
    screen.MousePress(e.rect.left + 5, e.rect.top + 5, MouseButton::Left);
    ASSERT_EQ(e.colour, NameColourPressed);
    // Disabling the window puts out a label that is held down, and ends that press.
    screen.SetEnabled(false);
    EXPECT_EQ(e.colour, NameColourReleased);
    screen.SetEnabled(true);
    // A later move over the label is a hover, not a drag of that ended press.
    MoveOver("genreauswahl(2)", 5, 5, 0);
    EXPECT_EQ(e.colour, NameColourReleased);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
}

// The start-up builds the first list with the window enabled; a choice clicked meanwhile
// must neither build the list under construction again nor change the panel behind the
// start-up's back.
TEST_F(FilterControlsTest, ChoicesDuringAnEnabledBuildAreIgnored)
{
    FillNumbered(30);
    NumberedGroups(3);
    ShowAllSongs();
    bool clicked = false;
    // The guard makes the clicks happen only on the first pump pass; clicks made from later or
    // nested passes would fire again.
    pump.hook = [&] {
        if (!clicked) {
            clicked = true;
            Click("genrebutton1", 3);   // sort by title
            Click("genrebutton1", 10);  // group mode
            Click("genreauswahl", 2);   // a genre name
        }
    };
    // The call is made directly, as the start-up makes it, with the window left enabled while the
    // pump runs the hook's clicks.
    box.Selection().RebuildSongList(1, SortByArtist);
    pump.hook = nullptr;
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(box.Selection().Rebuilding());
    EXPECT_EQ(box.Selection().Count(), 30);
    // Items can hold more than the visible line, so only the first 22 characters are compared:
    // "Artist 001 - Title 001".
    EXPECT_EQ(box.Selection().Songs().items.front().substr(0, 22), "Artist 001 - Title 001");
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    // None of the three clicks may take effect: the order, the mode, the selector and the sort
    // buttons all stay as the start-up set them.
    EXPECT_EQ(box.Filters().Order(), SortByArtist);
    EXPECT_EQ(box.Filters().Mode(), NameMode::Genres);
    EXPECT_EQ(box.Filters().Selector(), 1);
    EXPECT_TRUE(Shown("genrebutton1", 0));
    EXPECT_TRUE(Shown("genrebutton1", 10));
}

}  // namespace
}  // namespace reduduz
