// The start-up sequence over real files in temporary directories: the settings key, dirs.dat,
// groups.dat and a small music library built from bytes; the main window is the model with a
// fake measurer and a pump that records what was on screen whenever it was asked to paint.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/Genres.h"
#include "catalogue/Scan.h"
#include "audio/Player.h"
#include "screen/FilterControls.h"
#include "screen/MusicBox.h"
#include "settings/DataFiles.h"
#include "settings/Password.h"
#include "settings/SettingsStore.h"
#include "settings/WriteAccess.h"
#include "startup/Startup.h"
#include "tests/catalogue/Mp3Fixture.h"
#include "tests/screen/FakeMeasurer.h"
#include "tests/settings/TestSupport.h"

namespace reduduz {
namespace {

using testing::TempDir;
using testing::WriteFile;
using testing::WriteSong;

/// Keeps what the window showed on `auswahl(8)` at every paint of the scan. A paint takes
/// longer than a display frame here, so that every accepted song is due for one.
class RecordingPump : public EventPump {
public:
    void ProcessEvents() override
    {
        ++processed;
        if (onProcess) {
            onProcess();
        }
    }
    void PaintPending() override
    {
        painted.push_back(screen->Get("auswahl(8)").caption);
        std::this_thread::sleep_for(std::chrono::milliseconds(17));
    }

    Screen* screen = nullptr;
    std::function<void()> onProcess;
    int processed = 0;
    std::vector<std::string> painted;
};

/// Only the volume matters at start.
class VolumePlayer : public Player {
public:
    void setFile(const std::string&) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    double duration() const override { return 0; }
    double position() const override { return 0; }
    void setPosition(double) override {}
    void setVolume(int hundredthsDb) override { volumes.push_back(hundredthsDb); }
    int volume() const override { return volumes.empty() ? 0 : volumes.back(); }
    void setBalance(int) override {}
    void setSongGain(int) override {}

    std::vector<int> volumes;
};

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest() { pump.screen = &screen; }

    /// Stores the settings with `flag` set to `value`, then runs a fresh start-up into an empty
    /// catalogue.
    void StartAgainWith(std::int16_t Settings::*flag, std::int16_t value)
    {
        Settings stored;
        LoadSettings(stored, location, messages);
        stored.*flag = value;
        ASSERT_EQ(SaveSettings(stored, location, messages), SaveResult::Saved);
        library.catalogue = {};
        library.problems = {};
        Startup fresh{{box, library, location, messages, {&player0, &player1}}};
        fresh.Activated();
    }

    void WriteDirectories(std::vector<std::string> entries)
    {
        DirectoryList list{std::move(entries)};
        test::WriteBytes(location.dirsFile, FormatDirectoryFile(list));
    }

    std::string Caption(const std::string& name) { return screen.Get(name).caption; }
    std::string Line(int i) { return Trimmed(screen("auswahl", i).Caption()); }

