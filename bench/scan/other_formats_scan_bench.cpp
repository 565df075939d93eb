// The scan with the Other-Formats setting on, over a library of FLAC, M4A (AAC) and Opus files
// (a third each, with title, artist, genre and a cover picture), against the bare system calls
// that a minimal prober of these formats cannot avoid.
//
//   other_formats_scan_bench [--files N] [--runs R] [--threads H] [LIBRARY_DIR]
//
// One small song per format is made with ffmpeg and copied over and over into a few hundred
// directories (N files in all), in LIBRARY_DIR or reused from there, else in a temporary folder.
//
// The bare calls, per file: the open and fstat and close of the walk, and the positioned reads
// that find the length and the tags and nothing else, planned once per format from its song:
//   all   the first 4 KB, which tell the format; then what lies beyond them of:
//   FLAC  the metadata block headers, and the Vorbis comment block (a cover picture block is
//         stepped over)
//   Opus  the pages up to the end of the comment packet (the cover is inside it), in one read,
//         and the last 4 KB for the last page's granule
//   M4A   one read per top-level box header up to the moov box, and the moov box (the cover and
//         the tags are inside it)
// Both sides run warm, R times each, alternating; the last line is "ratio R" of the medians of
// the wall times.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SongFixtures.h"
#include "bench/scan/ScanBenchSupport.h"
#include "catalogue/Scan.h"

