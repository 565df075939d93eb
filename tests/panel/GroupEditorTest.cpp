// The genre group editor through its lists and buttons and the name dialog, and the main
// screen following its edits.
#include "catalogue/Genres.h"
#include "panel/GroupEditor.h"
#include "panel/GroupNameDialog.h"
#include "tests/panel/PanelRig.h"

namespace reduduz {
namespace {

using test::PanelRig;

class GroupEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with the panel open; the genre list must have its 148 rows before any
        // click is made.
        rig.OpenPanel();
        ASSERT_EQ(GenreLists().count(), 148);
    }
    ControlPanel& Panel() { return *rig.access.Panel(); }
    QListWidget& GenreLists() { return PanelRig::Find<QListWidget>(Panel(), "genrelist"); }
    QListWidget& Groups() { return PanelRig::Find<QListWidget>(Panel(), "grouplist"); }
    GroupNameDialog& Dialog() { return Panel().Groups().NameDialog(); }
    QLineEdit& NameBox() { return PanelRig::Find<QLineEdit>(Dialog(), "Text1"); }

    /// "New group", the name typed, then OK.
    void NewGroup(const QString& name)
    {
        rig.Click(Panel(), "Command2");
        QTest::keyClicks(&NameBox(), name);
        rig.Click(Dialog(), "ok");
    }
    void ToggleGenres(const QStringList& names)
    {
        for (const QString& name : names) {
            PanelRig::ClickRow(GenreLists(), name);
        }
    }
    // Group numbers start at 1, so group k is stored at index k-1; at() throws for a group that
    // does not exist.
    const std::string& Members(int k) { return rig.library.groups.members.at(static_cast<std::size_t>(k - 1)); }

    PanelRig rig;
};

TEST_F(GroupEditorTest, NewGroupThroughTheDialogStartsWithoutGenres)
{
    rig.Click(Panel(), "Command2");
    EXPECT_TRUE(Dialog().isVisible());
    // While the name dialog is open, the panel's Frame5 is disabled, and it is enabled again once
    // the dialog closes.
    EXPECT_FALSE(PanelRig::Find<QWidget>(Panel(), "Frame5").isEnabled());
    EXPECT_EQ(Dialog().windowTitle(), "Please enter groupname (max 20 chars):");

    QTest::keyClicks(&NameBox(), "Party");
    // Return in the name box does the same as OK.
    QTest::keyClick(&NameBox(), Qt::Key_Return);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(PanelRig::Find<QWidget>(Panel(), "Frame5").isEnabled());
    ASSERT_EQ(rig.library.groups.GroupCount(), 1);
    EXPECT_EQ(rig.library.groups.names[0], "Party");
    // Membership holds one character per genre: 'o' for out and 'O' for in. A new group has all
    // 148 genres out.
    EXPECT_EQ(Members(1), std::string(148, 'o'));
    EXPECT_EQ(PanelRig::Rows(Groups()), QStringList{"Party"});
    EXPECT_EQ(PanelRig::SelectedRows(Groups()), QStringList{"Party"});
    EXPECT_TRUE(PanelRig::SelectedRows(GenreLists()).isEmpty());
    // A group list row is the name padded to 50 columns, followed by the five-digit group number.
    EXPECT_EQ(rig.library.groupList.Rows().front(), "Party" + std::string(45, ' ') + "00001");
}

TEST_F(GroupEditorTest, EmptyNameAndCancelChangeNothing)
{
    NewGroup("Rock");
    ToggleGenres({"Rock"});
    // A copy taken before the edits, so the test can show that nothing below changes the groups.
    const GenreGroups before = rig.library.groups;

    rig.Click(Panel(), "Command2");
    // Neither OK nor Return accepts an empty name; the dialog stays open.
    rig.Click(Dialog(), "ok");
    QTest::keyClick(&NameBox(), Qt::Key_Return);
    EXPECT_TRUE(Dialog().isVisible());
    QTest::keyClicks(&NameBox(), "Jazz");
    rig.Click(Dialog(), "cancel");
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(PanelRig::Find<QWidget>(Panel(), "Frame5").isEnabled());

    // The close box cancels as well, and the box is empty at the next opening.
    rig.Click(Panel(), "Command2");
    EXPECT_EQ(NameBox().text(), "");
    Dialog().close();
    EXPECT_TRUE(PanelRig::Find<QWidget>(Panel(), "Frame5").isEnabled());

    EXPECT_EQ(rig.library.groups.names, before.names);
    EXPECT_EQ(rig.library.groups.members, before.members);
    EXPECT_EQ(PanelRig::Rows(Groups()), QStringList{"Rock"});
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), QStringList{"Rock"});
}

