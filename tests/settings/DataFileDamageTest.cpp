// What the readers of dirs.dat and groups.dat leave behind is noted, told at start and kept
// as NAME.bak before a save writes the file anew.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "settings/DataFiles.h"

namespace reduduz {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::TemporaryDirectory;
using test::WriteBytes;

using Lines = std::vector<std::string>;

TEST(DataFileDamage, DirectoryFileNotesWhatWasNotRead)
{
    // Here `what` labels the case in failure output, `text` is the raw file content, and `entries`
    // and `notes` are the expected results, notes in file order.
    const struct {
        const char* what;
        std::string text;
        Lines entries;
        Lines notes;
    } cases[] = {
        {"good file", " 2 \r\n(S) /a\r\n(R) /b\r\n", {"(S) /a", "(R) /b"}, {}},
        {"LF line ends, no final one", " 2\n(S) /a\n(S) /b", {"(S) /a", "(S) /b"}, {}},
        {"quoted entries of our writer", " 2 \r\n\"(S) /a,b\"\r\n\"(S) /two\nlines\"\r\n",
         {"(S) /a,b", "(S) /two\nlines"}, {}},
        {"leading spaces and blank lines at the end", " 1 \r\n   (S) /a\r\n\r\n  \r\n", {"(S) /a"}, {}},
        {"empty list", " 0 \r\n", {}, {}},
        {"byte order mark", "\xEF\xBB\xBF 1 \r\n(S) /a\r\n", {"(S) /a"}, {}},
        {"blank line after the count", " 2 \r\n\r\n(S) /a\r\n(S) /b\r\n", {"", "(S) /a"},
         {"line 2 is blank", "line 4 was not read: (S) /b"}},
        {"count lower than the lines", " 1 \r\n(S) /a\r\n(S) /b\r\n(S) /c\r\n", {"(S) /a"},
         {"line 3 was not read: (S) /b", "line 4 was not read: (S) /c"}},
        {"count higher than the lines", " 3 \r\n(S) /a\r\n(R) /b\r\n", {"(S) /a", "(R) /b"},
         {"the file ends after 2 of the 3 entries that its first line counts"}},
        {"unquoted comma", " 2 \r\n(S) /a,b\r\n(S) /c\r\n", {"(S) /a", "b"},
         {"line 2 was not read as written: (S) /a,b", "line 3 was not read: (S) /c"}},
        {"text after the closing quote", " 1 \r\n\"(S) /a,b\" tail\r\n", {"(S) /a,b"},
         {"line 2 was not read as written: \"(S) /a,b\" tail"}},
        {"count that is no number", " x \r\n(S) /a\r\n", {},
         {"line 1 was not read as written: x", "line 2 was not read: (S) /a"}},
        {"count beyond 16 bits", " 99999 \r\n(S) /a\r\n", {"(S) /a"},
         {"line 1 was not read as written: 99999",
          "the file ends after 1 of the 32767 entries that its first line counts"}},
    };
    // Every case is read on its own, and the label is streamed into each failure so the failing
    // row can be found.
    for (const auto& c : cases) {
        const DirectoryFileRead read = ReadDirectoryText(c.text);
        EXPECT_EQ(read.list.entries, c.entries) << c.what;
        EXPECT_EQ(read.notes, c.notes) << c.what;
    }
}

// A group file holds a name line and then a membership line for each group, and only the names and
// notes are checked here. In "comma in a membership line" the comma ends "OoO", "Jazz" is taken as
// the second name, and with no line left for its membership the file counts as ending after 1 of 2
// groups.
TEST(DataFileDamage, GroupFileNotesWhatWasNotRead)
{
    const struct {
        const char* what;
        std::string text;
        Lines names;
        Lines notes;
    } cases[] = {
        {"good file", " 2 \r\nRock, Pop\r\nOoO\r\nJazz\r\n\"O,o\"\r\n", {"Rock, Pop", "Jazz"}, {}},
        {"byte order mark", "\xEF\xBB\xBF 1 \r\nRock\r\nOoO\r\n", {"Rock"}, {}},
        {"blank membership line", " 1 \r\nRock\r\n\r\n", {"Rock"}, {}},
        {"count lower than the lines", " 1 \r\nRock\r\nOoO\r\nJazz\r\nO\r\n", {"Rock"},
         {"line 4 was not read: Jazz", "line 5 was not read: O"}},
        {"count higher than the lines", " 2 \r\nRock\r\nOoO\r\n", {"Rock"},
         {"the file ends after 1 of the 2 groups that its first line counts"}},
        {"blank line after the count", " 1 \r\n\r\nRock\r\nOoO\r\n", {""}, {"line 4 was not read: OoO"}},
        {"comma in a membership line", " 2 \r\nRock\r\nOoO,Jazz\r\n", {"Rock", "Jazz"},
         {"line 3 was not read as written: OoO,Jazz",
          "the file ends after 1 of the 2 groups that its first line counts"}},
    };
    for (const auto& c : cases) {
        const GroupFileRead read = ReadGroupText(c.text);
        EXPECT_EQ(read.list.names, c.names) << c.what;
        EXPECT_EQ(read.notes, c.notes) << c.what;
    }
}

// Each test gets a fresh temporary folder with every data file placed in it. `location` is
// declared after `home`, so it is initialised from a folder that already exists.
class DataFileBackup : public ::testing::Test {
protected:
    TemporaryDirectory home;
    DataLocation location = DataLocation::InDirectory(home.Path());
};

TEST_F(DataFileBackup, ADamagedFileIsNamedAtStartAndKeptBeforeTheSaveReplacesIt)
{
    const std::string damaged = " 1 \r\n(S) /a\r\n(S) /b\r\n";
    WriteBytes(location.dirsFile, damaged);
    WriteBytes(location.groupsFile, " 1 \r\nRock\r\nOoO\r\n");
    DirectoryList directories;
    GenreGroups groups;
    // The groups file is good, so damage lists only dirs.dat.
    const std::vector<FileDamage> damage = ReadDataFiles(directories, groups, location);
    ASSERT_EQ(damage.size(), 1U);
    EXPECT_EQ(damage[0].file, location.dirsFile);
    EXPECT_EQ(damage[0].notes, Lines{"line 3 was not read: (S) /b"});
    EXPECT_EQ(damage[0].outcome, "Its old contents will be kept as dirs.dat.bak when it is next saved.");
    // Reading alone creates no copy and rewrites nothing.
    EXPECT_EQ(NamesIn(home.Path()), (Lines{"dirs.dat", "groups.dat"}));  // nothing written yet

    // WriteDataFiles returns an empty optional on success and a failure record otherwise.
    ASSERT_FALSE(WriteDataFiles(directories, groups, location));
    // The save writes only what was read, so the count becomes 1 and the count matches the lines.
    EXPECT_EQ(ReadBytes(location.dirsFile), " 1 \r\n(S) /a\r\n");
    EXPECT_EQ(ReadBytes(BackupPath(location.dirsFile)), damaged);
    EXPECT_EQ(NamesIn(home.Path()), (Lines{"dirs.dat", "dirs.dat.bak", "groups.dat"}));

    // A good file is not kept: the copy stays the last damaged one.
    ASSERT_FALSE(WriteDataFiles({{"(S) /c"}}, groups, location));
    // The file replaced here was the program's own good one, so the copy of the first damaged file
    // is left as it was.
    EXPECT_EQ(ReadBytes(BackupPath(location.dirsFile)), damaged);

    // A newer damaged file is kept beside the first, which may be the only copy of what the
    // user wrote; the newest of them replaces it there.
    const auto second = location.dirsFile.string() + ".bak.2";
    // Two damaged texts are tried in turn, an unquoted comma and then a count higher than the
    // lines. Each save must leave .bak alone and put the newest damaged file in .bak.2. The groups
    // text counts 2 groups but holds one, so groups.dat goes through the same .bak and then .bak.2
    // steps.
    for (const std::string newer : {" 1 \r\n(S) /x,y\r\n", " 2 \r\n(S) /z\r\n"}) {
        WriteBytes(location.dirsFile, newer);
        WriteBytes(location.groupsFile, " 2 \r\nRock\r\nOoO\r\n");
        ASSERT_FALSE(WriteDataFiles(directories, groups, location));
        EXPECT_EQ(ReadBytes(BackupPath(location.dirsFile)), damaged);
        EXPECT_EQ(ReadBytes(second), newer);
        EXPECT_EQ(ReadBytes(BackupPath(location.groupsFile)), " 2 \r\nRock\r\nOoO\r\n");
    }
    // After both passes there is exactly one .bak and one .bak.2 for each file, so older copies in
    // .bak.2 were replaced rather than added beside.
    EXPECT_EQ(NamesIn(home.Path()),
              (Lines{"dirs.dat", "dirs.dat.bak", "dirs.dat.bak.2", "groups.dat", "groups.dat.bak", "groups.dat.bak.2"}));
}

// This repeats three starts, each a read followed by a save, over the same folder.
TEST_F(DataFileBackup, ABlankLineNeverCostsTheFolderList)
{
    // The count takes the blank line for the one entry: the folders behind it are not read.
    const std::string written = " 1 \r\n\r\n(R) /m/a\r\n(R) /m/b\r\n";
    WriteBytes(location.dirsFile, written);
    // Start 1 reads the blank entry and notes the two unread folders. Starts 2 and 3 read back the
    // " 0" file that the save wrote.
    for (int start = 1; start <= 3; ++start) {
        DirectoryList directories;
        GenreGroups groups;
        const std::vector<FileDamage> damage = ReadDataFiles(directories, groups, location);
        // Only the user's file is damaged: what the program saved reads back whole.
        EXPECT_EQ(damage.size(), start == 1 ? 1U : 0U) << "start " << start;
        ASSERT_FALSE(WriteDataFiles(directories, groups, location)) << "start " << start;
        // The blank entry is not written, so the count drops to 0.
        EXPECT_EQ(ReadBytes(location.dirsFile), " 0 \r\n") << "start " << start;
        // Later saves replace only good files, so the copy from start 1 survives every pass.
        EXPECT_EQ(ReadBytes(BackupPath(location.dirsFile)), written) << "start " << start;
    }
}

// Anything the writers produce must read back with no notes. The loop works out the expected
// entries by dropping the ones the writer leaves out: empty ones and ones TextItemCanHold rejects.
TEST(DataFileWriter, EverythingItWritesReadsBackWhole)
{
    const DirectoryList directoryCases[] = {
        {},
        {{""}},
        {{"", "(S) /a", ""}},
        {{"(R) /m/Änne & Co", "(S) /with, comma", " leading space", "trailing space ", "\"quoted\""}},
    };
    for (const DirectoryList& directories : directoryCases) {
        const DirectoryFileRead read = ReadDirectoryText(FormatDirectoryFile(directories));
        EXPECT_TRUE(read.notes.empty()) << FormatDirectoryFile(directories);
        std::vector<std::string> kept;
        for (const std::string& entry : directories.entries) {
            // This filter must match the writer's own choice, or the comparison below would fail
            // even though the file is right.
            if (!entry.empty() && TextItemCanHold(entry)) {
                kept.push_back(entry);
            }
        }
        EXPECT_EQ(read.list.entries, kept) << FormatDirectoryFile(directories);
    }
    const GenreGroups groupCases[] = {
        {},
        {{""}, {""}},
        {{"Rock", ""}, {"OoO", ""}},
        {{"Party, loud", " Chill"}, {"a,b", ""}},
    };
    // Only the notes are checked for groups; names and members are not compared.
    for (const GenreGroups& groups : groupCases) {
        const GroupFileRead read = ReadGroupText(FormatGroupFile(groups));
        EXPECT_TRUE(read.notes.empty()) << FormatGroupFile(groups);
    }
}

TEST_F(DataFileBackup, WhenTheCopyCannotBeKeptTheDamagedFileIsNotReplaced)
{
    const std::string damaged = " 1 \r\n(S) /a\r\n(S) /b\r\n";
    WriteBytes(location.dirsFile, damaged);
    // Neither place a copy may go can take a file.
    std::filesystem::create_directories(BackupPath(location.dirsFile) / "inside");
    std::filesystem::create_directories(location.dirsFile.string() + ".bak.2/inside");
    const auto failure = WriteDataFiles({{"(S) /a"}}, {}, location);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, location.dirsFile);
    // The damaged file is left as it was, because its copy could not be made.
    EXPECT_EQ(ReadBytes(location.dirsFile), damaged);
    // Writing stops at dirs.dat, so groups.dat is never created.
    EXPECT_FALSE(std::filesystem::exists(location.groupsFile));
}

