// The control panel through its real controls: the settings it edits, the directory list, and
// what "Close control panel", the close box and "Quit Zozadodo" keep, save and end.
#include <QCheckBox>
#include <QTreeWidget>

#include "panel/DirectoryFrame.h"
#include "settings/DataFiles.h"
#include "settings/Password.h"
#include "settings/SettingsStore.h"
#include "tests/panel/PanelRig.h"

namespace reduduz {
namespace {

using test::PanelRig;

// Each helper looks up a widget by object name in the panel that is open at that moment, so it
// must follow Open.
class ControlPanelTest : public ::testing::Test {
protected:
    ControlPanel& Open() { return rig.OpenPanel(); }
    QLineEdit& Box(const char* name) { return PanelRig::Find<QLineEdit>(*rig.access.Panel(), name); }
    QCheckBox& Check(const char* name) { return PanelRig::Find<QCheckBox>(*rig.access.Panel(), name); }
    QListWidget& DirectoryRows() { return PanelRig::Find<QListWidget>(*rig.access.Panel(), "ordnerliste"); }
    void Click(const char* name) { rig.Click(*rig.access.Panel(), name); }
    // Closes the panel window as its close box would, which later tests show deletes the panel and
    // saves.
    void CloseBox() { rig.access.Panel()->close(); }

