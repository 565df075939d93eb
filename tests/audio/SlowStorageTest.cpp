// The players on storage that answers slowly or not at all (a network share, a disk that
// spins down), through a file source with delays: no call of the window thread touches
// the storage, a newer request or closing cuts the decode thread's reading short, and a
// file cut short while it plays ends where its audio ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ManualRig.h"
#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "audio/AudioSystem.h"
#include "audio/Mp3Decoder.h"
#include "audio/MpegFrame.h"
#include "audio/NullOutput.h"

namespace reduduz::testing {
namespace {

using namespace std::chrono_literals;

// Waits (at most twenty seconds, for a slow machine) until `done` holds.
bool eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

class SlowStorage : public ::testing::Test {
protected:
    // A ten-minute song (about 9.6 MB): reading it through to a far place takes dozens of
    // reads; and a short one.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const std::vector<std::uint8_t> ten =
            encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 10, .frequency = 440.0, .amplitude = 0.3});
        writeFile(longSong(), repeatedFrames(ten, 60));
        writeFile(shortSong(), encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 2}));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string longSong() { return dir_->file("long.mp3"); }
    static std::string shortSong() { return dir_->file("short.mp3"); }

    // Loads the long song and seeks far into it, as a user drags the position bar.
    static void seekFarIntoLongSong(Player& p)
    {
        p.setFile(longSong());
        ASSERT_TRUE(eventually([&] { return p.duration() < audio::Voice::UnknownLengthSeconds; }));
        p.play();
        p.setPosition(p.duration() * 0.9);
        std::this_thread::sleep_for(60ms);  // the decode thread is reading towards it
    }

    static TempDir* dir_;
};

TempDir* SlowStorage::dir_ = nullptr;

TEST_F(SlowStorage, NoCallOfTheWindowThreadTouchesTheStorage)
{
    SlowFiles files;
    files.openMs = 200;
    files.readMs = 50;
    files.watch(std::this_thread::get_id());
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000), files);
    Player& p = system.player(0);

    p.setFile(shortSong());
    EXPECT_EQ(p.duration(), audio::Voice::UnknownLengthSeconds) << "not yet opened";
    EXPECT_EQ(p.position(), 0.0);
    p.play();
    EXPECT_TRUE(eventually([&] { return p.position() > 0.1; })) << "plays once the storage answers";
    EXPECT_EQ(p.duration(), 2.0);
    p.pause();
    p.setPosition(1.5);
    p.play();
    p.stop();
    p.setFile(dir_->file("missing.mp3"));
    EXPECT_TRUE(eventually([&] {
        try {
            (void)p.duration();
            return false;
        } catch (const PlayerError&) {
            return true;
        }
    })) << "a file that cannot be opened fails a later call";
    EXPECT_EQ(files.callsFromWatched(), 0);
}

// A far seek is under way when the next song is loaded: the decode thread leaves the old
// file at its next read instead of reading on to the place asked for.
TEST_F(SlowStorage, NextSongCutsALateSeekShort)
{
    SlowFiles files;
    files.readMs = 20;
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000), files);
    Player& p = system.player(0);
    seekFarIntoLongSong(p);

    p.setFile(shortSong());
    const int readsBefore = files.readsOf(longSong());
    p.play();
    EXPECT_TRUE(eventually([&] { return p.position() > 0.0; })) << "the next song sounds";
    EXPECT_LE(files.readsOf(longSong()) - readsBefore, 1) << "at most the read under way ends";
}

// A seek far past what the index has read lands at once by estimate: the sound there begins
// after a few reads, not after reading the file up to it.
TEST_F(SlowStorage, FarSeekLandsByEstimate)
{
    SlowFiles files;
    files.readMs = 20;
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000), files);
    Player& p = system.player(0);
    p.setFile(longSong());
    ASSERT_TRUE(eventually([&] { return p.duration() < audio::Voice::UnknownLengthSeconds; }));
    ASSERT_GT(p.duration(), 590.0);
    const int readsBefore = files.readsOf(longSong());
    p.setPosition(540.0);
    p.play();
    ASSERT_TRUE(eventually([&] { return p.position() > 540.1; })) << "plays from the place";
    // Reading up to the place takes over 30 reads; the estimate takes one or two, and the
    // index may read on meanwhile when the ring is full.
    EXPECT_LE(files.readsOf(longSong()) - readsBefore, 15) << "read up to the place instead";
}

// The estimate is off by a second or so; once the index reaches the place, the decoder knows
// the exact number of what it plays and says by how much it was off: what it returned since
// is then exactly what a seek to that place returns.
TEST_F(SlowStorage, EstimatedSeekIsNumberedExactlyOnceTheIndexCatchesUp)
{
    const std::vector<std::uint8_t> song = repeatedFrames(
        encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 10, .frequency = 440.0, .amplitude = 0.3,
                    .noise = 0.2}),
        20);
    const std::string path = dir_->file("noisy.mp3");
    writeFile(path, song);
    constexpr std::int64_t Target = 185LL * 44100;
    constexpr std::size_t Chunk = 4608;
    std::vector<float> skipped(2 * Chunk);
    std::vector<float> played(2 * Chunk);

    audio::Mp3Decoder estimated(path);
    estimated.seek(Target);
    ASSERT_EQ(estimated.read(skipped), Chunk);
    while (!estimated.scan(1 << 20)) {
    }
    ASSERT_EQ(estimated.read(played), Chunk);
    const std::int64_t correction = estimated.takeCorrection();
    EXPECT_NE(correction, 0) << "the mean frame size leads the estimate off";

    audio::Mp3Decoder exact(path);
    while (!exact.scan(1 << 20)) {
    }
    exact.seek(Target + static_cast<std::int64_t>(Chunk) + correction);
    std::vector<float> reference(2 * Chunk);
    ASSERT_EQ(exact.read(reference), Chunk);
    double largest = 0.0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        largest = std::max(largest, static_cast<double>(std::abs(played[i] - reference[i])));
    }
    EXPECT_LT(largest, 1e-4);
}