TEST_F(DataFileBackup, AFileThatCannotBeReadIsNamedAndMovedAsideBeforeTheSave)
{
    const std::string old = " 1 \r\n(S) /secret\r\n";
    WriteBytes(location.dirsFile, old);
    // With every permission removed, opening the file for reading fails.
    std::filesystem::permissions(location.dirsFile, std::filesystem::perms::none);
    // The folder itself is opened to all, so the child can still create the copy and the new file
    // in it.
    std::filesystem::permissions(home.Path(), std::filesystem::perms(0777));

    // Root reads any file, so the start and the save run as an ordinary user where the test is root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Under root the child switches its effective group and then its user. Exit code 100
        // reports that the switch failed.
        if (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) {
            _exit(100);
        }
        // The "stale" entry checks that a read that fails empties the list instead of keeping old
        // entries.
        DirectoryList directories{{"stale"}};
        GenreGroups groups;
        const auto damage = ReadDataFiles(directories, groups, location);
        const bool named = damage.size() == 1 && damage[0].file == location.dirsFile &&
                           damage[0].notes == Lines{"it could not be read (Permission denied)"} &&
                           directories.entries.empty();
        if (!named) {
            _exit(101);
        }
        // Exit code 0 means the save succeeded; 102 means it failed, and 101 means the start did
        // not report the damage as expected.
        _exit(WriteDataFiles({{"(S) /new"}}, {}, location) ? 102 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The copy keeps the file's modes; a test run by an ordinary user must open it to read it.
    std::filesystem::permissions(BackupPath(location.dirsFile), std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadBytes(BackupPath(location.dirsFile)), old);
    EXPECT_EQ(ReadBytes(location.dirsFile), " 1 \r\n(S) /new\r\n");
}

TEST(DataFileDamage, EntriesTheFilesCannotHoldAreNamedWhenSaving)
{
    // "(S) /b,c" can be stored because quoting protects the comma, so nothing is left out and the
    // text is empty.
    EXPECT_EQ(LeftOutOfDataFilesText({{"(S) /a", "(S) /b,c"}}, {{"Rock"}, {"O"}}), "");
    // Each entry left out is listed on its own line after a blank line, directories first, each
    // line labelled with its kind.
    EXPECT_EQ(LeftOutOfDataFilesText({{"(S) /a\"b,c"}}, {{"Rock", "Two\nlines"}, {"O", "o"}}),
              "These were not saved, as dirs.dat and groups.dat cannot store them (a double quote together "
           "with a comma or a line break, or a group name of two lines). They stay until the program ends.\n"
              "\nmusic directory: (S) /a\"b,c"
              "\ngenre group: Two\nlines");
}

}  // namespace
}  // namespace reduduz
