// What the scan benchmarks share: the bare system calls of a warm scan, the library's marker, a
// temporary library folder and the median of the runs.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reduduz::bench {

/// The scan's listing with nothing around it, on one thread: one pass over each directory, and
/// for every file an open as the scan opens it, `probe(fd, status)` after an fstat, and a close;
/// the subdirectories after the files. Returns the sum of what `probe` returns.
template <typename ProbeFile>
long BareWalk(const std::string& path, ProbeFile& probe)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    long probed = 0;
    std::vector<std::string> subdirectories;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR) {
            subdirectories.emplace_back(path + "/" + entry->d_name);
            continue;
        }
        const int file = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat status {};
        if (::fstat(file, &status) == 0)
            probed += probe(file, status);
        ::close(file);
    }
    ::closedir(dir);
    for (const std::string& sub : subdirectories)
        probed += BareWalk(sub, probe);
    return probed;
}

/// Whether `root` holds a whole library of a maker that leaves `marker` behind when it is done.
inline bool LibraryIsMade(const std::filesystem::path& root, const char* marker)
{
    return std::filesystem::exists(root / marker);
}

/// Marks the library in `root` as whole.
inline bool MarkLibraryMade(const std::filesystem::path& root, const char* marker)
{
    std::FILE* file = std::fopen((root / marker).c_str(), "w");
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

/// Makes the library of `files` files with `make(root, files)` in `library`, or, when `library`
/// is empty, in a new temporary folder named after `prefix` (then `temporary` is set and
/// `library` names it). Says why on failure.
template <typename MakeLibrary>
bool PrepareLibrary(std::string& library, bool& temporary, const std::string& prefix, int files, MakeLibrary make)
{
    temporary = false;
    if (library.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return false;
        }
        library = pattern;
        temporary = true;
    }
    std::filesystem::create_directories(library);
    if (!make(library, files)) {
        std::fprintf(stderr, "cannot build the library in %s\n", library.c_str());
        return false;
    }
    return true;
}

/// What a warm-scan benchmark is told on its command line:
/// [--files N] [--runs R] [--threads H] [LIBRARY_DIR].
struct WarmArguments {
    int files = 20'000;
    int runs = 7;
    std::optional<int> probeThreads;  ///< unset: the scan's own choice
    std::string library;
};

/// The arguments, or nothing when they are not understood.
inline std::optional<WarmArguments> ParseWarmArguments(int argc, char** argv)
{
    WarmArguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            parsed.files = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            parsed.runs = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc)
            parsed.probeThreads = std::atoi(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && parsed.library.empty())
            parsed.library = arg;
        else
            return std::nullopt;
    }
    if (parsed.files < 1 || parsed.runs < 1)
        return std::nullopt;
    return parsed;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Medians of a warm comparison: wall times, and the process CPU times (user and system), which
/// other work on the machine disturbs less; with what each side found.
struct WarmComparison {
    double bareWall = 0.0;
    double bareCpu = 0.0;
    double scanWall = 0.0;
    double scanCpu = 0.0;
    long bareFound = 0;
    long scanFound = 0;
};

/// Runs `bare(library)` and `scan(library)` once each to warm the cache, then `runs` times each,
/// alternating.
template <typename Bare, typename Scan>
WarmComparison CompareWarm(Bare bare, Scan scan, const std::string& library, int runs)
{
    WarmComparison result;
    const auto timeOnce = [&](auto side, long& found, std::vector<double>& walls, std::vector<double>& cpus) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        found = side(library);
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(ProcessCpuSeconds() - cpuStart);
    };
    std::vector<double> bareWalls, bareCpus, scanWalls, scanCpus;
    timeOnce(bare, result.bareFound, bareWalls, bareCpus);
    timeOnce(scan, result.scanFound, scanWalls, scanCpus);
    bareWalls.clear(), bareCpus.clear(), scanWalls.clear(), scanCpus.clear();
    for (int r = 0; r < runs; ++r) {
        timeOnce(bare, result.bareFound, bareWalls, bareCpus);
        timeOnce(scan, result.scanFound, scanWalls, scanCpus);
    }
    result.bareWall = Median(bareWalls);
    result.bareCpu = Median(bareCpus);
    result.scanWall = Median(scanWalls);
    result.scanCpu = Median(scanCpus);
    return result;
}

/// The comparison's lines; the last is "ratio R" of the wall times.
inline void PrintWarmComparison(const WarmComparison& c, const char* scanName, int runs)
{
    std::printf("songs: bare %ld, %s %ld\n", c.bareFound, scanName, c.scanFound);
    std::printf("bare system calls: median %.1f ms (CPU %.1f ms) over %d runs\n", c.bareWall * 1e3, c.bareCpu * 1e3, runs);
    std::printf("catalogue scan:    median %.1f ms (CPU %.1f ms) over %d runs\n", c.scanWall * 1e3, c.scanCpu * 1e3, runs);
    std::printf("CPU time ratio %.2f\n", c.scanCpu / c.bareCpu);
    std::printf("ratio %.2f\n", c.scanWall / c.bareWall);
}

}  // namespace reduduz::bench