TEST_F(GroupEditorTest, NameTakesTwentyCharacters)
{
    rig.Click(Panel(), "Command2");
    // The box is typed 21 characters but keeps only the first 20.
    QTest::keyClicks(&NameBox(), "abcdefghijklmnopqrstu");
    EXPECT_EQ(NameBox().text(), "abcdefghijklmnopqrst");
    rig.Click(Dialog(), "ok");
    EXPECT_EQ(rig.library.groups.names, std::vector<std::string>{"abcdefghijklmnopqrst"});
}

TEST_F(GroupEditorTest, GenresBelongToTheSelectedGroupAndComeBackWithIt)
{
    NewGroup("Mix");
    ToggleGenres({"Rock", "Jazz", "Synthpop"});
    // Names may repeat; each NewGroup call adds a separate group with a new number.
    NewGroup("Mix");  // an equal name: a group of its own
    ToggleGenres({"Pop"});
    EXPECT_EQ(PanelRig::Rows(Groups()), (QStringList{"Mix", "Mix"}));

    // Positions in the membership string are genre numbers: Rock is 17, Jazz is 8 and Synthpop is
    // 147.
    EXPECT_EQ(Members(1)[17], 'O');
    EXPECT_EQ(Members(1)[8], 'O');
    EXPECT_EQ(Members(1)[147], 'O');
    EXPECT_EQ(std::count(Members(1).begin(), Members(1).end(), 'O'), 3);
    EXPECT_EQ(std::count(Members(2).begin(), Members(2).end(), 'O'), 1);

    // Selecting a group brings back its genres as the selection in the genre list.
    Groups().setCurrentRow(0);  // the first Mix, group 1
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), (QStringList{"Jazz", "Rock", "Synthpop"}));
    PanelRig::ClickRow(Groups(), "Mix");
    ToggleGenres({"Jazz"});  // a second click takes it out again
    EXPECT_EQ(Members(1)[8], 'o');
    Groups().setCurrentRow(1);
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), QStringList{"Pop"});
}

TEST_F(GroupEditorTest, RemoveRenumbersTheGroupsAfterIt)
{
    NewGroup("Alpha");
    ToggleGenres({"Blues"});
    NewGroup("Beta");
    NewGroup("Gamma");
    ToggleGenres({"Rock"});
    PanelRig::ClickRow(Groups(), "Beta");
    // Removing Beta (group 2) moves Gamma from 3 to 2. The first group is then selected and its
    // genres are shown.
    rig.Click(Panel(), "Command1");

    EXPECT_EQ(rig.library.groups.names, (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(rig.library.groupList.Rows().back(), "Gamma" + std::string(45, ' ') + "00002");
    EXPECT_EQ(PanelRig::Rows(Groups()), (QStringList{"Alpha", "Gamma"}));
    EXPECT_EQ(PanelRig::SelectedRows(Groups()), QStringList{"Alpha"});
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), QStringList{"Blues"});
    PanelRig::ClickRow(Groups(), "Gamma");
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), QStringList{"Rock"});
}

TEST_F(GroupEditorTest, RemovingTheLastGroupClearsTheGenresAndLaterClicksStoreNothing)
{
    NewGroup("Only");
    ToggleGenres({"Rock"});
    rig.Click(Panel(), "Command1");
    EXPECT_EQ(rig.library.groups.GroupCount(), 0);
    EXPECT_TRUE(PanelRig::SelectedRows(GenreLists()).isEmpty());
    // With no group selected, Command1 does nothing, and a genre click has no group to store into.
    rig.Click(Panel(), "Command1");  // nothing selected: nothing to do
    ToggleGenres({"Jazz"});
    EXPECT_EQ(rig.library.groups.GroupCount(), 0);
    EXPECT_TRUE(rig.library.groups.members.empty());
}

