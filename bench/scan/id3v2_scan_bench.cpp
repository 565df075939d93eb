// The scan with the Read-ID3v2 setting on, over a library of modern files (a 4 KB ID3v2 tag at
// the head, no ID3v1 tag), against the bare system calls that scan cannot avoid.
//
//   id3v2_scan_bench [--files N] [--runs R] [--threads H] [LIBRARY_DIR]
//
// The library (N sparse files of 3 to 8 MB, each an ID3v2.3 tag of 4096 bytes - a small cover
// picture, title, artist, album, track, genre and padding - then a frame header, spread over a
// few hundred directories) is built in LIBRARY_DIR, or reused when that directory already holds
// one; without LIBRARY_DIR a temporary one is built and removed. Both sides run warm (the scan is
// WalkDirectoryTree as the start-up and reduduz-scan call it, with its probe helpers, or with H
// helpers when given; the bare calls run on one thread), R times each, alternating;
// the medians of the wall times are compared, and those of the process CPU times, which other
// work on the machine disturbs less. The last line is "ratio R" of the wall times.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/scan/ScanBenchSupport.h"
#include "catalogue/Id3v2Text.h"
#include "catalogue/Probe.h"
#include "catalogue/Scan.h"

namespace {

namespace fs = std::filesystem;
namespace bench = reduduz::bench;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTagBytes = 4096;
constexpr int kDirectories = 300;
constexpr const char* kMarker = ".id3v2-scan-bench-library";

void AppendFrame(Bytes& tag, const char* id, const Bytes& data)
{
    tag.insert(tag.end(), id, id + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        tag.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    tag.insert(tag.end(), {0, 0});
    tag.insert(tag.end(), data.begin(), data.end());
}

void AppendText(Bytes& tag, const char* id, const std::string& text)
{
    Bytes data{0};  // Latin-1
    data.insert(data.end(), text.begin(), text.end());
    AppendFrame(tag, id, data);
}

// The tag and the first frame header: what the head of every file of the library holds.
Bytes SongHead(int number)
{
    Bytes tag{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    Bytes picture{0};
    const std::string mime = "image/jpeg";
    picture.insert(picture.end(), mime.begin(), mime.end());
    picture.insert(picture.end(), {0, 3, 0});  // front cover, no description
    picture.resize(picture.size() + 3000, 0xA5);
    AppendFrame(tag, "APIC", picture);
    AppendText(tag, "TIT2", "Song number " + std::to_string(number));
    AppendText(tag, "TPE1", "Artist " + std::to_string(number % 977));
    AppendText(tag, "TALB", "Album " + std::to_string(number % 300));
    AppendText(tag, "TRCK", std::to_string(number % 20 + 1));
    AppendText(tag, "TCON", "(" + std::to_string(number % 148) + ")");
    tag.resize(kTagBytes, 0);  // padding
    const std::size_t size = kTagBytes - 10;
    for (int i = 0; i < 4; ++i)
        tag[6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((size >> (21 - 7 * i)) & 0x7F);
    tag.insert(tag.end(), {0xFF, 0xFB, 0x90, 0x44});
    return tag;
}

bool MakeLibrary(const fs::path& root, int files)
{
    if (bench::LibraryIsMade(root, kMarker))
        return true;
    std::printf("building a library of %d files in %s\n", files, root.c_str());
    std::uint64_t random = 42;
    for (int i = 0; i < files; ++i) {
        const fs::path dir = root / ("Artist " + std::to_string(i % kDirectories));
        fs::create_directories(dir);
        const std::string path = (dir / ("track " + std::to_string(i) + ".mp3")).string();
        random = random * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t length = 3'000'000 + (random >> 33) % 5'000'001;
        const Bytes head = SongHead(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0 &&
                        ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
        ::close(fd);
        if (!ok)
            return false;
    }
    return bench::MarkLibraryMade(root, kMarker);
}

// Per file, the reads of the scan with nothing around them: the ID3v1 read at the end, the head
// read, and the read of the ID3v2 tag and the frame behind it.
struct BareProbe {
    std::vector<std::uint8_t> id3v2;

    long operator()(int file, const struct stat& status)
    {
        std::array<std::uint8_t, reduduz::TagSize> tag{};
        std::array<std::uint8_t, reduduz::HeadReadSize> head{};
        if (status.st_size < 131 || ::pread(file, tag.data(), tag.size(), status.st_size - 128) != 128 ||
            ::pread(file, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
            return 0;
        const auto tagLength = reduduz::Id3v2TagLength(head);
        id3v2.resize(tagLength ? *tagLength + reduduz::HeadReadSize : 0);
        return tagLength && ::pread(file, id3v2.data(), id3v2.size(), 0) == static_cast<ssize_t>(id3v2.size()) &&
               id3v2[*tagLength] == 0xFF;
    }
};

// The scan's system calls with nothing around them, on one thread.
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
    target.probeOptions.readId3v2 = true;
    target.probeThreads = probeThreads;
    reduduz::WalkDirectoryTree(path, target);
    return catalogue.SongCount();
}

int Usage()
{
    std::fprintf(stderr, "usage: id3v2_scan_bench [--files N] [--runs R] [--threads H] [LIBRARY_DIR]\n");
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
    if (!bench::PrepareLibrary(library, temporary, "reduduz-id3v2-bench", files, MakeLibrary))
        return 1;

    const bench::WarmComparison result = bench::CompareWarm(BareScan, CatalogueScan, library, runs);
    if (temporary)
        fs::remove_all(library);
    bench::PrintWarmComparison(result, "catalogue (Read-ID3v2 on)", runs);
    return result.bareFound == result.scanFound ? 0 : 1;
}
