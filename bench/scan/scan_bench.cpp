// The start-up scan against the bare system calls it cannot avoid, over the same library.
//
//   scan_bench [--files N] [--runs R] [--cold] [LIBRARY_DIR]
//   scan_bench --make-library LIBRARY_DIR [--files N]
//
// The library (N sparse files of 3 to 8 MB, a frame header first and an ID3v1 tag last, spread
// over a few hundred directories) is built in LIBRARY_DIR, or reused when that directory already
// holds one; without LIBRARY_DIR a temporary one is built and removed.
//
// Warm: the scan (WalkDirectoryTree, the path of the start-up and of reduduz-scan, with its
// helper threads) against one thread issuing the same system calls, R times each, alternating;
// the medians are compared.
//
// --cold (as root: it drops the system's file cache before every run): first the scan against
// the same system calls issued from kFloorThreads threads, each run on a cold cache, R rounds
// (default 5), the side that goes first alternating; the medians are compared. Then the warm
// comparison. The last line is "ratio R" of the cold comparison with --cold, else of the warm.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/scan/ScanBenchSupport.h"
#include "catalogue/Scan.h"

namespace {

namespace fs = std::filesystem;
namespace bench = reduduz::bench;
using Clock = std::chrono::steady_clock;

constexpr int kArtists = 25;
constexpr int kAlbumsPerArtist = 12;
constexpr const char* kMarker = ".scan-bench-library";
constexpr int kFloorThreads = 16;

struct Random {
    std::uint64_t state;
    std::uint32_t Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

bool WriteSparseSong(const std::string& path, std::uint64_t length, int number)
{
    std::array<std::uint8_t, 10> head{0xFF, 0xFB, 0x90, 0x44};
    std::array<std::uint8_t, 128> tag{};
    std::snprintf(reinterpret_cast<char*>(tag.data()), 4, "TAG");
    std::snprintf(reinterpret_cast<char*>(tag.data()) + 3, 30, "Song number %d", number);
    std::snprintf(reinterpret_cast<char*>(tag.data()) + 33, 30, "Artist %d", number % 977);
    tag[127] = static_cast<std::uint8_t>(number % 148);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0 &&
                    ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                    ::pwrite(fd, tag.data(), tag.size(), static_cast<off_t>(length - tag.size())) ==
                        static_cast<ssize_t>(tag.size());
    ::close(fd);
    return ok;
}

// Artist directories with album directories below, mixed-case names, files in the albums.
bool MakeLibrary(const fs::path& root, int files)
{
    if (bench::LibraryIsMade(root, kMarker))
        return true;
    std::printf("building a library of %d files in %s\n", files, root.c_str());
    Random random{42};
    const int albums = kArtists * kAlbumsPerArtist;
    for (int i = 0; i < files; ++i) {
        const int album = i % albums;
        char directory[64];
        std::snprintf(directory, sizeof directory, "%s Artist %02d/album %02d",
                      (album / kAlbumsPerArtist) % 2 ? "the" : "The", album / kAlbumsPerArtist,
                      album % kAlbumsPerArtist);
        const fs::path dir = root / directory;
        fs::create_directories(dir);
        char name[64];
        std::snprintf(name, sizeof name, "%03d - %s track.mp3", i / albums, i % 3 ? "Some" : "another");
        const std::uint64_t length = 3'000'000 + random.Next() % 5'000'001;
        if (!WriteSparseSong((dir / name).string(), length, i))
            return false;
    }
    return bench::MarkLibraryMade(root, kMarker);
}

// Per file, the reads of the scan with nothing around them: the tag at the end, the head.
long BareProbe(int file, const struct stat& status)
{
    std::array<std::uint8_t, 128> tag{};
    std::array<std::uint8_t, 10> head{};
    return status.st_size >= 131 && ::pread(file, tag.data(), tag.size(), status.st_size - 128) == 128 &&
           ::pread(file, head.data(), head.size(), 0) == 10 && tag[0] == 'T' && head[0] == 0xFF;
}

// The same work with nothing around it, on one thread.
long BareScan(const std::string& path)
{
    return bench::BareWalk(path, BareProbe);
}

// The same system calls from kFloorThreads threads sharing one queue of work: a thread takes a
// directory and lists it into the queue, or takes a file and probes it. Nothing is kept in any
// order; this is as fast as these calls go with that many in flight.
class BareWorkQueue {
public:
    long Run(const std::string& root)
    {
        queue_.clear();
        queue_.push_back(Item{nullptr, root});
        busy_ = 0;
        probed_ = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < kFloorThreads; ++i)
            threads.emplace_back([this] { Work(); });
        for (std::thread& thread : threads)
            thread.join();
        return probed_;
    }

private:
    // A directory to list (directory == nullptr, name its path), or a file to probe.
    struct Directory {
        explicit Directory(int descriptor) : fd(descriptor) {}
        Directory(const Directory&) = delete;
        Directory& operator=(const Directory&) = delete;
        ~Directory() { ::close(fd); }
        int fd;
    };
    struct Item {
        std::shared_ptr<Directory> directory;
        std::string name;
    };

