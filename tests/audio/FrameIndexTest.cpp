// An MP3's frame index grows as the file is read: a huge file, even one that is mostly a
// hole, costs only what has been read of it, and opening it never runs out of memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "ManualRig.h"
#include "Mp3Fixtures.h"
#include "audio/Decoder.h"
#include "audio/FrameIndex.h"
#include "audio/SongFile.h"

namespace reduduz::testing {
namespace {

constexpr std::int64_t HugeBytes = std::int64_t{200} * 1000 * 1000 * 1000;
// About a quarter of an hour of frames: what a song may be given up front.
constexpr std::size_t ModestFrames = 32 * 1024;

// A second of music, then a hole up to 200 GB that takes no room on the disk.
std::string HugeSparseSong(const TempDir& dir)
{
    const std::string path = dir.file("huge.mp3");
    writeFile(path, encodeTone({.rate = 44100, .channels = 2, .frames = 44100}));
    const int file = ::open(path.c_str(), O_WRONLY);
    EXPECT_GE(file, 0);
    EXPECT_EQ(::ftruncate(file, HugeBytes), 0);
    ::close(file);
    return path;
}

TEST(FrameIndex, OfAHugeSparseFileHoldsRoomOnlyForWhatWasRead)
{
    const TempDir dir;
    audio::SongFile song = audio::SongFile::open(HugeSparseSong(dir));
    ASSERT_EQ(song.size, HugeBytes);
    song.readHead();
    audio::FrameIndex index(song);  // it once made room for the 480 million frames 200 GB could hold
    EXPECT_LE(index.capacity(), ModestFrames);
    index.scan(1024 * 1024);
    EXPECT_GE(index.size(), 38U) << "the second of music is found";
    EXPECT_LE(index.capacity(), ModestFrames);
}

// Opens the song and plays a little of it with no more than 1 GB of memory to spare, then
// ends the process: 0 when it played its music, 1 when memory ran out, 2 when it did not play.
[[noreturn]] void PlayInLittleMemory(const std::string& path)
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto spare = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    const rlimit limit{spare, spare};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
        std::vector<float> block(2 * 22050);
        std::_Exit(decoder->read(block) == 22050U && peak(block) > 0.4 ? 0 : 2);
    } catch (const std::bad_alloc&) {
        std::_Exit(1);
    }
}

// A machine with memory to spare lets a reservation of gigabytes pass unseen; a bar PC with
// little, or the scan tool under a limit, would abort with std::bad_alloc.
TEST(FrameIndex, AHugeSparseSongOpensAndPlaysInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone takes more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone takes more address space than the limit";
#endif
#endif
    const TempDir dir;
    const std::string path = HugeSparseSong(dir);
    EXPECT_EXIT(PlayInLittleMemory(path), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace reduduz::testing