namespace {

namespace fs = std::filesystem;
namespace bench = reduduz::bench;
using reduduz::testing::Codec;
using Bytes = std::vector<std::uint8_t>;

constexpr int kDirectories = 300;
constexpr const char* kMarker = ".other-formats-scan-bench-library";
constexpr Codec kCodecs[] = {Codec::Flac, Codec::Aac, Codec::Opus};

std::string SongName(Codec codec) { return "song." + reduduz::testing::ExtensionOf(codec); }

bool MakeLibrary(const fs::path& root, int files)
{
    if (bench::LibraryIsMade(root, kMarker))
        return true;
    std::printf("building a library of %d files in %s\n", files, root.c_str());
    for (const Codec codec : kCodecs) {
        reduduz::testing::MakeSong({.codec = codec, .rate = 48000, .samples = 48000 * 10, .title = "A song of some length",
                                    .artist = "An artist", .genre = "Rock", .cover = true, .coverPixels = 200},
                                   (root / SongName(codec)).string());
    }
    for (int i = 0; i < files; ++i) {
        const Codec codec = kCodecs[i % 3];
        const fs::path dir = root / ("Artist " + std::to_string(i % kDirectories));
        fs::create_directories(dir);
        std::error_code error;
        fs::copy_file(root / SongName(codec), dir / ("track " + std::to_string(i) + "." + reduduz::testing::ExtensionOf(codec)),
                      fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    return bench::MarkLibraryMade(root, kMarker);
}

std::uint32_t BigEndian(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;  // offset, size

// The first read of every file: the head, which tells the format and often holds all else.
constexpr std::size_t kHeadBytes = 4096;
// The end of an Ogg file that is read for its last page: a prober cannot know the page's size.
constexpr std::size_t kTailBytes = 4096;

// The reads a minimal prober makes of `song` beyond its head. FLAC: the block headers that lie
// beyond the head, and the comment block with its header; a picture block is stepped over.
Reads PlanFlac(const Bytes& song)
{
    Reads reads;
    std::size_t at = 4;
    while (at + 4 <= song.size()) {
        const int type = song[at] & 0x7F;
        const bool last = (song[at] & 0x80) != 0;
        const std::size_t size = BigEndian(&song[at + 1], 3);
        if (type == 4)
            reads.emplace_back(at, 4 + size);
        else if (at + 4 > kHeadBytes)
            reads.emplace_back(at, 4);
        at += 4 + size;
        if (type == 4 || last)
            break;
    }
    return reads;
}

Reads PlanOpus(const Bytes& song)
{
    // Pages up to the one where the second packet (the comments) ends.
    std::size_t at = 0;
    int packets = 0;
    while (packets < 2 && at + 27 <= song.size()) {
        const int segments = song[at + 26];
        std::size_t body = 0;
        for (int i = 0; i < segments; ++i) {
            body += song[at + 27 + i];
            packets += song[at + 27 + i] < 255 ? 1 : 0;
        }
        at += 27 + static_cast<std::size_t>(segments) + body;
    }
    const std::size_t tail = std::min(kTailBytes, song.size());
    return {{0, at}, {song.size() - tail, tail}};
}

Reads PlanMp4(const Bytes& song)
{
    Reads reads;
    for (std::size_t at = 0; at + 8 <= song.size();) {
        const std::size_t size = BigEndian(&song[at], 4);
        if (std::memcmp(&song[at + 4], "moov", 4) == 0) {
            reads.emplace_back(at, size);
            break;
        }
        reads.emplace_back(at, 16);
        at += size;
    }
    return reads;
}

std::map<std::string, Reads> plans;  // by signature: "fLaC", "OggS", "ftyp"

// Per file: the head, then the planned reads its format needs beyond it.
struct BareProbe {
    Bytes buffer;

    long operator()(int file, const struct stat& status)
    {
        const auto length = static_cast<std::uint64_t>(status.st_size);
        buffer.resize(std::min<std::uint64_t>(kHeadBytes, length));
        if (::pread(file, buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size()) || buffer.size() < 12)
            return 0;
        const std::string signature(reinterpret_cast<const char*>(buffer.data()) + (buffer[0] == 0 ? 4 : 0), 4);
        const auto plan = plans.find(signature);
        if (plan == plans.end())
            return 0;
        for (const auto& [offset, size] : plan->second) {
            const std::uint64_t from = std::max<std::uint64_t>(offset, kHeadBytes);  // the head is read
            if (offset + size <= from)
                continue;
            const std::size_t rest = offset + size - from;
            buffer.resize(rest);
            if (offset + size > length || ::pread(file, buffer.data(), rest, static_cast<off_t>(from)) != static_cast<ssize_t>(rest))
                return 0;
        }
        return 1;
    }
};

long BareScan(const std::string& path)
{
    BareProbe probe;
    return bench::BareWalk(path, probe);
}

std::optional<int> probeThreads;  // --threads; unset: the scan's own choice

long CatalogueScan(const std::string& path)
{
    reduduz::SongCatalogue catalogue;
    reduduz::ProblemLists problems;
    reduduz::ScanTarget target{catalogue, problems};
    target.probeOptions.otherFormats = true;
    target.probeThreads = probeThreads;
    reduduz::WalkDirectoryTree(path, target);
    return catalogue.SongCount();
}

Bytes FileBytes(const fs::path& path) { return reduduz::testing::FileBytes(path.string()); }

int Usage()
{
    std::fprintf(stderr, "usage: other_formats_scan_bench [--files N] [--runs R] [--threads H] [LIBRARY_DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<bench::WarmArguments> arguments = bench::ParseWarmArguments(argc, argv);
    if (!arguments)
        return Usage();
    const int files = arguments->files;
    const int runs = arguments->runs;
    std::string library = arguments->library;
    probeThreads = arguments->probeThreads;

    bool temporary = false;
    if (!bench::PrepareLibrary(library, temporary, "reduduz-formats-bench", files, MakeLibrary))
        return 1;
    plans["fLaC"] = PlanFlac(FileBytes(fs::path(library) / SongName(Codec::Flac)));
    plans["OggS"] = PlanOpus(FileBytes(fs::path(library) / SongName(Codec::Opus)));
    plans["ftyp"] = PlanMp4(FileBytes(fs::path(library) / SongName(Codec::Aac)));
    for (const auto& [format, reads] : plans) {
        std::printf("bare reads of a %s file:", format.c_str());
        for (const auto& [offset, size] : reads)
            std::printf(" %zu bytes at %llu;", size, static_cast<unsigned long long>(offset));
        std::printf("\n");
    }

    const bench::WarmComparison result = bench::CompareWarm(BareScan, CatalogueScan, library, runs);
    if (temporary)
        fs::remove_all(library);
    bench::PrintWarmComparison(result, "catalogue (Other-Formats on)", runs);
    return result.bareFound == result.scanFound ? 0 : 1;
}
