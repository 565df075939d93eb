// A long song played from slow storage plays without gaps while the decode thread also reads
// the whole file for its exact length: the gaps are counted by an output that keeps real
// time, so each case plays for some seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GapCountingOutput.h"
#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "SongFixtures.h"
#include "audio/AudioSystem.h"

namespace reduduz::testing {
namespace {

using namespace std::chrono_literals;

struct SlowSong {
    const char* name;
    std::string (*make)(TempDir& dir);
    int readMs;
    int pieceBytes;  // 0: readMs per read, whatever its size
};

void PrintTo(const SlowSong& c, std::ostream* os) { *os << c.name; }

// A plain stream without the encoder's info frame: its length is known only once the whole
// file has been read.
std::string TenMinuteMp3(TempDir& dir)
{
    const std::string path = dir.file("ten.mp3");
    const std::vector<std::uint8_t> ten =
        encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 10, .frequency = 440.0, .amplitude = 0.3});
    writeFile(path, repeatedFrames(ten, 60));
    return path;
}

// A FLAC song whose STREAMINFO states no length (as a stream written to a pipe): FFmpeg's
// decoder reads it ahead for the length.
std::string UnstatedFlac(TempDir& dir)
{
    const std::string made = dir.file("made.flac");
    MakeSong({.codec = Codec::Flac, .samples = 44100LL * 60, .noise = 0.05}, made);
    std::vector<std::uint8_t> bytes = FileBytes(made);
    // The total sample count: 36 bits from byte 21 of the file.
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, std::uint8_t{0});
    const std::string path = dir.file("unstated.flac");
    WriteBytes(path, bytes);
    return path;
}

class PlayingFirst : public ::testing::TestWithParam<SlowSong> {};

// The length scan's reads (256 KB, several slow requests each) came between the decode
// reads, and the ring was refilled only when three quarters were empty: on such a share the
// sound dropped out for up to half a second every few seconds.
TEST_P(PlayingFirst, NoGapsWhileTheLengthIsRead)
{
    const SlowSong& c = GetParam();
    TempDir dir;
    const std::string song = c.make(dir);
    // Outlives the test: a decode thread left in a read still uses it. Kept where the leak
    // check finds it, as it is kept on purpose.
    static std::vector<std::unique_ptr<SlowFiles>>* const kept = new std::vector<std::unique_ptr<SlowFiles>>;
    auto* files = kept->emplace_back(std::make_unique<SlowFiles>()).get();
    files->readMs = c.readMs;
    files->readPieceBytes = c.pieceBytes;
    auto output = std::make_unique<GapCountingOutput>(48000);
    GapCountingOutput& counter = *output;
    audio::AudioSystem system(std::move(output), *files);
    Player& player = system.player(0);
    player.setFile(song);
    player.play();
    std::this_thread::sleep_for(9s);
    EXPECT_GT(counter.playedSeconds(), 5.0) << "it never got going";
    EXPECT_EQ(counter.gaps(), 0) << counter.silentSeconds() << " s of silence in " << counter.playedSeconds() << " s";
}

INSTANTIATE_TEST_SUITE_P(
    SlowShare, PlayingFirst,
    ::testing::Values(SlowSong{"Mp3At300msPer128KB", &TenMinuteMp3, 300, 128 * 1024},
                      SlowSong{"UnstatedFlacAt300msPer128KB", &UnstatedFlac, 300, 128 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
