// The search window over the main window: opened by the search button (which the Options
// strip's check box shows), its keys, delete and clear, "Show", "Cancel", the close box and the
// time-out back to the former list.
#include <QCheckBox>
#include <QLabel>
#include <QScreen>

#include "catalogue/SearchList.h"
#include "panel/SearchWindow.h"
#include "screen/MainLayout.h"
#include "tests/panel/PanelRig.h"

namespace reduduz {
namespace {

using test::PanelRig;

class SearchWindowTest : public ::testing::Test {
protected:
    // Five songs sorted by artist with the first page shown, so the "auswahl" lines have captions
    // before any search. Turning the search button on both in settings and on screen lets
    // SearchButton reach the window.
    void SetUp() override
    {
        const auto add = [&](const char* artist, const char* title) {
            rig.library.catalogue.songs.push_back(Song{title, artist, 17, "/m/x", 0, 180});
        };
        add("Abba", "Waterloo");
        add("The Beatles", "Yesterday");
        add("Die \xC3\x84rzte", "Junge");
        add("Blur", "Song 2");
        add("Beat Happening", "Cast");
        SelectionList& list = rig.box.Selection();
        list.RebuildSongList(1, SortByArtist);
        list.ShowSongPage(0);
        rig.library.settings.searchButton = 1;
        rig.box.ShowSearchButton(true);
    }
    /// Press and release inside the search button.
    void SearchButton()
    {
        // A press and a release at the same point inside the button, sent through Screen as a
        // click on the main screen would be.
        Screen& screen = rig.box.GetScreen();
        screen.MousePress(SearchButtonLeft + 100, SearchButtonTop + 100, MouseButton::Left);
        screen.MouseRelease(SearchButtonLeft + 100, SearchButtonTop + 100, MouseButton::Left);
    }
    QAbstractButton& Key(int index)
    {
        return PanelRig::Find<QAbstractButton>(window, QStringLiteral("taste(%1)").arg(index).toLatin1().constData());
    }
    /// Clicks the keys that type `text`; "<" is delete, "#" clear.
    void Type(const std::string& text)
    {
        for (const char c : text) {
            // Digits press keys 0 to 9 and letters press 10 onward, so 'a' is 10 and 'z' is 35,
            // matching the captions "A" and "Z". Upper case and other signs are not mapped.
            const int index = c == '<'   ? SearchWindow::DeleteKey
                              : c == '#' ? SearchWindow::ClearKey
                              : c == ' ' ? SearchWindow::SpaceKey
                              : c >= '0' && c <= '9' ? c - '0'
                                                     : 10 + c - 'a';
            QTest::mouseClick(&Key(index), Qt::LeftButton);
        }
    }
    std::string Line(int i) { return rig.box.GetScreen().Get(IndexedName("auswahl", i)).caption; }
    std::string Caption(const char* name) { return rig.box.GetScreen().Get(name).caption; }