    TempDir home;
    TempDir music;
    DataLocation location = DataLocation::InDirectory(home.path());
    test::FakeMeasurer measurer;
    RecordingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    test::RecordingMessageBoxes messages;
    VolumePlayer player0, player1;
    Startup startup{{box, library, location, messages, {&player0, &player1}}};
};

TEST_F(StartupTest, EmptyLibraryEndsWithAnEmptyListAndTheFirstGenres)
{
    int finished = 0;
    startup.OnFinished([&] { ++finished; });
    library.settings.versionText.clear();

    startup.Activated();

    EXPECT_TRUE(startup.Done());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(library.settings.versionText, "1.0");
    // No key before: it now exists with the defaults and no password.
    EXPECT_TRUE(std::filesystem::exists(location.registryFile));
    EXPECT_EQ(library.settings.fadingStart, 15);
    EXPECT_EQ(library.settings.configPassstring, "");

    EXPECT_EQ(library.catalogue.SongCount(), 0);
    EXPECT_EQ(Caption("anzahl_angezeigt"), "0");
    EXPECT_EQ(Caption("anzahl_gesamt"), "0");
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    for (int i = 0; i < SelectionList::LineCount; ++i) {
        EXPECT_EQ(screen("auswahl", i).Caption(), "") << "line " << i;
    }
    for (int j = 0; j < FilterControls::NameLabelCount; ++j) {
        const auto& item = GenreList()[static_cast<std::size_t>(j)];
        EXPECT_EQ(screen("genreauswahl", j).Caption(), Trimmed(item.substr(0, 30))) << "label " << j;
        EXPECT_EQ(screen.Get("genreauswahl(" + std::to_string(j) + ")").colour, NameColourAfterStartup);
    }
    EXPECT_EQ(screen("genreauswahl", 0).Caption(), "A Capella");
}

TEST_F(StartupTest, SetsTheStartValuesOfVolumeListAndFilters)
{
    startup.Activated();

    EXPECT_EQ(screen("lautstaerke2").Height(), 800);
    EXPECT_EQ(player0.volumes, std::vector<int>{-1964});
    EXPECT_EQ(player1.volumes, std::vector<int>{-1964});
    EXPECT_EQ(box.Selection().ClickGuardCounter(), 100);
    EXPECT_EQ(box.Selection().Offset(), 0);
    EXPECT_EQ(box.Filters().Selector(), 1);
    EXPECT_EQ(box.Filters().Order(), SortByArtist);
    EXPECT_EQ(box.Filters().GenrePageOffset(), 0);
    EXPECT_EQ(box.Filters().GroupPageOffset(), 0);
    // The window is painted once before the long work begins.
    EXPECT_GE(pump.processed, 1);
}

TEST_F(StartupTest, FilesThatWereNotReadWholeAreNamedInOneMessage)
{
    // A settings file of another program, a dirs.dat with a line past its count and a Latin-1
    // name, and a good groups.dat: one message names the two damaged files and what was lost.
    test::WriteBytes(location.registryFile, "[HKEY_CURRENT_USER\\x]\r\n");
    test::WriteBytes(location.dirsFile, "\xEF\xBB\xBF 1 \r\n(S) /music\r\n(R) /caf\xE9\r\n");
    test::WriteBytes(location.groupsFile, " 0 \r\n");

    startup.Activated();

    EXPECT_TRUE(startup.Done());
    EXPECT_EQ(library.directories.entries, std::vector<std::string>{"(S) /music"});
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].text,
              "Some files of the jukebox could not be read whole.\n"
              "\n" + location.registryFile.string() + ":\n"
              "- it is not a settings file of Reduduz (line 1: not the header \"Windows Registry Editor Version 5.00\")\n"
              "The default settings are used, and the file is left as it is: the settings are not saved over it.\n"
              "\n" + location.dirsFile.string() + ":\n"
              "- line 3 was not read: (R) /café\n"
              "Its old contents will be kept as dirs.dat.bak when it is next saved.");
}

TEST_F(StartupTest, ItsMessageBoxesComeOnlyOnceTheMusicIsBack)
{
    // After a power cut nobody may be there to click: whatever the start has to say, what was
    // playing comes back (in OnFinished) before the first box.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a damaged data file", [this] { test::WriteBytes(location.dirsFile, " 1 \r\n(S) /a\r\n(S) /b\r\n"); }},
        {"the song limit",
         [this] {
             WriteSong(music / "a.mp3", "Artist", "First");
             WriteSong(music / "b.mp3", "Artist", "Second");
             WriteDirectories({"(S) " + music.str()});
             library.catalogue.songs.resize(MaxSongCount - 1);
         }},
        {"a folder that cannot be written",
         [this] {
             location = DataLocation::InDirectory(home.path() / "Zazozazi");
             test::WriteBytes(home.path() / "Zazozazi", "a file where the folder belongs");
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(home.path());
        std::filesystem::create_directories(home.path());
        location = DataLocation::InDirectory(home.path());
        library.catalogue = {};
        messages.shown.clear();
        c.make();
        Startup fresh{{box, library, location, messages, {&player0, &player1}}};
        std::optional<std::size_t> shownWhenTheMusicCame;
        fresh.OnFinished([&] { shownWhenTheMusicCame = messages.shown.size(); });

        fresh.Activated();

        EXPECT_EQ(shownWhenTheMusicCame, 0U) << c.what;
        EXPECT_FALSE(messages.shown.empty()) << c.what;
    }
}

TEST_F(StartupTest, AFolderThatCannotBeWrittenIsNamedOnceBeforeTheRegistryMessages)
{
    // A file stands where the settings folder belongs: no one, root neither, can write there.
    const auto folder = home.path() / "Zazozazi";
    test::WriteBytes(folder, "x");
    location = DataLocation::InDirectory(folder);
    Startup fresh{{box, library, location, messages, {&player0, &player1}}};

    fresh.Activated();

    EXPECT_TRUE(fresh.Done());
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{
                                    WriteAccessProblemText(location),
                                    "RegOpenKey error - 20 (Not a directory)",
                                    "SetValue error - 9 (Bad file descriptor)",
                                }));
    EXPECT_NE(messages.shown[0].text.find(folder.string() + " should be a folder"), std::string::npos)
        << messages.shown[0].text;
}

