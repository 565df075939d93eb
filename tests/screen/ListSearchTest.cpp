// The search on the main window: the list follows the typed text, "Show" keeps the result as
// a list choice the buttons act on, "Cancel" brings back the former list where it stood; and
// the search button. Which songs a text finds is SongSearchTest's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/SearchList.h"
#include "screen/MainLayout.h"
#include "tests/screen/ListFixture.h"

namespace reduduz {
namespace {

class ListSearchTest : public test::ListFixture {
protected:
    void SetUp() override
    {
        FillNumbered(30);                          // 1 .. 30, Rock
        AddSong("The Beatles", "Yesterday", 0);    // 31, Blues
        AddSong("Beat Happening", "Cast", 17);     // 32
        AddSong("Die \xC3\x84rzte", "Zu spät", 17);  // 33: Ärzte
        AddSong("Zebra", "Beat It", 0);            // 34, Blues
        ShowAllSongs();
    }
    ListSearch& Search() { return box.Search(); }
    std::string Count() const { return Caption("anzahl_angezeigt"); }
    /// The first `n` lines.
    std::vector<std::string> Top(std::size_t n) const
    {
        std::vector<std::string> lines = Lines();
        lines.resize(n);
        return lines;
    }
};

TEST_F(ListSearchTest, ListFollowsEveryKeyInTheOrderInForce)
{
    struct Case {
        const char* typed;
        std::vector<std::string> lines;
        const char* count;
    };
    const Case cases[] = {
        {"b", {"Beat Happening - Cast", "The Beatles - Yesterday", "Zebra - Beat It", ""}, "3"},
        {"be", {"Beat Happening - Cast", "The Beatles - Yesterday", "Zebra - Beat It", ""}, "3"},
        {"beat", {"Beat Happening - Cast", "The Beatles - Yesterday", "Zebra - Beat It", ""}, "3"},
        {"beatl", {"The Beatles - Yesterday", "", "", ""}, "1"},
        {"beat it", {"Zebra - Beat It", "", "", ""}, "1"},
        {"arz", {"Die \xC3\x84rzte - Zu sp\xC3\xA4t", "", "", ""}, "1"},
        {"title 01", {"Artist 001 - Title 001", "Artist 010 - Title 010", "Artist 011 - Title 011",
                      "Artist 012 - Title 012"}, "11"},
        {"qqq", {"", "", "", ""}, "0"},  // nothing found: an empty list, no crash
    };
    for (const Case& c : cases) {
        Search().Type(c.typed);
        EXPECT_EQ(Top(4), c.lines) << c.typed;
        EXPECT_EQ(Count(), c.count) << c.typed;
        EXPECT_EQ(Caption("anzahl_gesamt"), "34") << c.typed;
        EXPECT_EQ(Caption("anzeige_sort"), "search \"" + std::string(c.typed) + "\", sorted by artist");
        EXPECT_EQ(box.Selection().Offset(), 0);
    }
    // The arrows on an empty result do nothing.
    Click("pfeilbutton1", 2);
    Click("alphabutton1", 0);
    EXPECT_EQ(Lines()[0], "");
}

TEST_F(ListSearchTest, CancelBringsBackTheFormerListWhereItStood)
{
    Click("genrebutton1", 3);  // by title
    Click("pfeilbutton1", 2);  // a page down
    const std::vector<std::string> before = Lines();
    const int offset = box.Selection().Offset();
    ASSERT_EQ(offset, 17);

    Search().Type("beat");
    EXPECT_EQ(Lines()[0], "Beat It - Zebra");
    EXPECT_EQ(Caption("anzeige_sort"), "search \"beat\", sorted by title");
    Search().Cancel();
    EXPECT_EQ(Lines(), before);
    EXPECT_EQ(box.Selection().Offset(), offset);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by title");
    EXPECT_EQ(Count(), "34");
    EXPECT_EQ(box.Filters().Selector(), 1);
    Click("pfeilbutton1", 1);  // the list under the lines is the former one
    EXPECT_EQ(box.Selection().Offset(), offset - 1);
    EXPECT_EQ(Lines()[1], before[0]);

    // Deleting every letter shows the former list too; "Show" then keeps it as it is.
    Search().Type("zeb");
    Search().Type("");
    EXPECT_EQ(box.Selection().Offset(), offset - 1);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by title");
    Search().Keep();
    EXPECT_EQ(box.Filters().Selector(), 1);
    EXPECT_EQ(Count(), "34");
}

TEST_F(ListSearchTest, KeptResultIsAListChoiceUntilAGenreOrAllSongs)
{
    Search().Type("beat");
    Search().Keep();
    EXPECT_EQ(box.Filters().Selector(), SearchSelector);
    EXPECT_EQ(Count(), "3");

    Click("genrebutton1", 3);  // by title: still the search
    EXPECT_EQ(Caption("anzeige_sort"), "search \"beat\", sorted by title");
    EXPECT_EQ(Top(4), (std::vector<std::string>{"Beat It - Zebra", "Cast - Beat Happening",
                                                "Yesterday - The Beatles", ""}));
    Click("alphabutton1", 'Y' - 'A');  // the letters jump within the result
    EXPECT_EQ(Lines()[0], "Beat It - Zebra");  // three lines: the page stays at the top
    Click("genrebutton1", 1);  // by artist again
    EXPECT_EQ(Caption("anzeige_sort"), "search \"beat\", sorted by artist");
    EXPECT_EQ(Count(), "3");

    // A genre leaves the search...
    Click("genrebutton1", 4);  // Blues is the eighth name of the second page
    ASSERT_EQ(Names()[7], "Blues");
    Click("genreauswahl", 7);
    EXPECT_EQ(box.Filters().Selector(), 27);
    EXPECT_EQ(Caption("anzeige_sort"), "only Blues, sorted by artist");
    EXPECT_EQ(Top(3), (std::vector<std::string>{"The Beatles - Yesterday", "Zebra - Beat It", ""}));
    // ... and so does "all songs".
    Search().Type("arz");
    Search().Keep();
    Click("genrebutton1", 6);
    EXPECT_EQ(box.Filters().Selector(), 1);
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    EXPECT_EQ(Count(), "34");
}

// A new search over a kept one, cancelled: the kept one is back, and the sort buttons still
// build it for its own text.
TEST_F(ListSearchTest, CancelOverAKeptSearchKeepsItsText)
{
    Search().Type("beat");
    Search().Keep();
    Search().Type("arz");
    Search().Cancel();
    EXPECT_EQ(Count(), "3");
    Click("genrebutton1", 3);
    EXPECT_EQ(Caption("anzeige_sort"), "search \"beat\", sorted by title");
    EXPECT_EQ(Count(), "3");
}

TEST_F(ListSearchTest, SearchButtonShownOnlyWithTheSettingAndOpensTheWindow)
{
    const Element& button = screen.Get("searchbutton1");
    EXPECT_FALSE(button.visible);
    EXPECT_FALSE(screen.Get("searchbutton2").visible);
    EXPECT_EQ(button.rect, (TwipRect{SearchButtonLeft, SearchButtonTop, SearchButtonSize, SearchButtonSize}));
    int opened = 0;
    box.OnSearchButton([&] { ++opened; });
    const int x = button.rect.left + 100;
    const int y = button.rect.top + 100;
    screen.MousePress(x, y, MouseButton::Left);  // hidden: nothing there
    screen.MouseRelease(x, y, MouseButton::Left);
    EXPECT_EQ(opened, 0);

    box.ShowSearchButton(true);
    screen.MousePress(x, y, MouseButton::Left);
    EXPECT_TRUE(screen.Get("searchbutton2").visible);  // the shared pressed look
    EXPECT_FALSE(button.visible);
    screen.MouseRelease(x, y, MouseButton::Left);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(screen.Enabled());
    EXPECT_TRUE(button.visible);
    EXPECT_FALSE(screen.Get("searchbutton2").visible);

    screen.SetEnabled(true);
    box.ShowSearchButton(false);
    EXPECT_FALSE(button.visible);
}

}  // namespace
}  // namespace reduduz