    PanelRig rig;
};

TEST_F(ControlPanelTest, OpensOverTheDisabledMainWindowFilledFromMemory)
{
    Settings& s = rig.library.settings;
    s.fading = 1;
    s.cancel = 1;
    s.fadingStart = -4;
    s.outFadingLength = 8;
    // A password hash is stored while configPassword stays unset, so the password check box below
    // follows the flag and not the hash.
    ASSERT_TRUE(SetPassword(s, "abc"));
    rig.library.directories.entries = {"(R) /music", "(S) /more"};

    ControlPanel& panel = Open();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(rig.MainEnabled());
    // The panel is a fixed-size tool window without minimize or maximize buttons.
    EXPECT_EQ(panel.windowTitle(), "Reduduz control panel V1.10.2");
    EXPECT_EQ(panel.size(), QSize(678, 588));
    EXPECT_TRUE(panel.windowFlags() & Qt::Tool);
    EXPECT_FALSE(panel.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    EXPECT_TRUE(Check("fading").isChecked());
    EXPECT_FALSE(Check("erweitert").isChecked());
    EXPECT_TRUE(Check("cancelok").isChecked());
    EXPECT_FALSE(Check("password").isChecked());
    EXPECT_EQ(Box("eingabe_fading_start").text(), "-4");
    // The length fields not set above show 10 and 5 in the boxes.
    EXPECT_EQ(Box("eingabe_fading_laenge").text(), "10");
    EXPECT_EQ(Box("eingabe_fadingout_laenge").text(), "8");
    EXPECT_EQ(Box("eingabe_fadingin_laenge").text(), "5");
    // the stored hash is never shown
    EXPECT_EQ(Box("password_string").text(), "");
    // Rows list the entries in order, each with its kind prefix.
    EXPECT_EQ(PanelRig::Rows(DirectoryRows()), (QStringList{"(R) /music", "(S) /more"}));
}

TEST_F(ControlPanelTest, DirectoryNamesThatAreNotUtf8AreShownAsWindows1252)
{
    rig.library.directories.entries = {"(S) /music/caf\xE9", "(R) /music/\x80 \x96 x"};
    Open();
    // Bytes that are not UTF-8 are read as Windows-1252: 0xE9 is é, 0x80 is €, 0x96 is an en dash.
    EXPECT_EQ(PanelRig::Rows(DirectoryRows()), (QStringList{"(S) /music/café", "(R) /music/€ – x"}));
    // The entries keep their bytes.
    EXPECT_EQ(rig.library.directories.entries[0], "(S) /music/caf\xE9");
}

TEST_F(ControlPanelTest, CheckBoxesWriteOneOrZero)
{
    Open();
    // Pointers to members let one loop check each box against its own Settings field.
    const std::pair<const char*, std::int16_t Settings::*> boxes[] = {
        {"fading", &Settings::fading},
        {"erweitert", &Settings::extendedMode},
        {"cancelok", &Settings::cancel},
        {"password", &Settings::configPassword},
        {"id3v2", &Settings::readId3v2},
        {"autoplay", &Settings::autoPlay},
        {"resume", &Settings::resume},
        {"evenloudness", &Settings::evenLoudness},
        {"otherformats", &Settings::otherFormats},
    };
    for (const auto& [name, flag] : boxes) {
        QTest::mouseClick(&Check(name), Qt::LeftButton, {}, QPoint(8, Check(name).height() / 2));
        // The first click giving 1 shows each flag starts at 0, and the second click gives 0
        // again.
        EXPECT_EQ(rig.library.settings.*flag, 1) << name;
        QTest::mouseClick(&Check(name), Qt::LeftButton, {}, QPoint(8, Check(name).height() / 2));
        EXPECT_EQ(rig.library.settings.*flag, 0) << name;
    }
}

TEST_F(ControlPanelTest, OptionTextsFitTheirColumns)
{
    Open();
    for (const char* name : {"id3v2", "autoplay", "resume", "evenloudness", "otherformats", "suchbutton"}) {
        const QCheckBox& box = Check(name);
        // A size hint no wider than the box means its text is not clipped, and the right edge
        // stays inside the parent.
        EXPECT_LE(box.sizeHint().width(), box.width()) << name;
        EXPECT_LE(box.geometry().right(), box.parentWidget()->width()) << name;
    }
}

TEST_F(ControlPanelTest, FadingBoxTakesEachValidNumberAndIgnoresTheRest)
{
    Open();
    QLineEdit& box = Box("eingabe_fading_start");
    box.clear();
    box.setFocus();
    std::int16_t& value = rig.library.settings.fadingStart;
    // An empty box keeps the last value, here 15.
    EXPECT_EQ(value, 15);  // empty: unchanged
    QTest::keyClick(&box, Qt::Key_1);
    EXPECT_EQ(value, 1);
    QTest::keyClick(&box, Qt::Key_2);
    EXPECT_EQ(value, 12);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(value, 1);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(value, 1);
    QTest::keyClicks(&box, "7x");
    // "7x" stays in the box, but the value stays 7 from the last text that was a valid number.
    EXPECT_EQ(box.text(), "7x");
    EXPECT_EQ(value, 7);

    // Each box sets its own value.
    QTest::keyClicks(&Box("eingabe_fading_laenge"), "0");
    QTest::keyClicks(&Box("eingabe_fadingin_laenge"), "9");
    QTest::keyClicks(&Box("eingabe_fadingout_laenge"), "1");
    // Typed keys append to the shown text: "10" plus "0" gives 100, "5" plus "9" gives 59, and "5"
    // plus "1" gives 51.
    EXPECT_EQ(rig.library.settings.fadingLength, 100);
    EXPECT_EQ(rig.library.settings.inFadingLength, 59);
    EXPECT_EQ(rig.library.settings.outFadingLength, 51);
}

TEST_F(ControlPanelTest, PasswordFieldTakesLowercaseLettersUpToFifteen)
{
    Open();
    QLineEdit& field = Box("password_string");
    field.setFocus();
    QTest::keyClicks(&field, "aB3 c.");
    // Only lowercase letters get through, so "aB3 c." becomes "ac".
    EXPECT_EQ(field.text(), "ac");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "a");
    QTest::keyClicks(&field, "bcdefghijklmnopqrs");
    // Typing 18 letters after "a" stops at 15 characters, and the field shows only X.
    EXPECT_EQ(field.text(), "abcdefghijklmno");
    EXPECT_EQ(field.displayText(), QString(15, 'X'));
    // nothing is hashed while typing
    EXPECT_EQ(rig.library.settings.configPassstring, "");
}

TEST_F(ControlPanelTest, PasswordIsReplacedOnlyByAnEditAndHashedWhenThePanelGoes)
{
    Settings& s = rig.library.settings;
    ASSERT_TRUE(SetPassword(s, "old"));
    const std::string oldHash = s.configPassstring;

    // Shown and put away untouched: the password stays.
    Open();
    // "back" is Close control panel; with no edit to the field the stored hash stays.
    Click("back");
    EXPECT_EQ(s.configPassstring, oldHash);

    // Typed: hashed at "Close control panel", the field empty again.
    Open();
    QTest::keyClicks(&Box("password_string"), "new");
    Click("back");
    EXPECT_TRUE(IsPasswordHash(s.configPassstring));
    EXPECT_TRUE(PasswordMatches(s, "new"));
    EXPECT_FALSE(PasswordMatches(s, "old"));
    Open();
    EXPECT_EQ(Box("password_string").text(), "");

    // Typed and deleted again: an edit that clears the password.
    QTest::keyClicks(&Box("password_string"), "x");
    // Typing x and deleting it still counts as an edit, with an empty result.
    QTest::keyClick(&Box("password_string"), Qt::Key_Backspace);
    CloseBox();
    // The close box applies the empty edit and clears the stored password.
    EXPECT_EQ(s.configPassstring, "");
}

TEST_F(ControlPanelTest, DirectoryEditsKeepListAndMemoryEqualAndNoticeRestartOnce)
{
    test::TemporaryDirectory music;
    std::filesystem::create_directories(music.Path() / "Rock");
    ControlPanel& panel = Open();
    DirectoryFrame& frame = panel.Directories();
    // OpenFolder sets the folder browser's current folder, which "hinzufuegen" adds when nothing
    // is highlighted.
    ASSERT_TRUE(frame.OpenFolder(music.Path()));
    std::vector<std::string>& entries = rig.library.directories.entries;
    const std::string path = music.Path().string();

    // Nothing to act on yet.
    for (const char* button : {"sdir", "rdir", "entfernen"}) {
        Click(button);
    }
    // With no selection and an empty list, the three buttons do nothing and show no message.
    EXPECT_TRUE(rig.messages.shown.empty());

    Click("hinzufuegen");  // the open folder
    auto& browser = PanelRig::Find<QTreeWidget>(panel, "ordnerwahlliste");
    const QList<QTreeWidgetItem*> rock = browser.findItems("Rock", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(rock.size(), 1);
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, browser.visualItemRect(rock.front()).center());
    Click("hinzufuegen");  // the highlighted folder
    // Adding does not check for duplicates.
    Click("hinzufuegen");  // twice: two equal entries
    EXPECT_EQ(entries, (std::vector<std::string>{"(S) " + path, "(S) " + path + "/Rock", "(S) " + path + "/Rock"}));
    // Three additions bring up the restart notice only once.
    ASSERT_EQ(rig.messages.shown.size(), 1U);
    EXPECT_EQ(rig.messages.shown[0].title, "Directory changing");
    EXPECT_EQ(rig.messages.shown[0].text, "You have to restart Reduduz to\n scan with the new directory-settings.");
    EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::None);