TEST_F(GroupEditorTest, GroupsOfTheFileShowSortedWithTheFirstSelected)
{
    rig.access.Panel()->close();
    // Group 1 "rock" has genres 0 and 2. Group 2 "Party" has a string of only 18 characters, with
    // genre 17 (Rock) set.
    rig.library.groups = {{"rock", "Party"}, {"OoO", std::string(17, 'o') + "O"}};
    rig.library.groupList.Build(rig.library.groups);
    rig.OpenPanel();
    // The rows are sorted by name, and the first row is selected, so Party's Rock is the selected
    // genre.
    EXPECT_EQ(PanelRig::Rows(Groups()), (QStringList{"Party", "rock"}));
    EXPECT_EQ(PanelRig::SelectedRows(Groups()), QStringList{"Party"});
    EXPECT_EQ(PanelRig::SelectedRows(GenreLists()), QStringList{"Rock"});
    // A genre past the end of a short string can be set.
    PanelRig::ClickRow(Groups(), "rock");
    // Setting genre 147 on the three-character "OoO" pads the string with 'o' up to 148
    // characters.
    ToggleGenres({"Synthpop"});
    EXPECT_EQ(Members(1).size(), 148U);
    EXPECT_EQ(Members(1).substr(0, 4), "OoOo");
    EXPECT_EQ(Members(1)[147], 'O');
}

// The main screen: songs of three genres, the list showing group "Mix".
class MainScreenFollowsTest : public GroupEditorTest {
protected:
    void SetUp() override
    {
        // Songs of genres 17, 8 and 13 (Rock, Jazz and Pop); only the Rock song belongs to Mix
        // once SetUp has run.
        for (const auto& [title, genre] : {std::pair{"Rock one", 17}, {"Jazz one", 8}, {"Pop one", 13}}) {
            rig.library.catalogue.songs.push_back({title, "Artist", static_cast<std::uint8_t>(genre), "/m.mp3"});
        }
        GroupEditorTest::SetUp();
        NewGroup("Mix");
        ToggleGenres({"Rock"});
        // The panel is closed so the main screen can be switched to group mode on the first name;
        // selector 200 then shows the one Rock song.
        rig.Click(Panel(), "back");
        FilterControls& filters = rig.box.Filters();
        filters.GroupModeButton();
        filters.ChooseName(0);
        ASSERT_EQ(filters.Selector(), 200);
        ASSERT_EQ(rig.box.Selection().Count(), 1);
        rig.OpenPanel();
    }
    // Caption of the j-th "genreauswahl" element on the main screen.
    std::string NameLabel(int j) { return rig.box.GetScreen()("genreauswahl", j).Caption(); }
};

TEST_F(MainScreenFollowsTest, NewGroupShowsOnTheNamePanelAndTheChosenGroupKeepsItsPlace)
{
    NewGroup("Alpha");  // sorts before Mix
    EXPECT_EQ(NameLabel(0), "Alpha");
    EXPECT_EQ(NameLabel(1), "Mix");
    // Alpha takes name 0 and Mix moves to name 1, so the selector follows from 200 to 201 and the
    // song list stays the same.
    EXPECT_EQ(rig.box.Filters().Selector(), 201);
    EXPECT_EQ(rig.box.Selection().Count(), 1);
}

TEST_F(MainScreenFollowsTest, GenreEditOfTheChosenGroupRebuildsItsList)
{
    // Adding Jazz to the chosen group rebuilds the list to the Rock and Jazz songs at once, even
    // though the panel is still open.
    ToggleGenres({"Jazz"});
    EXPECT_EQ(rig.box.Selection().Count(), 2);
    EXPECT_FALSE(rig.MainEnabled());  // the panel is still open
    ToggleGenres({"Rock", "Jazz"});
    EXPECT_EQ(rig.box.Selection().Count(), 0);
}

TEST_F(MainScreenFollowsTest, RemovingTheChosenGroupShowsAllSongs)
{
    NewGroup("Alpha");
    PanelRig::ClickRow(Groups(), "Alpha");
    rig.Click(Panel(), "Command1");
    EXPECT_EQ(rig.box.Filters().Selector(), 200);  // Mix, now first
    EXPECT_EQ(NameLabel(0), "Mix");
    EXPECT_EQ(NameLabel(1), "");

    // After Alpha is removed, the first group (Mix) is selected. This second removal therefore
    // takes Mix, and the screen falls back to selector 1 with all three songs.
    rig.Click(Panel(), "Command1");
    EXPECT_EQ(rig.box.Filters().Selector(), 1);
    EXPECT_EQ(rig.box.Selection().Count(), 3);
    EXPECT_EQ(NameLabel(0), "");
}

}  // namespace
}  // namespace reduduz