// Closing the sound while a far seek reads: each decode thread ends at its next read (the
// one under way, or one that began just as the closing did).
TEST_F(SlowStorage, ClosingCutsTheReadingShort)
{
    SlowFiles files;
    files.readMs = 20;
    auto system = std::make_unique<audio::AudioSystem>(std::make_unique<audio::NullOutput>(48000), files);
    seekFarIntoLongSong(system->player(0));
    seekFarIntoLongSong(system->player(1));
    const int readsBefore = files.readsOf(longSong());
    system.reset();
    EXPECT_LE(files.readsOf(longSong()) - readsBefore, 4) << "at most the reads under way end";
}

// Storage that stops answering in the middle of a read: closing leaves the decode thread
// in it and returns (the read is released only afterwards).
TEST_F(SlowStorage, ClosingDoesNotWaitForStorageThatStoppedAnswering)
{
    // Outlives the test: a decode thread left in a read uses it once released.
    static SlowFiles files;
    auto system = std::make_unique<audio::AudioSystem>(std::make_unique<audio::NullOutput>(48000), files);
    files.hold();
    system->player(0).setFile(shortSong());
    ASSERT_TRUE(eventually([&] { return files.waiting() == 1; }));
    system.reset();  // returns while the read still waits
    EXPECT_EQ(files.waiting(), 1);
    files.release();
}

// A read of a share that stopped answering: for 10 s the song waits, then every call that
// needs it fails (the engine moves on); the thread stuck in the read is left behind, so the
// next file plays at once on the same player, and closing does not wait for it.
TEST_F(SlowStorage, ReadThatDoesNotAnswerFailsTheSongAndLeavesItsThreadBehind)
{
    // Outlives the test: the thread left behind uses it once released.
    auto& files = *new SlowFiles;
    TempDir local;
    const std::string localSong = local.file("local.mp3");
    writeFile(localSong, encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 2}));
    auto system = std::make_unique<audio::AudioSystem>(std::make_unique<audio::NullOutput>(48000), files);
    Player& p = system->player(0);
    p.setFile(longSong());
    p.play();
    ASSERT_TRUE(eventually([&] { return p.position() > 0.1; }));
    files.stopAnswering(longSong());
    ASSERT_TRUE(eventually([&] { return files.waiting() == 1; })) << "the length scan reads on";

    files.skip(9s);
    EXPECT_NO_THROW((void)p.duration());
    files.skip(1s);
    EXPECT_THROW((void)p.position(), PlayerError);
    p.stop();
    EXPECT_THROW((void)p.duration(), PlayerError) << "the song stays failed";

    p.setFile(localSong);
    p.play();
    EXPECT_TRUE(eventually([&] { return p.position() > 0.1; })) << "the next file waited for the dead read";
    EXPECT_EQ(files.waiting(), 1);
    system.reset();  // returns while the read still waits
    files.release();
}

// The end of the program with both players in reads that do not answer: close() returns by
// its deadline, the reads still waiting.
TEST_F(SlowStorage, CloseEndsByItsDeadlineWhateverTheStorageDoes)
{
    static SlowFiles files;
    auto system = std::make_unique<audio::AudioSystem>(std::make_unique<audio::NullOutput>(48000), files);
    files.hold();
    system->player(0).setFile(shortSong());
    system->player(1).setFile(longSong());
    ASSERT_TRUE(eventually([&] { return files.waiting() == 2; }));
    system->beginClose();
    system->close(std::chrono::steady_clock::now() + 100ms);
    EXPECT_EQ(files.waiting(), 2);
    system.reset();
    files.release();
}

// ---- A file cut short while it plays ---------------------------------------------------

using CutWhilePlaying = ManualRig;

// The song ends where the audio now ends, instead of playing silence up to its old
// length: position and duration meet there, so the engine moves on at its next tick.
TEST_F(CutWhilePlaying, EndsWhereItsAudioEnds)
{
    const std::string path = toneFile("cut.mp3", {.rate = 44100, .channels = 2, .frames = 44100 * 20});
    Player& p = player(0);
    p.setFile(path);
    ASSERT_EQ(p.duration(), 20.0);
    p.play();
    render(Rate / 2);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);  // about 10 s left

    const std::size_t played = renderToEnd(p, 20 * Rate);
    EXPECT_LT(played, 11 * Rate) << "played silence up to the old length";
    EXPECT_EQ(p.position(), p.duration());
    EXPECT_GT(p.duration(), 9.5);
    EXPECT_LT(p.duration(), 10.5);
    render(Rate / 10);
    EXPECT_EQ(p.position(), p.duration()) << "and stays there";
}

}  // namespace
}  // namespace reduduz::testing
