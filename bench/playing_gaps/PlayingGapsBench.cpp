// playing_gaps_bench [SECONDS]
//
// Gaps in the sound of a ten-minute song played from slow storage: the song plays for SECONDS
// (60 by default) of real time from its start, while the decode thread also reads the whole
// file for its exact length, and an output that keeps real time counts the runs of silence of
// 10 ms or more after the first sound. The storages: none (the reference, same run), 0.3 s per
// read, and 0.3 s per 128 KB asked for (as a FUSE share splits reads). The songs: an MP3 of a
// plain stream and a FLAC song whose header states no length (FFmpeg): the length of both
// must be read through.
//
// Prints, per storage and song: the gaps, the seconds of silence in them and the seconds of
// sound. The last line is "gaps N": all gaps on slow storage together (goal 0).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GapCountingOutput.h"
#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "SongFixtures.h"
#include "audio/AudioSystem.h"

namespace {

namespace t = reduduz::testing;

struct Storage {
    const char* name;
    int readMs;
    int pieceBytes;
};

struct Figures {
    int gaps = 0;
    double silentSeconds = 0.0;
    double playedSeconds = 0.0;
};

Figures play(reduduz::audio::FileSource& files, const std::string& song, int seconds)
{
    auto output = std::make_unique<t::GapCountingOutput>(48000);
    t::GapCountingOutput& counter = *output;
    Figures figures;
    {
        reduduz::audio::AudioSystem system(std::move(output), files);
        reduduz::Player& player = system.player(0);
        player.setFile(song);
        player.play();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        figures = {counter.gaps(), counter.silentSeconds(), counter.playedSeconds()};
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc == 2 ? std::max(1, std::atoi(argv[1])) : 60;
    t::TempDir dir;
    const std::string mp3 = dir.file("ten.mp3");
    const std::string flac = dir.file("ten.flac");
    // A plain stream without the encoder's info frame: 60 times the same 10 seconds.
    const std::vector<std::uint8_t> ten =
        t::encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 10, .frequency = 440.0, .amplitude = 0.3});
    t::writeFile(mp3, t::repeatedFrames(ten, 60));
    const std::string made = dir.file("made.flac");
    t::MakeSong({.codec = t::Codec::Flac, .samples = 44100LL * 600, .noise = 0.05}, made);
    std::vector<std::uint8_t> bytes = t::FileBytes(made);
    // STREAMINFO's total sample count (36 bits from byte 21 of the file) 0: not stated.
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, std::uint8_t{0});
    t::WriteBytes(flac, bytes);
    std::printf("made a ten-minute MP3 and FLAC song in %s; %d s of each per storage\n", dir.file("").c_str(), seconds);

    const std::vector<Storage> storages = {
        {"no delay (reference)", 0, 0},
        {"0.3 s per read", 300, 0},
        {"0.3 s per 128 KB", 300, 128 * 1024},
    };
    int slowGaps = 0;
    for (const Storage& storage : storages) {
        for (const std::string& song : {mp3, flac}) {
            // Outlives the run: a decode thread left in a read still uses it.
            auto* files = new t::SlowFiles;
            files->readMs = storage.readMs;
            files->readPieceBytes = storage.pieceBytes;
            const Figures f = play(*files, song, seconds);
            std::printf("%-22s %-5s gaps %3d  silent %6.2f s  sound %6.2f s\n", storage.name,
                        song == mp3 ? "mp3" : "flac", f.gaps, f.silentSeconds, f.playedSeconds);
            if (storage.readMs > 0) {
                slowGaps += f.gaps;
            }
        }
    }
    std::printf("gaps %d\n", slowGaps);
    return 0;
}