    // Selected row 1: the kind switches and keeps the path.
    PanelRig::ClickRow(DirectoryRows(), QString::fromStdString("(S) " + path + "/Rock"));
    // ClickRow selects the first row whose text matches, here entries[1], so only that entry
    // changes its kind.
    Click("rdir");
    EXPECT_EQ(entries[0], "(S) " + path);
    EXPECT_EQ(entries[1], "(R) " + path + "/Rock");
    Click("sdir");
    EXPECT_EQ(entries[1], "(S) " + path + "/Rock");
    Click("rdir");
    // The selected row, just switched to (R), is removed, and the remaining copy of Rock keeps
    // (S).
    Click("entfernen");
    EXPECT_EQ(entries, (std::vector<std::string>{"(S) " + path, "(S) " + path + "/Rock"}));
    EXPECT_EQ(PanelRig::Rows(DirectoryRows()),
              (QStringList{QString::fromStdString(entries[0]), QString::fromStdString(entries[1])}));

    // The notice came once, also across a closed and new panel.
    CloseBox();
    Open();
    PanelRig::ClickRow(DirectoryRows(), QString::fromStdString(entries[0]));
    Click("entfernen");
    PanelRig::ClickRow(DirectoryRows(), QString::fromStdString(entries[0]));
    Click("entfernen");
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(DirectoryRows().count(), 0);
    // Removing from an empty list does nothing and shows nothing.
    Click("entfernen");
    EXPECT_EQ(rig.messages.shown.size(), 1U);
}

TEST_F(ControlPanelTest, FolderTheDirectoryFileCannotHoldIsRefused)
{
    test::TemporaryDirectory music;
    const std::filesystem::path odd = music.Path() / "\"Live\", 1999";
    std::filesystem::create_directories(odd);
    ControlPanel& panel = Open();
    ASSERT_TRUE(panel.Directories().OpenFolder(odd));
    Click("hinzufuegen");
    EXPECT_TRUE(rig.library.directories.entries.empty());
    ASSERT_EQ(rig.messages.shown.size(), 1U);
    EXPECT_NE(rig.messages.shown[0].text.find("cannot be added"), std::string::npos);
    EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Exclamation);

    // A comma alone is fine: dirs.dat quotes it.
    ASSERT_TRUE(panel.Directories().OpenFolder(music.Path()));
    // A folder named "a, b", with a comma but no double quote, is accepted as one entry.
    std::filesystem::create_directories(music.Path() / "a, b");
    ASSERT_TRUE(panel.Directories().OpenFolder(music.Path() / "a, b"));
    Click("hinzufuegen");
    EXPECT_EQ(rig.library.directories.entries.size(), 1U);
}

TEST_F(ControlPanelTest, CloseControlPanelHidesAndKeepsWithoutSaving)
{
    ControlPanel& panel = Open();
    QTest::keyClicks(&Box("eingabe_fading_laenge"), "x");
    Click("back");
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(rig.MainEnabled());
    // Only Reduduz.reg is in the folder: hiding the panel writes neither dirs.dat nor groups.dat.
    EXPECT_EQ(test::NamesIn(rig.directory.Path()), std::vector<std::string>{"Reduduz.reg"});
    EXPECT_EQ(rig.quits, 0);

    EXPECT_EQ(&Open(), &panel);
    // The same panel object comes back with its text as it was left, not filled again from the
    // settings.
    EXPECT_EQ(Box("eingabe_fading_laenge").text(), "10x");
}

