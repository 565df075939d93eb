// Memory running out while a song is opened, decoded or indexed fails that song, or ends it
// where it is, as a read error does: never the program (an exception that leaves a decode
// thread ends the whole process). The failures are made by this binary's operator new, which
// fails allocations of one chosen size when a test asks it to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ManualRig.h"
#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/FrameIndex.h"
#include "audio/NullOutput.h"
#include "audio/SongFile.h"

namespace {

std::atomic<std::size_t> failingSize{0};
std::atomic<int> failuresLeft{0};
std::atomic<int> failuresMade{0};

}  // namespace

// Every allocation of the test binary comes here; unless a test armed it, it is malloc.
void* operator new(std::size_t size)
{
    if (failuresLeft.load(std::memory_order_relaxed) > 0 && size == failingSize.load() && failuresLeft.fetch_sub(1) > 0) {
        ++failuresMade;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// GCC takes the free() of what operator new gave for a mismatch; here it is the match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace reduduz::testing {
namespace {

// The next `times` allocations of exactly `bytes` bytes fail with std::bad_alloc.
class FailingAllocations {
public:
    FailingAllocations(std::size_t bytes, int times)
    {
        failuresMade = 0;
        failingSize = bytes;
        failuresLeft = times;
    }
    ~FailingAllocations() { failuresLeft = 0; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    [[nodiscard]] static int made() { return failuresMade.load(); }
};

// Frames a voice decodes in one step: its first step's sound, passed through at the output's
// own rate, is one allocation of this many floats.
constexpr std::size_t DecodeStepFloats = 2 * 4 * 1152;

class MemoryRunsOut : public ManualRig {
protected:
    // Renders in small blocks (no block of the size that is made to fail) until the player
    // stands at its end; returns the loudest sample.
    double playToEnd(Player& p)
    {
        double loudest = 0.0;
        for (int i = 0; i < 400 && p.position() != p.duration(); ++i) {
            loudest = std::max(loudest, peak(render(480)));
        }
        return loudest;
    }

    // The next song, loaded after the failure, plays.
    void nextSongPlays(Player& p)
    {
        p.setFile(toneFile("next.mp3", {.rate = 48000, .channels = 2, .frames = 48000}));
        EXPECT_EQ(p.duration(), 1.0);
        p.play();
        EXPECT_GT(playToEnd(p), 0.4);
        EXPECT_EQ(p.position(), p.duration());
    }
};

// No memory for the record of the file being opened: that song cannot be played, as a file
// that cannot be opened.
TEST_F(MemoryRunsOut, OpeningASongFailsThatSong)
{
    const std::string path = toneFile("song.mp3", {.rate = 48000, .channels = 2, .frames = 48000});
    Player& p = player(0);
    {
        const FailingAllocations failing(sizeof(audio::SongFile), 1);
        ASSERT_NO_THROW(p.setFile(path));
        ASSERT_EQ(FailingAllocations::made(), 1) << "the file's record is no longer made apart: mend the test";
    }
    EXPECT_THROW((void)p.duration(), PlayerError);
    EXPECT_THROW(p.play(), PlayerError);
    nextSongPlays(p);
}

// No memory for the decoded sound on its way to the ring: the song ends there, as it does
// on a read error, and the player stands at its end.
TEST_F(MemoryRunsOut, DecodingASongEndsItThere)
{
    const std::string path = toneFile("song.mp3", {.rate = 48000, .channels = 2, .frames = 48000 * 3});
    Player& p = player(0);
    p.setFile(path);
    p.play();
    {
        const FailingAllocations failing(DecodeStepFloats * sizeof(float), 1);
        ASSERT_NO_THROW(playToEnd(p));
        ASSERT_EQ(FailingAllocations::made(), 1) << "the decoded sound is no longer held so: mend the test";
    }
    EXPECT_EQ(p.position(), p.duration());
    nextSongPlays(p);
}

// The same on the decode thread of the program, where an exception left the thread and so
// ended the whole process (std::terminate): the song fails, the next one plays. Run in a
// child process, which exits 0 when it did, and dies when the program would have.
[[noreturn]] void OpenOnADecodeThreadWithoutMemory(const std::string& song, const std::string& next)
{
    using namespace std::chrono_literals;
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000));
    Player& p = system.player(0);
    const auto waitFor = [](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        return done();
    };
    const auto failed = [&] {
        try {
            (void)p.duration();
            return false;
        } catch (const PlayerError&) {
            return true;
        }
    };
    {
        const FailingAllocations failing(sizeof(audio::SongFile), 1);
        p.setFile(song);
        if (!waitFor(failed) || FailingAllocations::made() != 1) {
            std::_Exit(2);
        }
    }
    p.setFile(next);
    const bool plays = waitFor([&] { return p.duration() == 1.0; }) && (p.play(), waitFor([&] { return p.position() > 0.2; }));
    std::_Exit(plays ? 0 : 3);
}

TEST(MemoryRunsOutOnTheDecodeThread, ASongFailsNotTheProgram)
{
    const TempDir dir;
    const std::string song = dir.file("song.mp3");
    const std::string next = dir.file("next.mp3");
    writeFile(song, encodeTone({.rate = 48000, .channels = 2, .frames = 48000}));
    writeFile(next, encodeTone({.rate = 48000, .channels = 2, .frames = 48000}));
    EXPECT_EXIT(OpenOnADecodeThreadWithoutMemory(song, next), ::testing::ExitedWithCode(0), "");
}

// No memory to grow the frame index of a long song: the index ends with the frames found,
// as on a read error, instead of throwing at every step (the decode thread tried again and
// again, one core busy for as long as memory was short).
TEST(FrameIndexMemory, RunningOutEndsTheIndexWithWhatWasFound)
{
    const TempDir dir;
    // 33,000 frames of 72 bytes: more than the index makes room for at first.
    const std::string path = dir.file("long.mp3");
    writeFile(path, repeatedFrames(encodeTone({.rate = 8000, .channels = 1, .frames = 8000 * 10, .kbps = 8}), 240));
    audio::SongFile song = audio::SongFile::open(path);
    song.readHead();
    audio::FrameIndex index(song);
    const std::size_t room = index.capacity();
    ASSERT_LT(room, 33000U);
    const FailingAllocations failing(2 * room * sizeof(audio::IndexedFrame), 1);
    bool complete = false;
    ASSERT_NO_THROW(complete = index.scan(std::int64_t{1} << 30));
    ASSERT_EQ(FailingAllocations::made(), 1) << "the index no longer grows so: mend the test";
    EXPECT_TRUE(complete);
    EXPECT_EQ(index.size(), room);
}

}  // namespace
}  // namespace reduduz::testing