    void Work()
    {
        long probed = 0;
        std::vector<Item> found;
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty() && busy_ > 0)
                ready_.wait(lock);
            if (queue_.empty())
                break;
            Item item = std::move(queue_.back());
            queue_.pop_back();
            ++busy_;
            lock.unlock();
            found.clear();
            if (item.directory)
                probed += Probe(item.directory->fd, item.name.c_str());
            else
                List(item.name, found);
            lock.lock();
            for (Item& f : found)
                queue_.push_back(std::move(f));
            --busy_;
            if (!found.empty() || (queue_.empty() && busy_ == 0))
                ready_.notify_all();
        }
        probed_ += probed;
    }

    static long Probe(int directoryFd, const char* name)
    {
        const int file = ::openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            return 0;
        struct stat status {};
        const long probed = ::fstat(file, &status) == 0 ? BareProbe(file, status) : 0;
        ::close(file);
        return probed;
    }

    static void List(const std::string& path, std::vector<Item>& found)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return;
        }
        auto directory = std::make_shared<Directory>(::dup(fd));
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (entry->d_type == DT_DIR)
                found.push_back(Item{nullptr, path + "/" + entry->d_name});
            else
                found.push_back(Item{directory, entry->d_name});
        }
        ::closedir(dir);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Item> queue_;
    int busy_ = 0;
    long probed_ = 0;
};

long ParallelBareScan(const std::string& path)
{
    BareWorkQueue queue;
    return queue.Run(path);
}

long CatalogueScan(const std::string& path)
{
    reduduz::SongCatalogue catalogue;
    reduduz::ProblemLists problems;
    reduduz::ScanTarget target{catalogue, problems};
    reduduz::WalkDirectoryTree(path, target);
    return catalogue.SongCount();
}

template <typename Scan>
double TimeOnce(Scan scan, const std::string& path, long& found)
{
    const auto start = Clock::now();
    found = scan(path);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes back what is dirty and drops the page, directory and inode caches. Needs root.
bool DropFileCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return ok;
}

template <typename Scan>
double TimeCold(Scan scan, const std::string& path, long& found)
{
    if (!DropFileCache()) {
        std::fprintf(stderr, "cannot drop the file cache (needs root)\n");
        std::exit(2);
    }
    return TimeOnce(scan, path, found);
}

int Usage()
{
    std::fprintf(stderr, "usage: scan_bench [--files N] [--runs R] [--cold] [LIBRARY_DIR]\n"
                         "       scan_bench --make-library LIBRARY_DIR [--files N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 20'000;
    int runs = 0;
    bool makeOnly = false;
    bool cold = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--cold")
            cold = true;
        else if (arg == "--make-library" && i + 1 < argc)
            makeOnly = true, library = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && library.empty())
            library = arg;
        else
            return Usage();
    }
    if (runs == 0)
        runs = cold ? 5 : 7;
    if (files < 1 || runs < 1)
        return Usage();

    bool temporary = false;
    if (!bench::PrepareLibrary(library, temporary, "reduduz-scan-bench", files, MakeLibrary))
        return 1;
    if (makeOnly)
        return 0;

    bool sameCounts = true;
    double coldRatio = 0;
    if (cold) {
        long floorFound = 0;
        long scanFound = 0;
        std::vector<double> floor;
        std::vector<double> scan;
        for (int r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                floor.push_back(TimeCold(ParallelBareScan, library, floorFound));
                scan.push_back(TimeCold(CatalogueScan, library, scanFound));
            } else {
                scan.push_back(TimeCold(CatalogueScan, library, scanFound));
                floor.push_back(TimeCold(ParallelBareScan, library, floorFound));
            }
            std::printf("cold round %d: bare %d threads %.0f ms, catalogue scan %.0f ms\n", r + 1,
                        kFloorThreads, floor.back() * 1e3, scan.back() * 1e3);
        }
        sameCounts = floorFound == scanFound;
        coldRatio = bench::Median(scan) / bench::Median(floor);
        std::printf("files probed cold: bare %ld, catalogue %ld\n", floorFound, scanFound);
        std::printf("cold bare system calls, %d threads: median %.1f ms over %d runs\n", kFloorThreads,
                    bench::Median(floor) * 1e3, runs);
        std::printf("cold catalogue scan:               median %.1f ms over %d runs\n", bench::Median(scan) * 1e3,
                    runs);
        std::printf("cold ratio %.2f\n", coldRatio);
    }

    long bareFound = 0;
    long scanFound = 0;
    TimeOnce(BareScan, library, bareFound);  // warm the cache
    TimeOnce(CatalogueScan, library, scanFound);
    const int warmRuns = cold ? 7 : runs;
    std::vector<double> bare;
    std::vector<double> scan;
    for (int r = 0; r < warmRuns; ++r) {
        bare.push_back(TimeOnce(BareScan, library, bareFound));
        scan.push_back(TimeOnce(CatalogueScan, library, scanFound));
    }
    if (temporary)
        fs::remove_all(library);

    const double bareMedian = bench::Median(bare);
    const double scanMedian = bench::Median(scan);
    std::printf("files probed: bare %ld, catalogue %ld\n", bareFound, scanFound);
    std::printf("bare system calls: median %.1f ms over %d runs\n", bareMedian * 1e3, warmRuns);
    std::printf("catalogue scan:    median %.1f ms over %d runs\n", scanMedian * 1e3, warmRuns);
    std::printf("warm ratio %.2f\n", scanMedian / bareMedian);
    std::printf("ratio %.2f\n", cold ? coldRatio : scanMedian / bareMedian);
    return sameCounts && bareFound == scanFound ? 0 : 1;
}