TEST_F(ControlPanelTest, CloseBoxSavesAndTheNextShowingFillsAnew)
{
    Open();
    QTest::keyClicks(&Box("eingabe_fading_laenge"), "x");
    CloseBox();
    // The close box deletes the panel, so Panel() gives null afterwards.
    EXPECT_EQ(rig.access.Panel(), nullptr);
    EXPECT_TRUE(rig.MainEnabled());
    EXPECT_EQ(test::NamesIn(rig.directory.Path()),
              (std::vector<std::string>{"Reduduz.reg", "dirs.dat", "groups.dat"}));
    Open();
    // The new panel is filled from memory, where the invalid "10x" never got past 10.
    EXPECT_EQ(Box("eingabe_fading_laenge").text(), "10");
    EXPECT_EQ(rig.quits, 0);
}

TEST_F(ControlPanelTest, QuitSavesEverythingThatReadsBackAtTheNextStart)
{
    Open();
    QTest::mouseClick(&Check("fading"), Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(&Check("password"), Qt::LeftButton, {}, QPoint(8, 10));
    QTest::keyClicks(&Box("eingabe_fading_start"), "0");
    QTest::keyClicks(&Box("password_string"), "abc");
    rig.library.directories.entries.push_back("(R) /music, live");
    // The group name has a comma, and the 148-character string has to read back unchanged.
    rig.library.groups = {{"Party, loud"}, {std::string(148, 'o')}};
    Click("beenden");
    EXPECT_EQ(rig.quits, 1);
    EXPECT_TRUE(rig.messages.shown.empty());

    Library next;
    test::RecordingMessageBoxes messages;
    ASSERT_EQ(LoadSettings(next.settings, rig.location, messages), LoadResult::Loaded);
    // The files are read back in the order of a new start: settings first, then the password
    // cleanup, then the data files.
    RemovePasswordTerminator(next.settings);
    ReadDataFiles(next.directories, next.groups, rig.location);
    EXPECT_EQ(next.settings.fading, 1);
    EXPECT_EQ(next.settings.configPassword, 1);
    // "0" typed after the shown 15 gives 150.
    EXPECT_EQ(next.settings.fadingStart, 150);
    EXPECT_TRUE(PasswordMatches(next.settings, "abc"));
    EXPECT_EQ(next.directories.entries, rig.library.directories.entries);
    EXPECT_EQ(next.groups.names, rig.library.groups.names);
    EXPECT_EQ(next.groups.members, rig.library.groups.members);
}

TEST_F(ControlPanelTest, AnEntryTheFileCannotHoldIsLeftOutOfTheSaveWithAMessage)
{
    // Written as it is, the entry would read back as two.
    rig.library.directories.entries = {"(S) /a\"b,c", "(S) /ok"};
    Open();
    Click("beenden");
    EXPECT_EQ(rig.quits, 1);
    ASSERT_EQ(rig.messages.shown.size(), 1U);
    EXPECT_NE(rig.messages.shown[0].text.find("These were not saved"), std::string::npos);
    EXPECT_NE(rig.messages.shown[0].text.find("music directory: (S) /a\"b,c"), std::string::npos);
    // The file starts with a count line, " 1 ", and uses CRLF line ends; only the entry it can
    // hold is written.
    EXPECT_EQ(test::ReadBytes(rig.location.dirsFile), " 1 \r\n(S) /ok\r\n");
}

TEST_F(ControlPanelTest, FailedSaveSaysSoAndStillQuits)
{
    // The groups file is given known bytes first, so the check at the end can tell whether it was
    // written.
    test::WriteBytes(rig.location.groupsFile, " 0 \r\n");
    // A folder stands at dirs.dat, and full folders where it would be kept: it can be neither
    // kept nor replaced, by root neither.
    std::filesystem::create_directories(rig.location.dirsFile);
    // Full folders at .bak and .bak.2 block keeping the old dirs.dat aside, so the folder in its
    // place can be neither kept nor replaced.
    for (const char* kept : {".bak/x", ".bak.2/x"}) {
        std::filesystem::create_directories(rig.location.dirsFile.string() + kept);
    }
    Open();
    rig.library.groups = {{"New"}, {std::string(148, 'o')}};
    Click("beenden");
    EXPECT_EQ(rig.quits, 1);
    ASSERT_EQ(rig.messages.shown.size(), 1U);
    EXPECT_NE(rig.messages.shown[0].text.find("Could not save the music directories"), std::string::npos);
    // The groups file keeps its earlier bytes, so the new group is not written, and the tool still
    // quits after a single message.
    EXPECT_EQ(test::ReadBytes(rig.location.groupsFile), " 0 \r\n");
}

}  // namespace
}  // namespace reduduz
