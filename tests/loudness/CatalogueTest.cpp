// The measuring thread: it works through the catalogue at idle priority, measures a song asked
// for before the others, keeps what it measured for the next run, and stops within one read.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "audio/FileSource.h"
#include "loudness/LoudnessCatalogue.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::loudness {
namespace {

using Clock = std::chrono::steady_clock;
using testing::encodeTone;
using testing::writeFile;

// One chunk of decoding may refill the decoder's window of the song and the frame index's:
// the file reads a measurement makes after a stop that it notices before its next chunk.
constexpr int ReadsOfOneChunk = 2;
// Only against a test that would hang: the measuring thread runs at idle priority, so on a busy
// machine it may wait long for its turn.
constexpr std::chrono::minutes GiveUpAfter{5};

// The songs' files as they are, with the reads counted and the one numbered `holdAt` (from 1)
// kept waiting until Release(): the stop is then asked while the measuring thread is inside
// that read, and every read it begins afterwards is counted, whatever the machine's speed.
class GatedFiles final : public audio::FileSource {
public:
    explicit GatedFiles(int holdAt = 0) : holdAt_(holdAt) {}

    ssize_t readAt(int fd, void* data, std::size_t bytes, off_t offset, int flags) override
    {
        {
            std::unique_lock lock(mutex_);
            reader_ = gettid();
            if (++reads_ == holdAt_ && !released_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
        }
        return FileSource::readAt(fd, data, bytes, offset, flags);
    }

    /// Reads begun so far.
    [[nodiscard]] int Reads() const
    {
        const std::lock_guard lock(mutex_);
        return reads_;
    }
    /// The thread of the latest read.
    [[nodiscard]] pid_t Reader() const
    {
        const std::lock_guard lock(mutex_);
        return reader_;
    }
    /// Waits until a read is kept waiting; false after GiveUpAfter.
    [[nodiscard]] bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, GiveUpAfter, [this] { return held_; });
    }
    /// Lets the held read, and every later one, through.
    void Release()
    {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    const int holdAt_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int reads_ = 0;
    pid_t reader_ = 0;
    bool held_ = false;
    bool released_ = false;
};

/// Waits until the thread `tid` of this program has ended; false after GiveUpAfter.
bool WaitUntilEnded(pid_t tid)
{
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(tid);
    const auto end = Clock::now() + GiveUpAfter;
    while (std::filesystem::exists(task) && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !std::filesystem::exists(task);
}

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
    const std::string song = Songs(1, 60.0).front();
    // The reads measuring the whole song makes, counted on this thread: the stop comes halfway.
    GatedFiles counted;
    LoudnessCatalogue reference(home.Path() / "reference.dat", std::cerr, counted);
    ASSERT_TRUE(reference.MeasureNow(song).has_value());
    const int wholeSong = counted.Reads();
    ASSERT_GE(wholeSong, 8) << "too few reads to tell a stop from the end of the song";

    auto files = std::make_unique<GatedFiles>(wholeSong / 2);
    auto catalogue = std::make_unique<LoudnessCatalogue>(cacheFile, std::cerr, *files);
    catalogue->Start({song});
    if (!files->WaitUntilHeld()) {
        files->Release();
        FAIL() << "the measuring thread never got halfway through the song";
    }
    // The thread waits inside a read, so it cannot end before this deadline: the stop is asked
    // and the thread left to end on its own, with every read it begins from here counted.
    ASSERT_FALSE(catalogue->Stop(Clock::now()));
    const int readsAsked = files->Reads();
    files->Release();
    if (!WaitUntilEnded(files->Reader())) {
        // Its thread still reads through both: they are left to it.
        (void)catalogue.release();
        (void)files.release();
        FAIL() << "the measuring thread did not end";
    }
    EXPECT_LE(files->Reads() - readsAsked, ReadsOfOneChunk) << "read on after the stop, of " << wholeSong;
    EXPECT_FALSE(catalogue->Known(song).has_value()) << "the song was cut off, not finished";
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
