// The players on the real threaded path (decode threads and the null output's real-time
// thread): what the window thread waits for, and what the threads do while idle.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"

namespace reduduz::testing {
namespace {

using namespace std::chrono_literals;

// Bytes the calling thread has read from files so far.
std::int64_t bytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/thread-self/io";
    return 0;
}

// Context switches of every thread of this process but the calling one: how often the
// other threads woke up.
std::int64_t wakeUpsOfOtherThreads()
{
    const std::string self = std::to_string(gettid());
    std::int64_t total = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == ".." || tid == self) {
            continue;
        }
        std::ifstream status("/proc/self/task/" + tid + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    closedir(tasks);
    return total;
}

// Waits (at most ten seconds, for a slow machine) until `done` holds.
bool eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

// Waits (10 s at most) until the other threads have gone 100 ms with at most one wake-up:
// the work a case set off is done, whether that took 50 ms or, under a sanitizer, 2 s.
// Threads that poll never settle, and the measurement that follows fails as it should.
void settle()
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::int64_t last = wakeUpsOfOtherThreads();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        const std::int64_t now = wakeUpsOfOtherThreads();
        if (now - last <= 1) {
            return;
        }
        last = now;
    }
}

class Threaded : public ::testing::Test {
protected:
    Threaded() : system_(std::make_unique<audio::NullOutput>(48000)) {}

    TempDir dir_;
    audio::AudioSystem system_;
};

// A song followed by megabytes of zeros (a pre-allocated download cut short): the window
// thread reads only its head; the decode thread finds the exact length in time.
TEST_F(Threaded, WindowThreadReadsOnlyTheHeadOfALongFile)
{
    const ToneSpec tone{.rate = 44100, .channels = 2, .frames = 44100 * 2};
    std::vector<std::uint8_t> bytes = encodeTone(tone);
    bytes.resize(bytes.size() + 8'000'000, 0);
    const std::string path = dir_.file("padded.mp3");
    writeFile(path, bytes);
    Player& p = system_.player(0);

    const std::int64_t before = bytesReadByThisThread();
    p.setFile(path);
    (void)p.duration();
    p.play();
    p.setPosition(1.5);
    p.stop();
    p.setPosition(1.7);
    p.play();
    const std::int64_t read = bytesReadByThisThread() - before;
    EXPECT_LT(read, 512 * 1024) << "the window thread read " << read << " bytes";

    EXPECT_TRUE(eventually([&] { return p.duration() == 2.0; })) << p.duration();
    EXPECT_TRUE(eventually([&] { return p.position() == p.duration(); })) << "plays to the end of the music";
    EXPECT_EQ(p.duration(), 2.0);
}

// Whether `p` refuses its file (a PlayerError from a call that needs the file).
bool refuses(const Player& p)
{
    try {
        (void)p.duration();
        return false;
    } catch (const PlayerError&) {
        return true;
    }
}

// Only regular files are opened: a pipe nobody writes to, or a device, would never end.
// setFile() returns at once; the decode thread finds out, and the next call refuses.
TEST_F(Threaded, SpecialFilesAreAPlayerError)
{
    const std::string fifo = dir_.file("pipe.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir_.file("zero.mp3");
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    Player& p = system_.player(0);
    for (const std::string& path : {fifo, zero, dir_.file("")}) {
        EXPECT_NO_THROW(p.setFile(path)) << path;
        EXPECT_TRUE(eventually([&] { return refuses(p); })) << path;
        EXPECT_THROW(p.play(), PlayerError) << path;
    }
}

// Drops the file from the page cache, so that its next read goes to the disk.
void dropFromCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// When the head of a file is not in memory the decode thread reads it: a file without
// audio is then refused by the next call that needs the file, and the player takes the
// next file as usual.
TEST_F(Threaded, FileWithoutAudioIsRefusedAlsoWhenItsHeadComesFromTheDisk)
{
    const std::string text = dir_.file("text.mp3");
    writeFile(text, std::vector<std::uint8_t>(200'000, 'x'));
    dropFromCache(text);
    Player& p = system_.player(0);
    p.setFile(text);
    EXPECT_TRUE(eventually([&] { return refuses(p); }));
    EXPECT_THROW(p.play(), PlayerError);
    EXPECT_THROW(p.setPosition(1.0), PlayerError);
    EXPECT_NO_THROW(p.stop());

    const std::string song = dir_.file("song.mp3");
    writeFile(song, encodeTone({.rate = 32000, .channels = 1, .frames = 32000}));
    dropFromCache(song);
    p.setFile(song);
    EXPECT_TRUE(eventually([&] { return !refuses(p) && p.duration() == 1.0; }));
}

struct IdleCase {
    const char* name;
    void (*prepare)(Player& a, Player& b, const std::string& song);
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class Idle : public Threaded, public ::testing::WithParamInterface<IdleCase> {};

// With nothing playing, the output and decode threads sleep until there is work.
TEST_P(Idle, ThreadsSleep)
{
    const std::string song = dir_.file("song.mp3");
    writeFile(song, encodeTone({.rate = 44100, .channels = 2, .frames = 44100 / 2}));
    GetParam().prepare(system_.player(0), system_.player(1), song);
    settle();  // rings filled, tails died away, however slowly the threads run here
    const std::int64_t before = wakeUpsOfOtherThreads();
    std::this_thread::sleep_for(500ms);
    const std::int64_t wakeUps = wakeUpsOfOtherThreads() - before;
    EXPECT_LE(wakeUps, 5) << "polling wakes up about 100 times a second per thread";
}

INSTANTIATE_TEST_SUITE_P(
    NoFilePausedAndEnded, Idle,
    ::testing::Values(IdleCase{"NoFile", [](Player&, Player&, const std::string&) {}},
                      IdleCase{"FilesLoaded",
                               [](Player& a, Player& b, const std::string& song) {
                                   a.setFile(song);
                                   b.setFile(song);
                               }},
                      IdleCase{"Paused",
                               [](Player& a, Player&, const std::string& song) {
                                   a.setFile(song);
                                   a.play();
                                   std::this_thread::sleep_for(50ms);
                                   a.pause();
                               }},
                      IdleCase{"PlayedToTheEnd",
                               [](Player& a, Player&, const std::string& song) {
                                   a.setFile(song);
                                   a.play();
                                   ASSERT_TRUE(eventually([&] { return a.duration() > 0 && a.position() == a.duration(); }));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same through SDL's device path (its dummy driver stands in for a sound card).
TEST(IdleDevice, ThreadsSleep)
{
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("REDUDUZ_AUDIO");
    std::ostringstream messages;
    const auto system = audio::AudioSystem::open(messages);
    if (oldDriver != nullptr) {
        setenv("SDL_AUDIODRIVER", oldDriver, 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    setenv("REDUDUZ_AUDIO", "null", 1);
    ASSERT_EQ(messages.str(), "") << "the dummy device opens";
    TempDir dir;
    const std::string song = dir.file("song.mp3");
    writeFile(song, encodeTone({.rate = 44100, .channels = 2, .frames = 44100 / 4}));
    Player& p = system->player(0);
    p.setFile(song);
    p.play();
    EXPECT_TRUE(eventually([&] { return p.position() == p.duration(); })) << "played to its end";
    settle();  // and its tail died away
    const std::int64_t before = wakeUpsOfOtherThreads();
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(wakeUpsOfOtherThreads() - before, 5);

    p.setPosition(0.0);  // and it wakes up for the next song
    p.play();
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(p.position(), 0.02);
}

}  // namespace
}  // namespace reduduz::testing
