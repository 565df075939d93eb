// The drive chooser's choices and the directory browser's rows, on a real folder tree.
#include <gtest/gtest.h>

#include "panel/DirectoryBrowsing.h"
#include "tests/settings/TestSupport.h"

namespace reduduz {
namespace {

namespace fs = std::filesystem;

// Keeps the names of the rows whose open flag equals `open`, in row order; the tests pass true to
// get the ancestor chain and false to get the subfolders.
std::vector<std::string> Names(const std::vector<BrowserRow>& rows, bool open)
{
    std::vector<std::string> names;
    for (const BrowserRow& row : rows) {
        if (row.open == open) {
            names.push_back(row.name);
        }
    }
    return names;
}

TEST(BrowserRows, AncestorsThenSubfoldersSortedIgnoringCase)
{
    test::TemporaryDirectory temp;
    const fs::path music = temp.Path() / "Music";
    // The hidden folder and the file written below must not appear among the subfolder names
    // expected further down.
    for (const char* sub : {"rock", "Jazz", "ambient", ".hidden"}) {
        fs::create_directories(music / sub);
    }
    test::WriteBytes(music / "song.mp3", "x");

    // The path is given through "rock/..", so the expected rows are those of Music itself, with
    // the ".." resolved away.
    const auto rows = BrowserRows(music / "rock" / "..");
    ASSERT_TRUE(rows);
    // The expected ancestors are the root and then each part of Music's path; for /tmp/x/Music
    // that is "/", "tmp", "x", "Music".
    std::vector<std::string> ancestors{"/"};
    for (const auto& part : music.relative_path()) {
        ancestors.push_back(part.string());
    }
    EXPECT_EQ(Names(*rows, true), ancestors);
    EXPECT_EQ(Names(*rows, false), (std::vector<std::string>{"ambient", "Jazz", "rock"}));
    // Ancestors come first and "ambient" follows them, so "Jazz" sits one row past the ancestors;
    // its depth equals the ancestor count.
    const BrowserRow& jazz = rows->at(ancestors.size() + 1);
    EXPECT_EQ(jazz.path, music / "Jazz");
    EXPECT_EQ(jazz.depth, static_cast<int>(ancestors.size()));
    EXPECT_EQ(rows->front().path, fs::path("/"));
}

TEST(BrowserRows, FolderThatCannotBeListedGivesNothing)
{
    test::TemporaryDirectory temp;
    test::WriteBytes(temp.Path() / "file", "x");
    // A missing path and a regular file both give an empty result.
    EXPECT_FALSE(BrowserRows(temp.Path() / "missing"));
    EXPECT_FALSE(BrowserRows(temp.Path() / "file"));
}

TEST(DriveChoices, RootHomeAndUserDisks)
{
    // The result keeps the root, puts the home folder second, and drops /proc, /boot/efi, the bare
    // /media and the repeated STICK; the remaining disks come out ordered by path.
    const auto choices = DriveChoices("/home/ann", {"/", "/media/ann/STICK", "/proc", "/run/media/ann/DISK",
                                                   "/mnt/backup", "/media/ann/STICK", "/boot/efi", "/media"});
    std::vector<fs::path> paths;
    for (const DriveChoice& choice : choices) {
        paths.push_back(choice.path);
    }
    EXPECT_EQ(paths, (std::vector<fs::path>{"/", "/home/ann", "/media/ann/STICK", "/mnt/backup",
                                            "/run/media/ann/DISK"}));
    EXPECT_EQ(choices[1].label, "Home");
    EXPECT_EQ(choices[2].label, "STICK");

    // A home folder that is the root is offered once.
    EXPECT_EQ(DriveChoices("/", {}).size(), 1U);
}

}  // namespace
}  // namespace reduduz