TEST_F(StartupTest, SmallLibraryIsWalkedListedAndShown)
{
    // "(R)" walks the tree, "(S)" takes one directory alone; a missing one is passed over.
    WriteSong(music / "tree/Beta.mp3", "Second", "beta");
    WriteSong(music / "tree/deeper/Alpha.mp3", "First", "Alpha");
    WriteFile(music / "tree/broken.mp3", 100, {});
    WriteSong(music / "single/Gamma.mp3", "Third", "Gamma");
    WriteSong(music / "single/below/Delta.mp3", "Hidden", "Delta");
    WriteDirectories({"(R) " + music / "tree", "(S) " + music / "single", "(R) " + music / "gone"});
    GenreGroups groups{{"Rock & more"}, {std::string(18, '-') + "O"}};
    test::WriteBytes(location.groupsFile, FormatGroupFile(groups));

    startup.Activated();

    ASSERT_EQ(library.catalogue.SongCount(), 3);
    EXPECT_EQ(library.problems.damagedFiles, std::vector<std::string>{music / "tree/broken.mp3"});
    EXPECT_EQ(library.groups.GroupCount(), 1);
    EXPECT_EQ(library.groupList.Count(), 1);

    EXPECT_EQ(Caption("anzahl_angezeigt"), "3");
    EXPECT_EQ(Caption("anzahl_gesamt"), "3");
    EXPECT_EQ(Caption("anzeige_sort"), "all songs, sorted by artist");
    EXPECT_EQ(Line(0), "Alpha - First");
    EXPECT_EQ(Line(1), "beta - Second");
    EXPECT_EQ(Line(2), "Gamma - Third");
    for (int i = 3; i < SelectionList::LineCount; ++i) {
        EXPECT_EQ(Line(i), "") << "line " << i;
    }

    // The progress line was painted during the walk with the count of every song so far.
    const std::vector<std::string> progress{ScanningProgressText(1), ScanningProgressText(2),
                                            ScanningProgressText(3)};
    EXPECT_EQ(pump.painted, progress);
    EXPECT_EQ(ScanningProgressText(3), "                 scanning songs...please wait... ( 3 )");
}

TEST_F(StartupTest, SongsBeyondTheCatalogueLimitAreLeftOutWithAMessage)
{
    WriteSong(music / "a.mp3", "Artist", "First");
    WriteSong(music / "b.mp3", "Artist", "Second");
    WriteDirectories({"(S) " + music.str()});
    // A catalogue one song short of full: the walk takes a.mp3 and leaves b.mp3 out.
    library.catalogue.songs.resize(MaxSongCount - 1);

    startup.Activated();

    EXPECT_EQ(library.catalogue.SongCount(), MaxSongCount);
    EXPECT_EQ(library.catalogue.overflowCount, 1);
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, SongLimitText(1));
    EXPECT_NE(messages.shown[0].text.find("99999 songs are listed; 1 song was left out"),
              std::string::npos);
    EXPECT_EQ(Caption("anzahl_gesamt"), "99999");
}

TEST_F(StartupTest, PasswordTextLosesOnlyItsReadTerminator)
{
    // A key written by an earlier run, with a password set on the panel.
    Settings stored;
    LoadSettings(stored, location, messages);
    ASSERT_TRUE(SetPassword(stored, "secret"));
    ASSERT_EQ(SaveSettings(stored, location, messages), SaveResult::Saved);

    startup.Activated();

    EXPECT_EQ(library.settings.configPassstring, stored.configPassstring);
    EXPECT_TRUE(PasswordMatches(library.settings, "secret"));
}

