/*
 * Tests for the directory scan. Each test builds a tree in a TempDir with WriteSong or WriteFile,
 * then runs WalkDirectoryTree, ScanDirectory, ScanDirectoryListEntry or ScanDirectoryList into a
 * fresh Scanned. The Scanned binds one ScanTarget to its own catalogue and problem lists, so every
 * accepted song and every problem file lands there. The checks compare song paths in catalogue
 * order against the expected visiting order, and also cover the problem lists, progress callbacks,
 * the catalogue limit and PathExists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Scan.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;
using testing::WriteSong;

// The target is brace-initialized from catalogue and problems, and members are built in
// declaration order, so those two must stay declared above it.
struct Scanned {
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};

    // Collects file paths in catalogue.songs order, so a comparison checks both which files were
    // kept and the order they were met in.
    [[nodiscard]] std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const Song& song : catalogue.songs)
            paths.push_back(song.filePath);
        return paths;
    }
};

// A tree whose names differ in case, so that a byte-order sort would give another order.
class WalkTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names mix cases on purpose. A byte sort would put "B" before "a" and "Deeper" before
        // "deep", because uppercase ASCII comes before lowercase.
        for (const char* file : {"root.mp3", "B/B2.mp3", "B/a1.mp3", "a/z.mp3", "a/deep/x.mp3",
                                 "a/Deeper/y.mp3", "c/one.mp3"})
            WriteSong(dir.path() / file);
    }
    // Joins each relative name onto the temp directory, giving the absolute form the scan records.
    [[nodiscard]] std::vector<std::string> Expected(std::initializer_list<const char*> relative) const
    {
        std::vector<std::string> paths;
        for (const char* r : relative)
            paths.push_back(dir / r);
        return paths;
    }
    TempDir dir;
};

TEST_F(WalkTree, VisitsEachDirectoryBeforeItsSubdirectoriesInNameOrderIgnoringCase)
{
    Scanned s;
    WalkDirectoryTree(dir.str(), s.target);
    EXPECT_EQ(s.Paths(), Expected({"root.mp3", "a/z.mp3", "a/deep/x.mp3", "a/Deeper/y.mp3",
                                   "B/a1.mp3", "B/B2.mp3", "c/one.mp3"}));
}

TEST(Scan, WalkIgnoresTheCaseOfAccentedNames)
{
    TempDir dir;
    // The multi-byte sequences are UTF-8 letters in upper and lower case. The expected order shows
    // them compared without regard to case rather than by byte value.
    for (const char* file : {"\xC3\x89mile.mp3", "Zappa.mp3", "\xC3\xA9lan.mp3", "\xC3\x96l/x.mp3",
                             "\xC3\xB6" "de/y.mp3"})
        WriteSong(dir.path() / file);
    Scanned s;
    WalkDirectoryTree(dir.str(), s.target);
    EXPECT_EQ(s.Paths(), (std::vector<std::string>{dir / "Zappa.mp3", dir / "\xC3\xA9lan.mp3",
                                                   dir / "\xC3\x89mile.mp3", dir / "\xC3\xB6" "de/y.mp3",
                                                   dir / "\xC3\x96l/x.mp3"}));
}

TEST_F(WalkTree, DirectoryListEntriesScanAloneOrWithSubdirectories)
{
    struct Case {
        std::string entry;
        std::vector<std::string> paths;
    };
    // A missing directory, a bare tag and an empty entry all yield no songs rather than a failure.
    const std::vector<Case> cases{
        {"(S) " + dir.str(), Expected({"root.mp3"})},
        {"(R) " + dir / "a", Expected({"a/z.mp3", "a/deep/x.mp3", "a/Deeper/y.mp3"})},
        {"(s) " + dir / "B", Expected({"B/a1.mp3", "B/B2.mp3"})},  // only "(S)" is a single scan
        {"(S) " + dir / "missing", {}},
        {"(R) " + dir / "missing", {}},
        {"(S)", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Scanned s;
        ScanDirectoryListEntry(c.entry, s.target);
        EXPECT_EQ(s.Paths(), c.paths) << c.entry;
    }

    Scanned all;
    // Entries are handled in list order, so c's song comes before B's even though B sorts first.
    // The missing "gone" entry is passed over and the scan goes on.
    ScanDirectoryList(DirectoryList{{"(S) " + dir / "c", "(S) " + dir / "gone", "(R) " + dir / "B"}},
                      all.target);
    EXPECT_EQ(all.Paths(), Expected({"c/one.mp3", "B/a1.mp3", "B/B2.mp3"}));
}

TEST_F(WalkTree, PathsHaveOneSlashBetweenDirectoryAndName)
{
    Scanned s;
    // A trailing slash on the root must not produce "//" in the recorded paths.
    WalkDirectoryTree(dir.str() + "/", s.target);
    ASSERT_FALSE(s.catalogue.songs.empty());
    // song(1) and song(2) are the first two files visited, so song numbers here count from one.
    EXPECT_EQ(s.catalogue.song(1).filePath, dir.str() + "/root.mp3");
    EXPECT_EQ(s.catalogue.song(2).filePath, dir.str() + "/a/z.mp3");
}

TEST(Scan, LeavesOutHiddenEntriesSpecialFilesAndLinkedDirectories)
{
    TempDir dir;
    WriteSong(dir.path() / "song.mp3");
    WriteSong(dir.path() / ".hidden.mp3");
    WriteSong(dir.path() / ".hidden dir/inside.mp3");
    WriteSong(dir.path() / "sub/below.mp3");
    fs::create_directory_symlink(dir.path(), dir.path() / "sub/loop");  // would never end if followed
    // A symlink to a file is kept under its own name (linked.mp3 appears in the result), unlike
    // the directory symlink above.
    fs::create_symlink(dir.path() / "song.mp3", dir.path() / "linked.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);  // would block an ordinary open

    Scanned s;
    WalkDirectoryTree(dir.str(), s.target);
    // The hidden file, the hidden directory and the pipe are left out silently; the next two
    // checks show none of them is reported as a problem.
    EXPECT_EQ(s.Paths(), (std::vector<std::string>{dir / "linked.mp3", dir / "song.mp3", dir / "sub/below.mp3"}));
    EXPECT_TRUE(s.problems.damagedFiles.empty());
    EXPECT_TRUE(s.problems.untaggedFiles.empty());
}

TEST(Scan, FileThatCannotBeOpenedIsDamagedAndTheScanGoesOn)
{
    TempDir dir;
    // The dangling link's name sorts first, so the scan meets the failure before the good file and
    // must carry on past it.
    fs::create_symlink(dir.path() / "nowhere.mp3", dir.path() / "a dangling.mp3");
    WriteSong(dir.path() / "b fine.mp3");

    Scanned s;
    ScanDirectory(dir.str(), s.target);
    EXPECT_EQ(s.problems.damagedFiles, std::vector<std::string>{dir / "a dangling.mp3"});
    EXPECT_EQ(s.Paths(), std::vector<std::string>{dir / "b fine.mp3"});
}

TEST(Scan, SubdirectoryThatCannotBeEnteredIsPassedOver)
{
    // Permission bits do not stop root from entering a directory, so the test could not observe
    // the skip.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root enters every directory";
    TempDir dir;
    WriteSong(dir.path() / "a/locked/x.mp3");
    WriteSong(dir.path() / "b/y.mp3");
    fs::permissions(dir.path() / "a/locked", fs::perms::none);

    Scanned s;
    WalkDirectoryTree(dir.str(), s.target);
    // Owner permissions are given back straight after the walk, before any check, so the tree is
    // fully accessible again.
    fs::permissions(dir.path() / "a/locked", fs::perms::owner_all);
    EXPECT_EQ(s.Paths(), std::vector<std::string>{dir / "b/y.mp3"});
}

TEST(Scan, ReportsProgressAfterEveryAcceptedFileOnly)
{
    TempDir dir;
    WriteSong(dir.path() / "1.mp3");
    // A 50-byte text file is not accepted as a song, so it triggers no callback. The counts 1 and
    // 2 show the callback receives the running song count.
    WriteFile(dir.path() / "2.txt", 50, {});
    WriteSong(dir.path() / "3.mp3");

    Scanned s;
    std::vector<int> counts;
    s.target.songAccepted = [&](int songCount) { counts.push_back(songCount); };
    ScanDirectory(dir.str(), s.target);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(ScanningProgressText(12), "                 scanning songs...please wait... ( 12 )");
}

TEST(Scan, CountsSongsBeyondTheCatalogueLimitInsteadOfKeepingThem)
{
    TempDir dir;
    WriteSong(dir.path() / "a.mp3");
    WriteSong(dir.path() / "b.mp3");
    WriteFile(dir.path() / "c.txt", 50, {});

    Scanned s;
    // The catalogue is filled to one below MaxSongCount. a.mp3 takes the last slot, b.mp3 only
    // raises overflowCount, and the callback fires once.
    s.catalogue.songs.resize(MaxSongCount - 1);
    int calls = 0;
    s.target.songAccepted = [&](int) { ++calls; };
    ScanDirectory(dir.str(), s.target);
    EXPECT_EQ(s.catalogue.SongCount(), MaxSongCount);
    EXPECT_EQ(s.catalogue.songs.back().filePath, dir / "a.mp3");
    EXPECT_EQ(s.catalogue.overflowCount, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.problems.damagedFiles.size(), 1U);  // problem files are still listed
}

TEST(Scan, PathExists)
{
    TempDir dir;
    WriteSong(dir.path() / "song.mp3");
    // The dangling link exists as a directory entry, yet PathExists reports false for it, as it
    // does for the empty path.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    EXPECT_TRUE(PathExists(dir.str()));
    EXPECT_TRUE(PathExists(dir / "song.mp3"));
    EXPECT_FALSE(PathExists(dir / "missing"));
    EXPECT_FALSE(PathExists(dir / "dangling"));
    EXPECT_FALSE(PathExists(""));
}

}  // namespace
}  // namespace reduduz
