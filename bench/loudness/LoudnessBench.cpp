// loudness_bench --make DIR COUNT SECONDS DISTINCT
//     writes DISTINCT songs of SECONDS (noise and tones at different levels, 44.1 kHz stereo)
//     into DIR and hard links to them up to COUNT files, song0000.mp3 on
// loudness_bench --measure FILE...
//     measures every file with the meter (no cache) and prints the CPU seconds of the process
// loudness_bench --play FILE SECONDS [LIBRARY-DIR]
//     plays FILE in real time through the sound layer (decode thread, mixer, null output) for
//     SECONDS; with LIBRARY-DIR, the measuring thread meanwhile measures the songs there (with
//     an empty cache). Prints: the CPU seconds of every thread but the measuring one, those of
//     the measuring thread, the songs it measured, and by how much the lag of the played
//     position behind the clock varied from the first second on (seconds). The position moves
//     by output periods, so it varies by up to one period (43 ms); more is sound that was not
//     there in time, an underrun.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"
#include "loudness/LoudnessCatalogue.h"

namespace {

namespace fs = std::filesystem;
namespace t = reduduz::testing;

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// CPU seconds of this process's threads: those named `name`, and all the others.
std::pair<double, double> ThreadCpuSeconds(const std::string& name)
{
    double named = 0;
    double others = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        long long ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        (comm == name ? named : others) += static_cast<double>(ns) * 1e-9;
    }
    return {named, others};
}

int Make(const std::string& dir, int count, double seconds, int distinct)
{
    std::vector<std::string> originals;
    for (int n = 0; n < distinct; ++n) {
        const int rate = 44100;
        const std::string path = dir + "/original" + std::to_string(n) + ".mp3";
        t::writeFile(path, t::encodeTone({.rate = rate, .channels = 2,
                                          .frames = static_cast<std::int64_t>(seconds * rate),
                                          .frequency = 220.0 * (n + 1), .amplitude = 0.05 + 0.1 * n,
                                          .noise = 0.3 / (n + 1), .kbps = 192}));
        originals.push_back(path);
    }
    for (int n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/song%04d.mp3", n);
        fs::create_hard_link(originals[static_cast<std::size_t>(n % distinct)], dir + name);
    }
    for (const auto& original : originals) {
        fs::remove(original);
    }
    return 0;
}

int Measure(int count, char** files)
{
    const std::atomic<bool> never{false};
    const double before = ProcessCpuSeconds();
    for (int i = 0; i < count; ++i) {
        (void)reduduz::loudness::MeasureSong(files[i], never);
    }
    std::printf("%.6f\n", ProcessCpuSeconds() - before);
    return 0;
}

int Play(const std::string& file, double seconds, const char* library)
{
    const fs::path cache = fs::temp_directory_path() / ("loudness-bench-" + std::to_string(::getpid()) + ".dat");
    std::unique_ptr<reduduz::loudness::LoudnessCatalogue> measuring;
    reduduz::audio::AudioSystem system(std::make_unique<reduduz::audio::NullOutput>(48000));
    reduduz::Player& player = system.player(0);
    player.setFile(file);
    player.setVolume(-1964);
    if (library != nullptr) {
        std::vector<std::string> songs;
        for (const auto& entry : fs::directory_iterator(library)) {
            songs.push_back(entry.path().string());
        }
        std::sort(songs.begin(), songs.end());
        measuring = std::make_unique<reduduz::loudness::LoudnessCatalogue>(cache);
        measuring->Start(std::move(songs));
    }
    const auto [measuringBefore, othersBefore] = ThreadCpuSeconds(reduduz::loudness::LoudnessCatalogue::ThreadName);
    player.play();
    const auto start = std::chrono::steady_clock::now();
    double leastLag = 1e9;
    double mostLag = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // as the engine tick reads it
        const std::chrono::duration<double> passed = std::chrono::steady_clock::now() - start;
        if (passed.count() >= 1.0) {  // the start (opening, the first period) lags once
            const double lag = passed.count() - player.position();
            leastLag = std::min(leastLag, lag);
            mostLag = std::max(mostLag, lag);
        }
        if (passed.count() >= seconds) {
            break;
        }
    }
    const auto [measuringCpu, othersCpu] = ThreadCpuSeconds(reduduz::loudness::LoudnessCatalogue::ThreadName);
    const int measured = measuring ? measuring->MeasuredCount() : 0;
    measuring.reset();
    fs::remove(cache);
    std::printf("%.6f %.6f %d %.3f\n", othersCpu - othersBefore, measuringCpu - measuringBefore, measured,
                mostLag - leastLag);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--make" && argc == 6) {
        return Make(argv[2], std::atoi(argv[3]), std::atof(argv[4]), std::atoi(argv[5]));
    }
    if (mode == "--measure" && argc >= 3) {
        return Measure(argc - 2, argv + 2);
    }
    if (mode == "--play" && (argc == 4 || argc == 5)) {
        return Play(argv[2], std::atof(argv[3]), argc == 5 ? argv[4] : nullptr);
    }
    std::fprintf(stderr,
                 "usage: loudness_bench --make DIR COUNT SECONDS DISTINCT | --measure FILE... |"
                 " --play FILE SECONDS [LIBRARY-DIR]\n");
    return 2;
}
