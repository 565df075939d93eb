// The directory list on storage that answers slowly or not at all: a folder silent for the
// limit is left out whole and the others are listed; a slow but steady one is scanned whole; a
// probe that computes for long gives up its file, not the folder. The directory opener and a
// stand-in probe play the storage; the account of the waits is tested with a clock moved by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/ProbeRead.h"
#include "catalogue/Scan.h"
#include "catalogue/StorageWatch.h"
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
    void WaitForRelease()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.wait(lock, [&] { return released; });
        --waiting;
    }
    bool Released()
    {
        const std::lock_guard lock(mutex);
        return released;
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
        target.probeComputeLimit = 100ms;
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

// How the stand-in probe treats the share's file "odd.mp3"; every other file is probed as usual.
enum class OddProbe {
    ReadsForEver,     // a walk over a crafted file's boxes that never ends, reading as it goes
    ComputesForEver,  // a loop over bytes already read that never ends and never asks
    WaitsInARead,     // the storage does not answer its read
    ReadsSlowly,      // each of its four reads takes half the silence limit
};

ProbeResult ProbeOdd(OddProbe how, Storage& storage, std::chrono::milliseconds silentLimit, int directoryFd,
                     const char* name, const ProbeOptions& options)
{
    if (std::string_view(name) != "odd.mp3")
        return ProbeFileAt(directoryFd, name, options);
    // A probe left behind by a failing test must not spin all day.
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    switch (how) {
    case OddProbe::ReadsForEver: {
        const int fd = ::openat(directoryFd, name, O_RDONLY | O_CLOEXEC);
        std::array<std::uint8_t, 16> box{};
        bool read = true;
        while (read && std::chrono::steady_clock::now() < giveUp)
            read = ReadSongBytes(fd, box, 0).has_value();
        ::close(fd);
        // Stopped by a refused read, the probe calls the file damaged; by the safety stop, which
        // no probe of ours has, untagged.
        ProbeResult result;
        result.outcome = read ? ProbeOutcome::Untagged : ProbeOutcome::Damaged;
        return result;
    }
    case OddProbe::ComputesForEver:
        while (!storage.Released() && std::chrono::steady_clock::now() < giveUp) {
        }
        return ProbeResult{};
    case OddProbe::WaitsInARead: {
        const scanning::StorageCall read;
        storage.WaitForRelease();
        break;
    }
    case OddProbe::ReadsSlowly:
        for (int i = 0; i < 4; ++i) {
            const scanning::StorageCall read;
            std::this_thread::sleep_for(silentLimit / 2);
        }
        break;
    }
    return ProbeFileAt(directoryFd, name, options);
}

struct OddProbeCase {
    std::string name;
    OddProbe how;
    bool shareLeftOut;
    std::optional<ProbeOutcome> odd;  // how odd.mp3 is listed when the share is not left out
};

// The share holds, besides odd.mp3, enough songs to keep helpers busy. With and without
// helpers: whichever thread probes the odd file, the outcome is the same.
TEST_F(SilentFolder, OnlyWaitsOnTheStorageCountAsSilenceAndABusyProbeGivesUpItsFile)
{
    const std::vector<OddProbeCase> cases{
        {"a probe that reads for ever gives up its file", OddProbe::ReadsForEver, false, ProbeOutcome::Damaged},
        {"a read that is never answered leaves the share out", OddProbe::WaitsInARead, true, std::nullopt},
        {"slow but steady reads keep the share", OddProbe::ReadsSlowly, false, ProbeOutcome::Accepted},
        {"a probe that cannot stop leaves the share out", OddProbe::ComputesForEver, true, std::nullopt},
    };
    for (int i = 0; i < 10; ++i)
        WriteSong(music / ("share/one/fill " + std::to_string(i) + ".mp3"), "Fill");
    WriteSong(music / "share/one/odd.mp3", "Odd");
    const std::string odd = music / "share/one/odd.mp3";
    const DirectoryList list{{"(S) " + music / "before", "(R) " + music / "share", "(S) " + music / "after"}};
    for (const OddProbeCase& c : cases) {
        for (const std::optional<int> helpers : {std::optional<int>(0), std::optional<int>(4), std::optional<int>()}) {
            SCOPED_TRACE(c.name + ", helpers " + (helpers ? std::to_string(*helpers) : "chosen by the scan"));
            catalogue = {};
            problems = {};
            storage = std::make_shared<Storage>();
            target.openDirectory = [storage = storage](const std::string& path) { return storage->Open(path); };
            target.probeFile = [storage = storage, how = c.how, limit = target.silentFolderLimit](
                                   int directoryFd, const char* name, const ProbeOptions& options) {
                return ProbeOdd(how, *storage, limit, directoryFd, name, options);
            };
            target.probeThreads = helpers;

            const std::vector<std::string> silent = ScanDirectoryList(list, target);
            storage->Release();

            if (c.shareLeftOut) {
                EXPECT_EQ(silent, std::vector<std::string>{music / "share"});
                EXPECT_EQ(Titles(), (std::vector<std::string>{"Before", "After"}));
                continue;
            }
            EXPECT_TRUE(silent.empty());
            const bool listed = c.odd == ProbeOutcome::Accepted;
            EXPECT_EQ(catalogue.SongCount(), listed ? 15 : 14) << "the share's other songs are listed";
            EXPECT_EQ(problems.damagedFiles, listed ? std::vector<std::string>{} : std::vector<std::string>{odd});
            EXPECT_EQ(problems.extraDataFiles, std::vector<std::string>{music / "share/one/c.mp3"});
        }
    }
}

// The walk of reduduz-scan has no folder to give up, but a busy probe still gives up its file
// rather than holding the walk for ever.
TEST_F(SilentFolder, TheWalkGivesUpABusyProbesFileToo)
{
    WriteSong(music / "share/one/odd.mp3", "Odd");
    target.probeFile = [storage = storage, limit = target.silentFolderLimit](int directoryFd, const char* name,
                                                                            const ProbeOptions& options) {
        return ProbeOdd(OddProbe::ReadsForEver, *storage, limit, directoryFd, name, options);
    };
    target.probeThreads = 0;

    WalkDirectoryTree(music / "share", target);

    EXPECT_EQ(Titles(), (std::vector<std::string>{"Share one", "Share two"}));
    EXPECT_EQ(problems.damagedFiles, std::vector<std::string>{music / "share/one/odd.mp3"});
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

// The account of storage calls itself, on a clock moved by hand: a probe's computing is the time
// outside its calls, and the scan is quiet only while a call waits without an answer, or while
// nothing at all happens.
namespace reduduz::scanning {
namespace {

using namespace std::chrono_literals;

Clock::time_point fakeNow{};
Clock::time_point FakeNow() noexcept { return fakeNow; }

// A step of a probe: a storage call that waits that long, or computing that long.
struct Step {
    enum Kind { Call, Compute } kind;
    std::chrono::milliseconds time;
};

struct ComputeCase {
    std::string name;
    std::vector<Step> steps;
    bool goesOn;  // after the steps, within the limit of one second
    int refusedCalls = 0;
};

TEST(StorageWatch, AProbeGivesUpAfterASecondOfComputingHoweverLongItsCallsWait)
{
    std::vector<ComputeCase> cases{
        {"computes just under the limit", {{Step::Compute, 999ms}}, true},
        {"computes past the limit", {{Step::Compute, 1001ms}}, false},
        {"waits long in calls, computes little", {{Step::Call, 20s}, {Step::Compute, 500ms}, {Step::Call, 5s}}, true},
        {"computes in pieces between calls", {{Step::Compute, 600ms}, {Step::Call, 3s}, {Step::Compute, 600ms}}, false},
        {"a loop of reads from the file cache", {}, false, 300 - 251},
        {"a few reads from a slow disk", {{Step::Call, 12ms}, {Step::Compute, 1ms}, {Step::Call, 15ms}}, true},
    };
    // The loop reads 300 times, each read answered within 2 ms and followed by 2 ms of computing:
    // 1.2 s in all, of which the reads after the first 251 come past the limit.
    std::vector<Step>& loop = cases[cases.size() - 2].steps;
    for (int i = 0; i < 300; ++i)
        loop.insert(loop.end(), {{Step::Call, 2ms}, {Step::Compute, 2ms}});
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeNow = Clock::time_point(1h);
        const StorageWatch watch(nullptr, 1s, FakeNow);
        int refused = 0;
        for (const Step& step : c.steps) {
            if (step.kind == Step::Compute) {
                fakeNow += step.time;
                continue;
            }
            const StorageCall call;
            refused += call.Allowed() ? 0 : 1;
            fakeNow += step.time;
        }
        EXPECT_EQ(ProbeMayGoOn(), c.goesOn);
        const StorageCall next;
        EXPECT_EQ(next.Allowed(), c.goesOn);
        EXPECT_EQ(refused, c.refusedCalls) << "calls are refused from the first past the limit on";
    }
}

TEST(StorageWatch, OnceGivenUpStaysGivenUpAndTheWatchBeforeComesBack)
{
    fakeNow = Clock::time_point(1h);
    const StorageWatch outer(nullptr);
    {
        const StorageWatch probe(nullptr, 1s, FakeNow);
        EXPECT_EQ(StorageWatch::Current(), &probe);
        fakeNow += 2s;
        EXPECT_FALSE(ProbeMayGoOn());
        const StorageCall call;
        EXPECT_FALSE(call.Allowed());
    }
    EXPECT_EQ(StorageWatch::Current(), &outer);
    EXPECT_TRUE(ProbeMayGoOn()) << "a watch without a limit never gives up";
    fakeNow += 1h;
    const StorageCall call;
    EXPECT_TRUE(call.Allowed());
}

TEST(StorageWatch, WithoutAWatchEveryCallIsAllowed)
{
    ASSERT_EQ(StorageWatch::Current(), nullptr);
    EXPECT_TRUE(ProbeMayGoOn());
    const StorageCall call;
    EXPECT_TRUE(call.Allowed());
}

// Calls of two threads of one scan (A and B) as they begin and end, and where the quiet then
// counts from.
TEST(Answers, QuietCountsFromTheLastAnswerWhileACallWaitsAndFromTheLastCallOtherwise)
{
    const Clock::time_point t0(1h);
    const auto at = [&](std::chrono::seconds s) { return t0 + s; };
    Answers answers(t0);
    EXPECT_EQ(answers.QuietSince(), t0);

    answers.CallBegins(at(1s));  // A waits
    EXPECT_EQ(answers.QuietSince(), at(1s)) << "the computing before the call is not silence";
    answers.CallBegins(at(5s));  // B asks while A still waits
    EXPECT_EQ(answers.QuietSince(), at(1s)) << "a new question is no answer";
    answers.CallEnds(at(6s));  // B is answered
    EXPECT_EQ(answers.QuietSince(), at(6s));
    answers.CallEnds(at(7s));  // A is answered
    EXPECT_EQ(answers.QuietSince(), at(7s));
    answers.CallBegins(at(20s));  // after long computing with no call waiting
    EXPECT_EQ(answers.QuietSince(), at(20s));
    answers.CallEnds(at(21s));
    EXPECT_EQ(answers.QuietSince(), at(21s));
}

TEST(Answers, AWatchNotesItsCallsThere)
{
    fakeNow = Clock::time_point(2h);
    Answers answers(fakeNow - 1min);
    const StorageWatch watch(&answers, 1s, FakeNow);
    {
        const StorageCall call;
        fakeNow += 10s;
        EXPECT_EQ(answers.QuietSince(), fakeNow - 10s);
    }
    EXPECT_EQ(answers.QuietSince(), fakeNow);
    EXPECT_TRUE(ProbeMayGoOn()) << "the 10 s waited are not computing";
}

TEST(CoarseNow, KeepsWithTheSteadyClock)
{
    const Clock::time_point before = Clock::now();
    const Clock::time_point coarse = CoarseNow();
    const Clock::time_point after = Clock::now();
    EXPECT_LE(coarse, after);
    EXPECT_GE(coarse, before - 50ms) << "behind by at most a tick of the timer";
}

}  // namespace
}  // namespace reduduz::scanning
