// player_calls_bench [DIR]
//
// Times every Player call the window thread makes while the jukebox loads, starts, seeks,
// pauses and stops songs, on the real threaded path (decode threads, the null output's
// real-time thread). The songs: a 30-second one, a one-hour one (about 58 MB), and a
// 6-second one followed by 30 MB of zeros (a pre-allocated download cut short). Before
// each round the files are dropped from the page cache, so the first reads go to the disk.
//
// The reference, in the same run: the bare system calls that read a cold file's head
// (open, fstat, one 64 KB pread, close), which loading any song must at least make.
// Prints the slowest call per file and operation; the last line is "ratio R": the slowest
// call of all over the 5 ms goal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"

namespace {

using Clock = std::chrono::steady_clock;
using reduduz::Player;
constexpr int Rounds = 5;
constexpr double GoalMs = 5.0;

void dropFromCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

double timeMs(const std::function<void()>& call)
{
    const auto begin = Clock::now();
    call();
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double bareHeadRead(const std::string& path)
{
    return timeMs([&] {
        std::vector<char> buffer(64 * 1024);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        struct stat info {};
        fstat(fd, &info);
        (void)!pread(fd, buffer.data(), buffer.size(), 0);
        close(fd);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    namespace t = reduduz::testing;
    std::unique_ptr<t::TempDir> temp;
    std::string dir;
    if (argc == 2) {
        dir = argv[1];
    } else {
        temp = std::make_unique<t::TempDir>();
        dir = temp->file("");
    }
    const std::string song = dir + "/song.mp3";
    const std::string hour = dir + "/hour.mp3";
    const std::string padded = dir + "/padded.mp3";
    const std::vector<std::uint8_t> thirty =
        t::encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 30, .frequency = 440.0, .amplitude = 0.3, .noise = 0.1});
    t::writeFile(song, thirty);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 120; ++i) {
        bytes.insert(bytes.end(), thirty.begin(), thirty.end());
    }
    t::writeFile(hour, bytes);
    bytes = t::encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 6, .frequency = 440.0, .amplitude = 0.3});
    bytes.resize(bytes.size() + 30'000'000, 0);
    t::writeFile(padded, bytes);
    std::printf("made a 30 s song, a one-hour song and a 6 s song with 30 MB of zeros in %s\n", dir.c_str());

    reduduz::audio::AudioSystem system(std::make_unique<reduduz::audio::NullOutput>(48000));
    Player& a = system.player(0);
    Player& b = system.player(1);
    std::map<std::string, double> slowest;
    double slowestOfAll = 0.0;
    double reference = 0.0;
    const auto note = [&](const std::string& what, double ms) {
        slowest[what] = std::max(slowest[what], ms);
        slowestOfAll = std::max(slowestOfAll, ms);
    };
    for (int round = 0; round < Rounds; ++round) {
        for (const std::string& path : {song, hour, padded}) {
            const std::string name = path.substr(path.rfind('/') + 1);
            dropFromCache(path);
            reference = std::max(reference, bareHeadRead(path));
            dropFromCache(path);
            note(name + " setFile", timeMs([&] { a.setFile(path); }));
            note(name + " duration", timeMs([&] { (void)a.duration(); }));
            note(name + " play", timeMs([&] { a.play(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Far into the song at once, while the decode thread is still reading it.
            note(name + " setPosition", timeMs([&] { a.setPosition(a.duration() - 1.5); }));
            note(name + " position", timeMs([&] { (void)a.position(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            note(name + " pause", timeMs([&] { a.pause(); }));
            note(name + " setPosition", timeMs([&] { a.setPosition(1.0); }));
            note(name + " play", timeMs([&] { a.play(); }));
            note(name + " setVolume", timeMs([&] { a.setVolume(-1964); }));
            // The other player loads the same file while this one plays it.
            note(name + " setFile", timeMs([&] { b.setFile(path); }));
            note(name + " stop", timeMs([&] { a.stop(); }));
            note(name + " stop", timeMs([&] { b.stop(); }));
        }
    }
    for (const auto& [what, ms] : slowest) {
        std::printf("%-26s slowest %8.3f ms\n", what.c_str(), ms);
    }
    std::printf("reference: open, fstat and a 64 KB read of a cold file: slowest %.3f ms\n", reference);
    std::printf("slowest call of all: %.3f ms (%.2fx the reference, goal %.0f ms)\n", slowestOfAll,
                slowestOfAll / std::max(reference, 1e-6), GoalMs);
    std::printf("ratio %.3f\n", slowestOfAll / GoalMs);
    return 0;
}
