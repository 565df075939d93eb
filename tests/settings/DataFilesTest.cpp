#include "settings/DataFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "settings/ItemReader.h"

namespace reduduz {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::TemporaryDirectory;
using test::WriteBytes;

using Entries = std::vector<std::string>;

TEST(DataFileFormat, DirectoryFileBytes)
{
    const std::pair<Entries, std::string> cases[] = {
        {{}, " 0 \r\n"},
        {{"(S) /music"}, " 1 \r\n(S) /music\r\n"},
        {{"(S) /music/a b", "(R) /srv/mp3/"}, " 2 \r\n(S) /music/a b\r\n(R) /srv/mp3/\r\n"},
        // A comma would end the entry on reading; quoted it comes back whole.
        {{"(R) /music/Crosby, Stills"}, " 1 \r\n\"(R) /music/Crosby, Stills\"\r\n"},
        // So does a line break, which would otherwise split the entry and push out the last one.
        {{"(S) /music/two\nlines", "(R) /last"}, " 2 \r\n\"(S) /music/two\nlines\"\r\n(R) /last\r\n"},
        // Leading spaces would be skipped on reading; quoted they stay.
        {{" (S) /spaced"}, " 1 \r\n\" (S) /spaced\"\r\n"},
        // With a quote inside quoting cannot help: the entry is left out, and the count says so.
        {{"(S) /a\"b,c", "(S) /kept", "(S) /d\"e\nf"}, " 1 \r\n(S) /kept\r\n"},
        {{"(S) /a\"b"}, " 1 \r\n(S) /a\"b\r\n"},  // a quote alone needs no quotes
    };
    for (const auto& [entries, bytes] : cases) {
        EXPECT_EQ(FormatDirectoryFile(DirectoryList{entries}), bytes);
    }
}

TEST(DataFileFormat, GroupFileBytes)
{
    GenreGroups groups;
    EXPECT_EQ(FormatGroupFile(groups), " 0 \r\n");
    groups.names = {"Rock, Pop & more", "Jazz"};
    groups.members = {"ooOo", std::string(148, 'o')};
    EXPECT_EQ(FormatGroupFile(groups), " 2 \r\nRock, Pop & more\r\nooOo\r\nJazz\r\n" + std::string(148, 'o') + "\r\n");
    // A membership text is a text item like a directory entry; a name cannot hold a line break.
    groups.names = {"Quoted", "Two\nlines", "Refused", "Last"};
    groups.members = {"O,o", "O", "\"O,", "o"};
    EXPECT_EQ(FormatGroupFile(groups), " 2 \r\nQuoted\r\n\"O,o\"\r\nLast\r\no\r\n");
}

TEST(DataFileFormat, WrittenFilesReadBackAsTheyWere)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const DirectoryList directories{
        {"(S) /music/a", "(R) /music/b, c", "(S) /music/d\r\ne", "(S) /music/üml", "  (S) /spaced", "(S) /q\"uote"}};
    GenreGroups groups;
    groups.names = {"Rock, Pop", "", "Jazz", "Odd"};
    groups.members = {"OoO", "o", "", " O,o"};
    ASSERT_FALSE(WriteDataFiles(directories, groups, location));

    DirectoryList readDirectories{{"stale"}};
    GenreGroups readGroups;
    ReadDataFiles(readDirectories, readGroups, location);
    EXPECT_EQ(readDirectories.entries, directories.entries);
    EXPECT_EQ(readGroups.names, groups.names);
    EXPECT_EQ(readGroups.members, groups.members);

    // Empty lists go the same way.
    ASSERT_FALSE(WriteDataFiles({}, {}, location));
    EXPECT_EQ(ReadBytes(location.dirsFile), " 0 \r\n");
    ReadDataFiles(readDirectories, readGroups, location);
    EXPECT_TRUE(readDirectories.entries.empty());
    EXPECT_EQ(readGroups.GroupCount(), 0);
}

TEST(DataFileFormat, MissingFilesGiveEmptyLists)
{
    TemporaryDirectory home;
    DirectoryList directories{{"stale"}};
    GenreGroups groups{{"stale"}, {"O"}};
    ReadDataFiles(directories, groups, DataLocation::InDirectory(home.Path()));
    EXPECT_TRUE(directories.entries.empty());
    EXPECT_EQ(groups.GroupCount(), 0);
    EXPECT_TRUE(groups.members.empty());
}

