// The directory list on storage that answers slowly or not at all: a folder silent for the
// limit is left out whole and the others are listed; a slow but steady one is scanned whole.
// The directory opener stands in for the storage.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "catalogue/Scan.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteSong;

// Directories whose path contains `silentPart` do not answer until released; every listing
// takes `delay`. Shared with the scan threads, which may outlive a test.
struct Storage {
    std::string silentPart = "\x01";
    std::chrono::milliseconds delay{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int waiting = 0;

    int Open(const std::string& path)
    {
        std::this_thread::sleep_for(delay);
        if (path.find(silentPart) != std::string::npos) {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.wait(lock, [&] { return released; });
            --waiting;
        }
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    void Release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class SilentFolder : public ::testing::Test {
protected:
    SilentFolder()
    {
        WriteSong(music / "before/a.mp3", "Before");
        WriteSong(music / "share/one/b.mp3", "Share one");
        testing::WriteFile(music / "share/one/c.mp3", 4000, testing::TextBytes("no frame here"), testing::Id3v1Tag());
        WriteSong(music / "share/silent/d.mp3", "Share two");
        WriteSong(music / "after/e.mp3", "After");
        target.openDirectory = [storage = storage](const std::string& path) { return storage->Open(path); };
        target.silentFolderLimit = 300ms;
        target.waitingShownAfter = 100ms;
        target.waitingFor = [this](const std::string& folder) { waitedFor.push_back(folder); };
    }
    ~SilentFolder() override { storage->Release(); }

    std::size_t Problems() const
    {
        return problems.damagedFiles.size() + problems.untaggedFiles.size() + problems.id3v2Files.size() +
               problems.extraDataFiles.size();
    }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const Song& song : catalogue.songs)
            titles.push_back(song.title);
        return titles;
    }

    TempDir music;
    std::shared_ptr<Storage> storage = std::make_shared<Storage>();
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    std::vector<std::string> waitedFor;
};

// The share answers for its first subfolder, then falls silent: nothing of it is kept, the
// folders before and after it are listed, and the scan does not wait for the share.
TEST_F(SilentFolder, IsLeftOutWholeAndTheOthersAreListed)
{
    storage->silentPart = "/share/silent";
    const DirectoryList list{{"(S) " + music / "before", "(R) " + music / "share", "(S) " + music / "after"}};

    const std::vector<std::string> silent = ScanDirectoryList(list, target);

    EXPECT_EQ(silent, std::vector<std::string>{music / "share"});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Before", "After"}));
    EXPECT_EQ(Problems(), 0U) << "the share's problems are left out too";
    EXPECT_EQ(waitedFor, std::vector<std::string>{music / "share"}) << "said once which folder it waits for";
    const std::lock_guard lock(storage->mutex);
    EXPECT_EQ(storage->waiting, 1) << "the share's scan is still waiting, and nobody waits for it";
}

// Every listing takes longer than the wait is shown after, but each answers well within the
// limit: the share is scanned whole, however long that takes in all.
TEST_F(SilentFolder, SlowButSteadyFolderIsScannedWhole)
{
    for (int i = 0; i < 6; ++i)
        WriteSong(music / ("share/more" + std::to_string(i) + "/s.mp3"), "More");
    storage->delay = 150ms;
    const DirectoryList list{{"(R) " + music / "share", "(S) " + music / "after"}};

    const std::vector<std::string> silent = ScanDirectoryList(list, target);

    EXPECT_TRUE(silent.empty());
    EXPECT_EQ(catalogue.SongCount(), 9);
    EXPECT_EQ(Problems(), 1U);
    EXPECT_FALSE(waitedFor.empty()) << "the waits were long enough to be shown";
}

TEST(SilentFoldersText, NamesEachFolderAndTheNextStart)
{
    EXPECT_EQ(SilentFoldersText({"/mnt/share"}),
              "This music folder did not answer, so its songs are not listed this time:\n\n/mnt/share\n\n"
              "The next start tries again.");
    const std::string two = SilentFoldersText({"/mnt/a", "/mnt/b"});
    EXPECT_NE(two.find("These music folders did not answer"), std::string::npos);
    EXPECT_NE(two.find("\n/mnt/a\n/mnt/b\n"), std::string::npos);
    EXPECT_EQ(WaitingForFolderText("/mnt/share", 12), "                 waiting for /mnt/share... ( 12 )");
}

}  // namespace
}  // namespace reduduz
