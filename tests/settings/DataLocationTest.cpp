/*
 * Checks how LocateDataFiles picks the settings file and the data files from an environment lookup
 * and a program directory. It also checks CreateDataDirectories, JoinFileName and
 * ProgramDirectory. EnvironmentOf turns a plain map into an EnvironmentLookup, so each case
 * decides exactly which variables exist and the real environment of the test run never enters.
 * LocateDataFiles gets only that lookup and a directory, and each test reads the resulting
 * DataLocation fields.
 */
#include "settings/DataLocation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "TestSupport.h"

namespace reduduz {
namespace {

// A name missing from the map gives nullopt, while a name mapped to "" gives an empty string, so
// cases can tell an unset variable from a set but empty one.
EnvironmentLookup EnvironmentOf(std::map<std::string, std::string> variables)
{
    // The map is moved into the closure, so the lookup owns its copy and stays valid after
    // EnvironmentOf returns.
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(DataLocation, ChosenFromTheEnvironment)
{
    // The expected dirsFile also fixes where groups.dat, resume.dat and loudness.dat must be,
    // because the loop derives them from its parent folder.
    const struct {
        std::map<std::string, std::string> environment;
        const char* registryFile;
        const char* dirsFile;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "rel"}}, "/home/ann/.config/Zazozazi/Reduduz.reg",
         "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"REDUDUZ_HOME", "/kiosk"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/kiosk/Reduduz.reg",
         "/kiosk/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"REDUDUZ_HOME", ""}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
    };
    // Going by the cases, XDG_CONFIG_HOME is used only when it is set, non-empty and absolute
    // ("rel" falls back to HOME/.config). A non-empty REDUDUZ_HOME puts the settings and the data
    // files together in that folder.
    for (const auto& c : cases) {
        const DataLocation location = LocateDataFiles(EnvironmentOf(c.environment), "/opt/rz");
        EXPECT_EQ(location.registryFile, c.registryFile);
        EXPECT_EQ(location.dirsFile, c.dirsFile);
        EXPECT_EQ(location.groupsFile, std::filesystem::path(c.dirsFile).parent_path() / "groups.dat");
        EXPECT_EQ(location.stateFile, std::filesystem::path(c.dirsFile).parent_path() / "resume.dat");
        EXPECT_EQ(location.loudnessFile, std::filesystem::path(c.dirsFile).parent_path() / "loudness.dat");
    }
}

TEST(DataLocation, AnInstalledProgramKeepsItsDataFilesBesideTheSettings)
{
    const test::TemporaryDirectory root;
    const std::filesystem::path bin = root.Path() / "usr" / "bin";
    const std::filesystem::path copied = root.Path() / "opt" / "jukebox";
    std::filesystem::create_directories(bin);
    // The bin folder sits in a tree that also holds share/reduduz/skin; the copied folder beside
    // it has no such tree.
    std::filesystem::create_directories(root.Path() / "usr" / "share" / "reduduz" / "skin");
    std::filesystem::create_directories(copied);
    const EnvironmentLookup environment = EnvironmentOf({{"HOME", "/home/ann"}});

    // Installed: nobody may write in bin/, so the data files go where the settings are.
    DataLocation location = LocateDataFiles(environment, bin);
    EXPECT_EQ(location.dirsFile, "/home/ann/.config/Zazozazi/dirs.dat");
    EXPECT_EQ(location.groupsFile, "/home/ann/.config/Zazozazi/groups.dat");
    EXPECT_EQ(location.stateFile, "/home/ann/.config/Zazozazi/resume.dat");
    EXPECT_EQ(location.loudnessFile, "/home/ann/.config/Zazozazi/loudness.dat");
    // A program in a folder of its own, as a build folder: next to it, as always.
    EXPECT_EQ(LocateDataFiles(environment, copied).dirsFile, copied / "dirs.dat");
    // Files a user already keeps next to an installed program go on working there.
    for (const char* existing : {"dirs.dat", "groups.dat"}) {
        // One existing data file, either one, is enough to keep all of them beside the program.
        std::ofstream(bin / existing) << " 0 \r\n";
        location = LocateDataFiles(environment, bin);
        EXPECT_EQ(location.dirsFile, bin / "dirs.dat") << existing;
        EXPECT_EQ(location.groupsFile, bin / "groups.dat") << existing;
        EXPECT_EQ(location.stateFile, bin / "resume.dat") << existing;
        // Removing it leaves the next pass to test the other file alone.
        std::filesystem::remove(bin / existing);
    }
    // REDUDUZ_HOME holds all three in any case.
    location = LocateDataFiles(EnvironmentOf({{"HOME", "/home/ann"}, {"REDUDUZ_HOME", "/kiosk"}}), bin);
    EXPECT_EQ(location.dirsFile, "/kiosk/dirs.dat");
}

TEST(DataLocation, TheFirstSaveMakesTheFoldersPrivateToTheUser)
{
    const test::TemporaryDirectory root;
    const std::filesystem::path config = root.Path() / "config" / "Zazozazi";
    DataLocation location = DataLocation::InDirectory(config);
    // The data folder is set apart from the settings folder, so the call has to create two
    // separate trees.
    location.dirsFile = root.Path() / "data" / "dirs.dat";
    ASSERT_TRUE(CreateDataDirectories(location));
    for (const auto& directory : {root.Path() / "config", config, root.Path() / "data"}) {
        struct stat info {};
        ASSERT_EQ(::stat(directory.c_str(), &info), 0) << directory;
        // Every folder it made, including the parent "config", must have mode 0700 whatever the
        // process umask allows.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << directory;
    }
    // Folders that already exist count as success.
    EXPECT_TRUE(CreateDataDirectories(location));  // again: nothing to do

    std::ofstream(root.Path() / "file") << "x";
    location.dirsFile = root.Path() / "file" / "sub" / "dirs.dat";
    // A plain file standing where a folder is needed makes the call fail and return false.
    EXPECT_FALSE(CreateDataDirectories(location));
}

TEST(DataLocation, FileNamesJoinWithOneSeparator)
{
    // A base that already ends in a separator, such as "/", gets no second one.
    EXPECT_EQ(JoinFileName("/", "dirs.dat"), "/dirs.dat");
    EXPECT_EQ(JoinFileName("/opt/rz", "dirs.dat"), "/opt/rz/dirs.dat");
    EXPECT_EQ(JoinFileName("/opt/rz/", "dirs.dat"), "/opt/rz/dirs.dat");
    EXPECT_EQ(LocateDataFiles(EnvironmentOf({{"HOME", "/h"}}), "/").groupsFile, "/groups.dat");
}

TEST(DataLocation, TheProgramDirectoryHoldsThisTest)
{
    // ProgramDirectory must resolve to the folder of the running test binary, which is named
    // settings_tests.
    EXPECT_TRUE(std::filesystem::exists(ProgramDirectory() / "settings_tests"));
}

}  // namespace
}  // namespace reduduz
