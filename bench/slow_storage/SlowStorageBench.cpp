// slow_storage_bench [DIR]
//
// The players on storage that answers slowly, driven as the engine drives them: a one-hour
// song plays, is sought to 90 %, then the next song is loaded and played; then the sound is
// closed as at quit. Without DIR the files come through a file source that waits before each
// open and read (0.2 s per open and 0.05 s, then 0.3 s, per read, as a network share may);
// with DIR (for instance a slowfs mount over a folder the benchmark filled) they come from
// there, through the system's calls.
//
// Prints, per storage: the slowest Player call on the calling thread, the time from loading
// the next song to its first sound, and the time closing takes. The references, in the same
// run: the 5 ms goal for a call, and one open plus one read of the storage (the least any
// first sound must wait) for the other two. The last line is "ratio R": the worst of the
// three ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "audio/AudioSystem.h"
#include "audio/MpegFrame.h"
#include "audio/NullOutput.h"
#include "audio/Voice.h"

namespace {

using Clock = std::chrono::steady_clock;
using reduduz::Player;
namespace t = reduduz::testing;
constexpr double GoalMs = 5.0;

double msSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

struct Figures {
    double slowestCallMs = 0.0;
    double firstSoundMs = 0.0;
    double closingMs = 0.0;
};

// Waits until `done` holds (at most two minutes); returns false when it never did.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Figures run(reduduz::audio::FileSource& files, const std::string& hour, const std::string& next)
{
    Figures figures;
    auto system = std::make_unique<reduduz::audio::AudioSystem>(std::make_unique<reduduz::audio::NullOutput>(48000), files);
    Player& a = system->player(0);
    Player& b = system->player(1);
    const auto call = [&](const std::function<void()>& what) {
        const auto begin = Clock::now();
        what();
        figures.slowestCallMs = std::max(figures.slowestCallMs, msSince(begin));
    };
    call([&] { a.setFile(hour); });
    call([&] { a.play(); });
    double length = reduduz::audio::Voice::UnknownLengthSeconds;
    waitFor([&] {
        call([&] { length = a.duration(); });
        return length < reduduz::audio::Voice::UnknownLengthSeconds;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    call([&] { a.setPosition(length * 0.9); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The engine's song change: the old one stops, the next one starts on the other player.
    const auto change = Clock::now();
    call([&] { a.stop(); });
    call([&] { b.setFile(next); });
    call([&] { b.play(); });
    double position = 0.0;
    if (!waitFor([&] {
            call([&] { position = b.position(); });
            return position > 0.0;
        })) {
        std::printf("the next song never sounded\n");
    }
    figures.firstSoundMs = msSince(change);
    // Quit while the long song is being read on the other player.
    call([&] { a.setFile(hour); });
    call([&] { a.setPosition(length * 0.5); });
    const auto closing = Clock::now();
    system.reset();
    figures.closingMs = msSince(closing);
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<t::TempDir> temp;
    std::string dir;
    if (argc == 2) {
        dir = argv[1];
    } else {
        temp = std::make_unique<t::TempDir>();
        dir = temp->file("");
    }
    const std::string hour = dir + "/hour.mp3";
    const std::string next = dir + "/next.mp3";
    if (argc != 2 || !std::ifstream(hour).good()) {
        // A plain stream without the encoder's info frame: 120 times the same 30 seconds.
        const std::vector<std::uint8_t> thirty = t::encodeTone(
            {.rate = 44100, .channels = 2, .frames = 44100 * 30, .frequency = 440.0, .amplitude = 0.3, .noise = 0.1});
        t::writeFile(hour, t::repeatedFrames(thirty, 120));
        t::writeFile(next, t::encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 20, .frequency = 660.0}));
        std::printf("made a one-hour song and a 20 s song in %s\n", dir.c_str());
    }

    struct Storage {
        const char* name;
        int openMs;
        int readMs;
    };
    std::vector<Storage> storages = {{"0.2 s per open, 0.05 s per read", 200, 50},
                                     {"0.2 s per open, 0.3 s per read", 200, 300}};
    double worst = 0.0;
    const auto report = [&](const char* name, const Figures& f, double storageMs) {
        const double call = f.slowestCallMs / GoalMs;
        const double sound = f.firstSoundMs / storageMs;
        const double closing = f.closingMs / storageMs;
        std::printf("%s:\n", name);
        std::printf("  slowest call on the calling thread  %9.3f ms  (%.3fx the %.0f ms goal)\n", f.slowestCallMs, call, GoalMs);
        std::printf("  next song's first sound after a far seek  %9.1f ms  (%.2fx one open and one read)\n", f.firstSoundMs, sound);
        std::printf("  closing                             %9.1f ms  (%.2fx one open and one read)\n", f.closingMs, closing);
        worst = std::max({worst, call, sound, closing});
    };
    if (argc == 2) {
        // The storage's own answer time, measured: one open and one read of the next song.
        const auto begin = Clock::now();
        {
            std::ifstream once(next, std::ios::binary);
            char byte = 0;
            once.read(&byte, 1);
        }
        const double storageMs = std::max(msSince(begin), 1.0);
        std::printf("reference: one open and one read of %s: %.1f ms\n", dir.c_str(), storageMs);
        report(dir.c_str(), run(reduduz::audio::SystemFiles(), hour, next), storageMs);
    } else {
        for (const Storage& storage : storages) {
            // Outlives the run: a decode thread left in a read still uses it.
            auto* files = new t::SlowFiles;
            files->openMs = storage.openMs;
            files->readMs = storage.readMs;
            report(storage.name, run(*files, hour, next), storage.openMs + storage.readMs);
        }
    }
    std::printf("ratio %.3f\n", worst);
    return 0;
}