TEST(DataFileFormat, DirectoryFilesAreReadAsFarAsTheyGo)
{
    const std::pair<std::string, Entries> cases[] = {
        {" 2 \r\n(S) /a\r\n(R) /b\r\n", {"(S) /a", "(R) /b"}},
        {" 3 \r\n(S) /a\r\n(R) /b\r\n", {"(S) /a", "(R) /b"}},  // fewer entries than counted
        {" 1 \r\n", {}},
        {"", {}},
        {" x \r\n(S) /a\r\n", {}},                 // not a number: 0
        {" -2 \r\n(S) /a\r\n", {}},                // negative: nothing
        {" 99999 \r\n(S) /a\r\n", {"(S) /a"}},     // clamped, then as far as the file goes
        {" 2\n(S) /a\n(S) /b", {"(S) /a", "(S) /b"}},  // LF ends, no final line end
        {" 2 \r\n(S) /a,b\r\n", {"(S) /a", "b"}},  // an unquoted comma ends an entry
        {" 1 \r\n\"(S) /a,b\" tail\r\n", {"(S) /a,b"}},
        {" 2 \r\n   (S) /a\r\n\r\n", {"(S) /a", ""}},
        {" 1 \r\n\"(S) /unclosed\r\n", {"(S) /unclosed\r\n"}},
    };
    for (const auto& [text, entries] : cases) {
        EXPECT_EQ(ParseDirectoryFile(text).entries, entries) << text;
    }
}

TEST(DataFileFormat, GroupFilesAreReadAsFarAsTheyGo)
{
    const struct {
        std::string text;
        Entries names;
        Entries members;
    } cases[] = {
        {" 2 \r\nRock, Pop\r\nOoO\r\nJazz\r\nO\r\n", {"Rock, Pop", "Jazz"}, {"OoO", "O"}},
        // A membership item ends at a comma; what follows it is the next group's name.
        {" 2 \r\n  Rock\r\n  OoO , rest\r\n", {"  Rock", " rest"}, {"OoO ", ""}},
        {" 2 \r\nRock\r\nOoO\r\nJazz\r\n", {"Rock", "Jazz"}, {"OoO", ""}},  // membership line missing
        {" 2 \r\nRock\r\n", {"Rock"}, {""}},
        {" 1 \r\n", {}, {}},
        {"junk", {}, {}},
    };
    for (const auto& c : cases) {
        const GenreGroups groups = ParseGroupFile(c.text);
        EXPECT_EQ(groups.names, c.names) << c.text;
        EXPECT_EQ(groups.members, c.members) << c.text;
    }
}

TEST(ItemReading, NumberItemsTakeOneItemAndClamp)
{
    const std::pair<std::string, std::int16_t> cases[] = {
        {" 5 ", 5},   {"5", 5},         {"+5", 5},           {"-5", -5},  {"32768", 32767},
        {"-40000", -32768}, {"123456789012345678901234", 32767}, {"5x", 0}, {"", 0}, {"\"5\"", 0},
    };
    for (const auto& [text, value] : cases) {
        const std::string input = text + ",9\r\n";
        ItemReader reader(input);
        EXPECT_EQ(reader.NumberItem(), value) << text;
        EXPECT_EQ(reader.NumberItem(), 9) << text;  // the rest of the first item was skipped
        EXPECT_EQ(reader.NumberItem(), std::nullopt) << text;
    }
}

