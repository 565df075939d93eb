// play_song_bench --make DIR      writes song44.mp3, song48.mp3, song44.flac and song44.m4a
//                                 (60 s each) into DIR
// play_song_bench FILE SECONDS    plays FILE in real time through the sound layer (decode
//                                 thread, resampler, mixer, null output) until its end or
//                                 for SECONDS at most, and prints the CPU seconds of the
//                                 whole process and the seconds played
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Mp3Fixtures.h"
#include "SongFixtures.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace t = reduduz::testing;
    if (argc == 3 && std::string(argv[1]) == "--make") {
        const std::string dir = argv[2];
        for (const int rate : {44100, 48000}) {
            t::writeFile(dir + "/song" + std::to_string(rate / 1000) + ".mp3",
                         t::encodeTone({.rate = rate, .channels = 2, .frames = rate * 60, .frequency = 440.0,
                                        .amplitude = 0.3, .noise = 0.2, .kbps = 192}));
        }
        // The same kind of sound as FLAC and as AAC in M4A, at 44.1 kHz.
        for (const t::Codec codec : {t::Codec::Flac, t::Codec::Aac}) {
            t::MakeSong({.codec = codec, .rate = 44100, .samples = 44100 * 60, .title = "Bench", .artist = "Tone", .noise = 0.2},
                        dir + "/song44." + t::ExtensionOf(codec));
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: play_song_bench --make DIR | play_song_bench FILE SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    reduduz::audio::AudioSystem system(std::make_unique<reduduz::audio::NullOutput>(48000));
    reduduz::Player& player = system.player(0);
    const double before = processCpuSeconds();
    player.setFile(argv[1]);
    player.setVolume(-1964);
    player.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (player.position() != player.duration() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // as the engine tick reads it
    }
    const double played = player.position();
    const double cpu = processCpuSeconds() - before;
    std::printf("%.6f %.3f\n", cpu, played);
    return 0;
}
