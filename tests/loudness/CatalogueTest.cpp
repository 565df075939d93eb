// The measuring thread: it works through the catalogue at idle priority, measures a song asked
// for before the others, keeps what it measured for the next run, and stops within one read.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "loudness/LoudnessCatalogue.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::loudness {
namespace {

using Clock = std::chrono::steady_clock;
using testing::encodeTone;
using testing::writeFile;

class MeasuringThread : public ::testing::Test {
protected:
    test::TemporaryDirectory home;
    std::filesystem::path cacheFile = home.Path() / "loudness.dat";

    std::vector<std::string> Songs(int count, double seconds)
    {
        std::vector<std::string> paths;
        const auto bytes = encodeTone({.rate = 44100, .frames = static_cast<std::int64_t>(seconds * 44100),
                                       .amplitude = 0.3, .noise = 0.1});
        for (int n = 0; n < count; ++n) {
            paths.push_back((home.Path() / ("song" + std::to_string(n) + ".mp3")).string());
            writeFile(paths.back(), bytes);
        }
        return paths;
    }
    /// Waits until the song is known; false after a minute.
    static bool WaitUntilKnown(const LoudnessCatalogue& catalogue, const std::string& path)
    {
        const auto end = Clock::now() + std::chrono::minutes(1);
        while (!catalogue.Known(path) && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return catalogue.Known(path).has_value();
    }
};

TEST_F(MeasuringThread, MeasuresASongAskedForBeforeTheCatalogue)
{
    const auto songs = Songs(12, 20.0);
    LoudnessCatalogue catalogue(cacheFile);
    catalogue.Start(songs);
    catalogue.MeasureFirst(songs.back());
    ASSERT_TRUE(WaitUntilKnown(catalogue, songs.back()));
    // At most the song under way when it was asked for got done first.
    EXPECT_LE(catalogue.MeasuredCount(), 2);
    for (const auto& song : songs) {
        EXPECT_TRUE(WaitUntilKnown(catalogue, song)) << song;
    }
    EXPECT_EQ(catalogue.MeasuredCount(), 12) << "a song cut off is measured again, and each only once";
}

TEST_F(MeasuringThread, KeepsItsWorkForTheNextRunAndMeasuresWhatChangedMeanwhile)
{
    const auto songs = Songs(3, 1.0);
    std::optional<Measurement> before;
    {
        LoudnessCatalogue catalogue(cacheFile);
        catalogue.Start(songs);
        for (const auto& song : songs) {
            ASSERT_TRUE(WaitUntilKnown(catalogue, song));
        }
        before = catalogue.Known(songs[0]);
    }
    // The first song is recorded again, louder, while the jukebox is closed.
    writeFile(songs[0], encodeTone({.rate = 44100, .frames = 44100, .amplitude = 0.9}));

    LoudnessCatalogue next(cacheFile);
    next.Start(songs);
    const auto end = Clock::now() + std::chrono::minutes(1);
    while (next.MeasuredCount() < 1 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(next.MeasuredCount(), 1) << "only the changed song is measured again";
    ASSERT_TRUE(next.Known(songs[0]).has_value());
    EXPECT_GT(next.Known(songs[0])->loudnessLufs, before->loudnessLufs + 3);
    EXPECT_EQ(next.Known(songs[1]), next.Known(songs[2]));
    EXPECT_FALSE(next.Known((home.Path() / "never-listed.mp3").string()).has_value());
}

TEST_F(MeasuringThread, StopsWithinOneReadOfBeingAsked)
{
    const auto songs = Songs(2, 240.0);
    // What measuring one whole song takes here, to compare the stop with.
    LoudnessCatalogue timing(home.Path() / "timing.dat");
    const auto start = Clock::now();
    ASSERT_TRUE(timing.MeasureNow(songs[0]).has_value());
    const auto wholeSong = Clock::now() - start;

    LoudnessCatalogue catalogue(cacheFile);
    catalogue.Start({songs[1]});
    std::this_thread::sleep_for(wholeSong / 4);
    const auto stopAsked = Clock::now();
    catalogue.Stop();
    EXPECT_LT(Clock::now() - stopAsked, wholeSong / 4);
    EXPECT_FALSE(catalogue.Known(songs[1]).has_value()) << "the song was cut off, not finished";
}

TEST_F(MeasuringThread, StorageThatStopsAnsweringDoesNotHoldUpTheEnd)
{
    const auto songs = Songs(1, 10.0);
    // Both outlive the test: the thread left behind still uses them once the read returns.
    auto* files = new testing::SlowFiles();
    auto* catalogue = new LoudnessCatalogue(cacheFile, std::cerr, *files);
    files->hold();
    catalogue->Start(songs);
    catalogue->MeasureFirst(songs[0]);
    for (int n = 0; n < 5000 && files->waiting() == 0; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(files->waiting(), 0) << "the measuring thread never read";

    const auto stopAsked = Clock::now();
    EXPECT_FALSE(catalogue->Stop(stopAsked + std::chrono::milliseconds(100)));
    EXPECT_LT(Clock::now() - stopAsked, std::chrono::seconds(5));
    files->release();  // the thread left behind ends on its own
}

TEST_F(MeasuringThread, RunsAtIdlePriority)
{
    const auto songs = Songs(1, 240.0);
    LoudnessCatalogue catalogue(cacheFile);
    catalogue.Start(songs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != LoudnessCatalogue::ThreadName) {
            continue;
        }
        found = true;
        const pid_t tid = std::stoi(task.path().filename().string());
        EXPECT_EQ(sched_getscheduler(tid), SCHED_IDLE);
        EXPECT_EQ(syscall(SYS_ioprio_get, 1, tid) >> 13, 3) << "the idle I/O class";
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace reduduz::loudness