TEST(DataFileWriting, AFailingFileKeepsItsOldContentsAndStopsTheWriting)
{
    TemporaryDirectory home;
    DataLocation location = DataLocation::InDirectory(home.Path());
    WriteBytes(location.groupsFile, " 0 \r\n");

    // No such directory: nothing is created, groups.dat is not touched.
    location.dirsFile = home.Path() / "missing" / "dirs.dat";
    auto failure = WriteDataFiles({{"(S) /a"}}, {{"G"}, {"O"}}, location);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, location.dirsFile);
    EXPECT_EQ(failure->error, ENOENT);
    EXPECT_EQ(ReadBytes(location.groupsFile), " 0 \r\n");

    // A folder in its place is no file of ours: it is kept whole beside, as a damaged file is,
    // and the writing goes on.
    location.dirsFile = home.Path() / "dirs.dat";
    std::filesystem::create_directories(location.dirsFile / "inside");
    failure = WriteDataFiles({{"(S) /a"}}, {{"G"}, {"O"}}, location);
    ASSERT_FALSE(failure);
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "dirs.dat.bak" / "inside"));
    EXPECT_EQ(NamesIn(home.Path()), (Entries{"dirs.dat", "dirs.dat.bak", "groups.dat"}));
}

TEST(DataFileWriting, AWriteThatStopsHalfWayLeavesTheOldFileWhole)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const std::string old = " 1 \r\n(S) /old\r\n";
    WriteBytes(location.dirsFile, old);

    const int status = test::InChildWithFileSizeLimit(8, [&] {
        const auto failure = WriteDataFiles({Entries(50, "(S) /music/new")}, {}, location);
        return failure ? failure->error : 0;
    });
    EXPECT_EQ(status, EFBIG);
    EXPECT_EQ(ReadBytes(location.dirsFile), old);
    EXPECT_EQ(NamesIn(home.Path()), Entries{"dirs.dat"});
}

TEST(DataFileWriting, KeepsTheModeOfTheFileItReplaces)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    WriteBytes(location.dirsFile, " 0 \r\n");
    std::filesystem::permissions(location.dirsFile, std::filesystem::perms(0640));
    ASSERT_FALSE(WriteDataFiles({{"(S) /a"}}, {}, location));
    EXPECT_EQ(std::filesystem::status(location.dirsFile).permissions(), std::filesystem::perms(0640));
}

TEST(DataFileWriting, AReadOnlyFileIsNotReplaced)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const std::string old = " 1 \r\n(S) /kept\r\n";
    WriteBytes(location.dirsFile, old);
    std::filesystem::permissions(location.dirsFile, std::filesystem::perms(0444));
    // The directory itself stays writable: only the file says no.
    std::filesystem::permissions(home.Path(), std::filesystem::perms(0777));

    // Root may write any file, so the write runs as an ordinary user where the test is root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) {
            _exit(100);
        }
        const auto failure = WriteDataFiles({{"(S) /new"}}, {}, location);
        _exit(failure ? failure->error : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EACCES);
    EXPECT_EQ(ReadBytes(location.dirsFile), old);
    EXPECT_EQ(NamesIn(home.Path()), Entries{"dirs.dat"});
}

TEST(DataFileWriting, ALinkedFileIsWrittenWhereTheLinkPoints)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const auto real = home.Path() / "shared" / "dirs.dat";
    std::filesystem::create_directory(real.parent_path());
    WriteBytes(real, " 0 \r\n");
    std::filesystem::create_symlink("shared/dirs.dat", location.dirsFile);

    ASSERT_FALSE(WriteDataFiles({{"(S) /a"}}, {}, location));
    EXPECT_TRUE(std::filesystem::is_symlink(location.dirsFile));
    EXPECT_EQ(ReadBytes(real), " 1 \r\n(S) /a\r\n");
    EXPECT_EQ(NamesIn(real.parent_path()), Entries{"dirs.dat"});
}

TEST(DataFileWriting, FileExistsOnlyForVisibleOrdinaryFiles)
{
    TemporaryDirectory home;
    WriteBytes(home.Path() / "dirs.dat", "x");
    WriteBytes(home.Path() / ".hidden", "x");
    std::filesystem::create_directory(home.Path() / "folder");
    std::filesystem::create_symlink(home.Path() / "dirs.dat", home.Path() / "link.dat");
    const std::pair<const char*, bool> cases[] = {
        {"dirs.dat", true}, {"link.dat", true}, {".hidden", false}, {"folder", false}, {"missing", false},
    };
    for (const auto& [name, exists] : cases) {
        EXPECT_EQ(FileExists(home.Path() / name), exists) << name;
    }
}

}  // namespace
}  // namespace reduduz
