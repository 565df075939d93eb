// An MP3's frame index grows as the file is read: a huge file, even one that is mostly a
// hole, costs only what has been read of it, and opening it never runs out of memory. The
// walk gives up after a long stretch with no frames, so a hole is not read to its end, while
// tags and junk between frames are still passed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "ManualRig.h"
#include "Mp3Fixtures.h"
#include "audio/Decoder.h"
#include "audio/FileSource.h"
#include "audio/FrameIndex.h"
#include "audio/Mp3Decoder.h"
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

// Counts the bytes read; reads past `budget` fail, so that a walk through a whole hole ends
// soon (as a read error) instead of taking minutes.
class CountedFiles final : public audio::FileSource {
public:
    explicit CountedFiles(std::int64_t budget) : budget_(budget) {}
    [[nodiscard]] std::int64_t bytesRead() const { return read_.load(); }

    ssize_t readAt(int fd, void* data, std::size_t bytes, off_t offset, int flags) override
    {
        if (read_.load() >= budget_) {
            errno = EIO;
            return -1;
        }
        const ssize_t got = FileSource::readAt(fd, data, bytes, offset, flags);
        if (got > 0) {
            read_ += got;
        }
        return got;
    }

private:
    const std::int64_t budget_;
    std::atomic<std::int64_t> read_{0};
};

constexpr std::int64_t MiB = 1024 * 1024;

// Decoding the song once took minutes in a single read: the index read the whole 200 GB hole
// in search of more frames, while the player stood silent and the tool waited.
TEST(FrameIndex, AHugeSparseSongDecodesToItsSecondReadingLittle)
{
    const TempDir dir;
    CountedFiles files(64 * MiB);
    audio::SongFile song = audio::SongFile::open(HugeSparseSong(dir), files);
    song.readHead();
    audio::Mp3Decoder decoder(std::move(song));
    std::vector<float> block(2 * 4096);
    std::int64_t frames = 0;
    while (frames < 10 * 44100) {
        const std::size_t n = decoder.read(block);
        if (n == 0) {
            break;
        }
        frames += static_cast<std::int64_t>(n);
    }
    EXPECT_EQ(frames, 44100) << "its second of music";
    EXPECT_TRUE(decoder.lengthKnown());
    EXPECT_EQ(decoder.lengthFrames(), 44100);
    EXPECT_LE(files.bytesRead(), 6 * MiB) << "read into the hole: " << files.bytesRead();
}

// An ID3v2 tag of `bodyBytes` (a cover picture: bytes that look random).
std::vector<std::uint8_t> Id3v2Tag(std::size_t bodyBytes)
{
    std::vector<std::uint8_t> tag{'I', 'D', '3', 4, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag.push_back(static_cast<std::uint8_t>((bodyBytes >> shift) & 0x7F));
    }
    const std::vector<std::uint8_t> body = randomBytes(bodyBytes, 7);
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Frames the index finds in `bytes`, read through to the end of the file.
std::size_t IndexedFrames(const TempDir& dir, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir.file("song.mp3");
    writeFile(path, bytes);
    audio::SongFile song = audio::SongFile::open(path);
    song.readHead();
    audio::FrameIndex index(song);
    while (!index.scan(MiB)) {
    }
    return index.size();
}

struct StretchCase {
    const char* name;
    // What lies between the song and a second run of its frames (or behind the song alone).
    std::vector<std::uint8_t> (*between)();
    bool moreFollows;
    std::size_t songsFound;  ///< how many times the song's frames are indexed
    std::size_t framesLost;  ///< the frame before junk cannot be told from it: it is lost
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StretchWithoutFrames : public ::testing::TestWithParam<StretchCase> {};

// A tag with a big picture is passed over whole (two songs joined into one file); junk is
// searched for frames for a few megabytes, far more than libmpg123's own 1 KiB; past that
// the song ends with its last frame.
TEST_P(StretchWithoutFrames, IsPassedOverOrEndsTheSong)
{
    const StretchCase& c = GetParam();
    const TempDir dir;
    const std::vector<std::uint8_t> music = encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 2});
    const std::size_t once = IndexedFrames(dir, music);
    ASSERT_GT(once, 70U);
    const std::vector<std::uint8_t> bytes =
        c.moreFollows ? Joined({music, c.between(), repeatedFrames(music, 1)}) : Joined({music, c.between()});
    EXPECT_EQ(IndexedFrames(dir, bytes), once * c.songsFound - c.framesLost);
}

INSTANTIATE_TEST_SUITE_P(
    TagsAndJunk, StretchWithoutFrames,
    ::testing::Values(
        StretchCase{"TagWithAPictureBetweenTwoSongs", [] { return Id3v2Tag(6 * MiB); }, true, 2, 0},
        StretchCase{"TagWithAPictureAfterTheMusic", [] { return Id3v2Tag(6 * MiB); }, false, 1, 0},
        StretchCase{"JunkUnderTheLimitBetweenFrames", [] { return randomBytes(2 * MiB); }, true, 2, 1},
        StretchCase{"JunkPastTheLimitEndsTheSong", [] { return randomBytes(5 * MiB); }, true, 1, 1},
        StretchCase{"ZerosPastTheLimitEndTheSong", [] { return std::vector<std::uint8_t>(5 * MiB, 0); }, true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