    PanelRig rig;
    // Declared after rig, so the rig's main window and box exist when the window is built over
    // them.
    SearchWindow window{&rig.mainWindow, rig.box};
};

TEST_F(SearchWindowTest, OpensAtTheFootOfTheScreenWithFingerSizedKeysOverTheDisabledMainWindow)
{
    SearchButton();
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(rig.MainEnabled());
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_EQ(window.windowTitle(), "Search songs");
    EXPECT_EQ(window.Text(), "");
    for (int index = 0; index < SearchWindow::KeyCount; ++index) {
        EXPECT_GE(Key(index).width(), 60) << index;
        EXPECT_GE(Key(index).height(), 60) << index;
        EXPECT_TRUE(window.rect().contains(Key(index).geometry())) << index;
        // Each caption must leave at least 12 pixels of its key free.
        EXPECT_LE(QFontMetrics(Key(index).font()).horizontalAdvance(Key(index).text()), Key(index).width() - 12)
            << "the caption fits its key: " << Key(index).text().toStdString();
    }
    EXPECT_EQ(Key(0).text(), "0");
    EXPECT_EQ(Key(10).text(), "A");
    EXPECT_EQ(Key(35).text(), "Z");
    // It fits a 800 x 600 screen with room around it.
    EXPECT_LE(window.width(), 760);
    EXPECT_LE(window.height(), 560);
    // Centred across, at the foot of the screen: the list's first lines, where the songs found
    // appear, stay in sight above it.
    const QRect screen = window.screen()->geometry();
    EXPECT_NEAR(window.frameGeometry().center().x(), screen.center().x(), 1);
    // frameGeometry includes the title bar, so the whole window sits on the screen's bottom edge.
    EXPECT_EQ(window.frameGeometry().bottom(), screen.bottom());
}

TEST_F(SearchWindowTest, KeysDeleteAndClearEditTheTextAndTheListFollows)
{
    struct Case {
        const char* keys;
        const char* text;
        const char* count;
        const char* firstLine;
    };
    // Rows build on each other: each types onto the text the row before left. "b" finds 4 because
    // only "Die Ärzte - Junge" has no b, and "arz" finds the artist spelt with the umlaut.
    const Case cases[] = {
        {"b", "b", "4", "Abba - Waterloo"},
        {"e", "be", "2", "Beat Happening - Cast"},
        {"atl", "beatl", "1", "The Beatles - Yesterday"},
        {"<<", "bea", "2", "Beat Happening - Cast"},
        {"#", "", "5", "Abba - Waterloo"},  // nothing typed: the list from before
        {"<", "", "5", "Abba - Waterloo"},  // nothing to delete
        {" ", "", "5", "Abba - Waterloo"},  // no blank before the first word
        {"song  2", "song 2", "1", "Blur - Song 2"},  // one blank between words
        {"#arz", "arz", "1", "Die \xC3\x84rzte - Junge"},
        {"q", "arzq", "0", ""},  // nothing found
    };
    SearchButton();
    for (const Case& c : cases) {
        Type(c.keys);
        EXPECT_EQ(window.Text(), c.text) << c.keys;
        EXPECT_EQ(PanelRig::Find<QLabel>(window, "suchtext").text(), c.text) << c.keys;
        EXPECT_EQ(Caption("anzahl_angezeigt"), c.count) << c.keys;
        EXPECT_EQ(Line(0), c.firstLine) << c.keys;
    }
    EXPECT_EQ(Caption("anzeige_sort"), "search \"arzq\", sorted by artist");
}

TEST_F(SearchWindowTest, TextStopsAtItsLongest)
{
    SearchButton();
    const QLabel& field = PanelRig::Find<QLabel>(window, "suchtext");
    Type("abc");
    EXPECT_TRUE(field.alignment() & Qt::AlignLeft);
    // Five keys more than MaxLength are pressed, but the text stops at MaxLength.
    Type(std::string(SearchWindow::MaxLength + 5, 'w'));
    EXPECT_EQ(window.Text().size(), SearchWindow::MaxLength);
    EXPECT_TRUE(field.alignment() & Qt::AlignRight) << "the end typed last stays in sight";
}

TEST_F(SearchWindowTest, ShowKeepsTheResultCancelAndCloseBoxBringBackTheList)
{
    enum class End { Show, Cancel, CloseBox };
    struct Case {
        End end;
        const char* caption;
        const char* count;
    };
    // Cancel and the close box go back to the full list. Show keeps the search, so after the last
    // case the filter stays on SearchSelector.
    const Case cases[] = {
        {End::Cancel, "all songs, sorted by artist", "5"},
        {End::CloseBox, "all songs, sorted by artist", "5"},
        {End::Show, "search \"beat\", sorted by artist", "2"},
    };
    for (const Case& c : cases) {
        SearchButton();
        Type("beat");
        switch (c.end) {
        case End::Show:
            rig.Click(window, "zeigen");
            break;
        case End::Cancel:
            rig.Click(window, "abbrechen");
            break;
        case End::CloseBox:
            window.close();
            break;
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(rig.MainEnabled());
        EXPECT_EQ(Caption("anzeige_sort"), c.caption);
        EXPECT_EQ(Caption("anzahl_angezeigt"), c.count);
    }
    EXPECT_EQ(rig.box.Filters().Selector(), SearchSelector);
    SearchButton();
    EXPECT_EQ(window.Text(), "") << "every opening starts with no text";
}

TEST_F(SearchWindowTest, TimeOutWithoutAKeyBringsBackTheFormerList)
{
    // 300 ms limit. The key pressed at 200 ms restarts the wait, so the window is still open at
    // 400 ms. It closes 500 ms after that key, past the limit.
    window.SetIdleLimit(std::chrono::milliseconds(300));
    SearchButton();
    Type("beat");
    ASSERT_EQ(Caption("anzahl_angezeigt"), "2");
    QTest::qWait(200);
    Type("l");  // a key starts the wait afresh
    QTest::qWait(200);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Caption("anzahl_angezeigt"), "1");
    QTest::qWait(300);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(rig.MainEnabled());
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    EXPECT_EQ(Caption("anzahl_angezeigt"), "5");
    EXPECT_EQ(Line(0), "Abba - Waterloo");
}

TEST_F(SearchWindowTest, OptionsCheckBoxShowsTheButtonWhenThePanelGoes)
{
    rig.box.ShowSearchButton(false);
    rig.library.settings.searchButton = 0;
    // The same screen element is read across both openings, so its visibility changes in place.
    const Element& button = rig.box.GetScreen().Get("searchbutton1");
    // Each pass clicks the check box so it flips from its last state. The search button changes
    // only once the panel is left by "back".
    for (const bool on : {true, false}) {
        ControlPanel& panel = rig.OpenPanel();
        QCheckBox& box = PanelRig::Find<QCheckBox>(panel, "suchbutton");
        EXPECT_EQ(box.isChecked(), !on);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
        EXPECT_EQ(rig.library.settings.searchButton, on ? 1 : 0);
        EXPECT_EQ(button.visible, !on) << "not before the panel goes";
        rig.Click(panel, "back");
        EXPECT_EQ(button.visible, on);
    }
}

}  // namespace
}  // namespace reduduz
