// bench_songs DIR
//
// Writes the songs the playing benchmarks use into DIR: "Bench A - Long Song" (60 s) and
// "Bench B - Second Song" (40 s), generated music with ID3v1 tags, 128 kbit/s.
#include <cstdio>
#include <filesystem>

#include "Mp3File.h"
#include "Synth.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_songs DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    struct Song {
        const char* file;
        const char* artist;
        const char* title;
        double seconds;
        demo::Style style;
    };
    for (const Song& s : {Song{"a.mp3", "Bench A", "Long Song", 60, demo::Style::Melody},
                          Song{"b.mp3", "Bench B", "Second Song", 40, demo::Style::Arpeggio}}) {
        const demo::Piece piece{s.style, demo::Voice::Organ, 57, false, 110, s.seconds, 7};
        demo::WriteMp3(dir / s.file, demo::Render(piece), {s.title, s.artist, "Bench", "2026", "", 17});
    }
    return 0;
}
