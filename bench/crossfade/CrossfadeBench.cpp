// crossfade_bench [A.mp3 B.mp3]
//
// Renders a 20-second cross-fade as the jukebox plays one: A fades out while B fades in,
// both volumes set every 100 ms, through the real decoders, resampler and mixer into a
// ManualOutput at 48 kHz, as fast as it can. The reference is `mpg123 -t` decoding the
// same 20 seconds of the same two files, run in the same process's children. Each side
// is measured several times and the fastest run counts. Loading the files (open and full
// scan) is part of our time.
//
// Without arguments, two 30-second songs (tone plus noise, 44.1 kHz stereo, 192 kbit/s and
// VBR) are made in a temporary directory. The last line is "ratio R": our CPU time over
// the reference's.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/ManualOutput.h"
#include "audio/SongFile.h"

extern char** environ;

namespace {

using reduduz::Player;

constexpr double FadeSeconds = 20.0;
constexpr int OutputRate = 48000;
constexpr int Runs = 5;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The volumes of a cross-fade from the user's volume `v` at fade percentage `p`.
int oldSongVolume(double v, double p)
{
    return static_cast<int>(std::floor(std::max(-6000.0, (v + 4000.0) * p / 100.0 - 4000.0)));
}

int newSongVolume(double v, double p)
{
    return static_cast<int>(std::floor(std::min(v, (v - (v + 4000.0) * p / 100.0) * 0.6)));
}

double renderCrossFade(const std::string& a, const std::string& b)
{
    const double begin = processCpuSeconds();
    auto output = std::make_unique<reduduz::audio::ManualOutput>(OutputRate);
    reduduz::audio::ManualOutput& manual = *output;
    reduduz::audio::AudioSystem system(std::move(output));
    Player& fading = system.player(0);
    Player& rising = system.player(1);
    const double userVolume = -1964.0;
    fading.setFile(a);
    rising.setFile(b);
    fading.setVolume(static_cast<int>(userVolume));
    rising.setVolume(-6000);
    fading.play();
    rising.play();

    std::vector<float> block;
    const int ticks = static_cast<int>(FadeSeconds * 10);
    for (int tick = 0; tick < ticks; ++tick) {
        const double p = std::clamp(100.0 - tick * 100.0 / ticks, 0.0, 100.0);
        fading.setVolume(oldSongVolume(userVolume, p));
        rising.setVolume(newSongVolume(userVolume, p));
        manual.renderInto(block, OutputRate / 10);
    }
    return processCpuSeconds() - begin;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// MPEG frames that cover the fade: 1152 samples each from 32 kHz up, 576 below.
std::string framesFor(const std::string& path)
{
    const reduduz::audio::SongFile song = reduduz::audio::SongFile::open(path);
    return std::to_string(static_cast<long>(std::ceil(FadeSeconds * song.format.rate / song.format.samples)) + 1);
}

double mpg123Decode(const std::vector<std::string>& files)
{
    const double before = childrenCpuSeconds();
    for (const std::string& file : files) {
        const std::string frames = framesFor(file);
        std::vector<std::string> args = {"mpg123", "-t", "-q", "-n", frames, file};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "mpg123", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "mpg123 -t failed on %s\n", file.c_str());
            std::exit(1);
        }
    }
    return childrenCpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::unique_ptr<reduduz::testing::TempDir> dir;
    if (argc == 3) {
        files = {argv[1], argv[2]};
    } else if (argc == 1) {
        dir = std::make_unique<reduduz::testing::TempDir>();
        files = {dir->file("a.mp3"), dir->file("b.mp3")};
        reduduz::testing::writeFile(files[0], reduduz::testing::encodeTone({.rate = 44100, .channels = 2,
            .frames = 44100 * 30, .frequency = 440.0, .amplitude = 0.3, .noise = 0.2, .kbps = 192}));
        reduduz::testing::writeFile(files[1], reduduz::testing::encodeTone({.rate = 44100, .channels = 2,
            .frames = 44100 * 30, .frequency = 660.0, .amplitude = 0.3, .noise = 0.2, .vbr = true}));
        std::printf("made two 30-second songs in a temporary directory\n");
    } else {
        std::fprintf(stderr, "usage: crossfade_bench [A.mp3 B.mp3]\n");
        return 2;
    }

    double ours = std::numeric_limits<double>::max();
    double reference = std::numeric_limits<double>::max();
    try {
        for (int run = 0; run < Runs; ++run) {
            ours = std::min(ours, renderCrossFade(files[0], files[1]));
            reference = std::min(reference, mpg123Decode(files));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("cross-fade of %.0f s, 2 voices at %d Hz: %.4f s CPU (%.2f%% of real time)\n", FadeSeconds,
                OutputRate, ours, 100.0 * ours / FadeSeconds);
    std::printf("mpg123 -t, same stretch of both files: %.4f s CPU\n", reference);
    std::printf("ratio %.3f\n", ours / reference);
    return 0;
}