TEST_F(StartupTest, ReadId3v2SettingReachesTheScan)
{
    // A file whose only tag is an ID3v2 tag with a title: a song only with the setting on.
    const testing::Bytes tag{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 15,
                             'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'M', 'o', 'd', 'e'};
    testing::Bytes head = tag;
    const testing::Bytes frame = testing::FrameHead();
    head.insert(head.end(), frame.begin(), frame.end());
    WriteFile(music / "modern.mp3", 100'000, head);
    WriteDirectories({"(S) " + music.str()});
    for (const std::int16_t readId3v2 : {0, 1}) {
        StartAgainWith(&Settings::readId3v2, readId3v2);
        EXPECT_EQ(library.catalogue.SongCount(), readId3v2) << readId3v2;
        EXPECT_EQ(library.problems.untaggedFiles.size(), 1U - static_cast<std::size_t>(readId3v2)) << readId3v2;
    }
}

TEST_F(StartupTest, OtherFormatsSettingReachesTheScan)
{
    // The head of a FLAC file: STREAMINFO (44.1 kHz, 441000 samples), a Vorbis comment with a
    // title and the sync of the first frame behind it; a song only with the setting on.
    testing::Bytes flac{'f', 'L', 'a', 'C', 0, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0,
                        0x0A, 0xC4, 0x42, 0xF0, 0, 0x06, 0xBA, 0xA8};
    flac.resize(8 + 34, 0);
    const testing::Bytes comment{0x84, 0, 0, 22, 0, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0,
                                 'T', 'I', 'T', 'L', 'E', '=', 'F', 'l', 'a', 'c', 0xFF, 0xF8};
    flac.insert(flac.end(), comment.begin(), comment.end());
    WriteFile(music / "lossless.flac", 100'000, flac);
    WriteDirectories({"(S) " + music.str()});
    for (const std::int16_t otherFormats : {0, 1}) {
        StartAgainWith(&Settings::otherFormats, otherFormats);
        ASSERT_EQ(library.catalogue.SongCount(), otherFormats) << otherFormats;
        EXPECT_EQ(library.problems.untaggedFiles.size(), 1U - static_cast<std::size_t>(otherFormats)) << otherFormats;
        if (otherFormats == 1) {
            EXPECT_EQ(library.catalogue.songs[0].title, "Flac");
            EXPECT_EQ(library.catalogue.songs[0].lengthSeconds, 10);
        }
    }
}

TEST_F(StartupTest, LaterActivationsChangeOnlyTheVersionText)
{
    WriteSong(music / "One.mp3", "Title", "Artist");
    WriteDirectories({"(S) " + music.str()});
    int finished = 0;
    startup.OnFinished([&] { ++finished; });
    startup.Activated();
    ASSERT_EQ(library.catalogue.SongCount(), 1);

    // A second song appears, but the library is walked only once per run.
    WriteSong(music / "Two.mp3", "Title", "Artist");
    library.settings.versionText = "changed";
    const auto revision = screen.Revision();
    const int processed = pump.processed;

    startup.Activated();

    EXPECT_EQ(library.settings.versionText, "1.0");
    EXPECT_EQ(library.catalogue.SongCount(), 1);
    EXPECT_EQ(screen.Revision(), revision);
    EXPECT_EQ(pump.processed, processed);
    EXPECT_EQ(player0.volumes.size(), 1u);
    EXPECT_EQ(finished, 1);
}

TEST_F(StartupTest, ActivationWhileStartingDoesNotStartAgain)
{
    WriteSong(music / "One.mp3", "Title", "Artist");
    WriteDirectories({"(S) " + music.str()});
    // The window may become active again while the start-up processes events.
    pump.onProcess = [this] { startup.Activated(); };

    startup.Activated();

    EXPECT_EQ(library.catalogue.SongCount(), 1);
    EXPECT_EQ(player0.volumes.size(), 1u);
    EXPECT_TRUE(startup.Done());
}

}  // namespace
}  // namespace reduduz
