// The tag repair against a plain copy of the same bytes with the same care, in the same run.
//
//   repair_bench [--files N] [--megabytes M] [--runs R] [FOLDER]
//
// Before every timed pass, FOLDER (a temporary folder when none is given) gets N songs of M MB
// each, real bytes (not sparse), each behind a 4 KB ID3v2 tag and ending with an ID3v1 tag, all
// flushed to disk. The repair pass is what the "remove tags" button runs: RepairFiles over the
// list, with the window events processed after every chunk (a QCoreApplication's, here without
// windows). The reference pass does per file what any careful rewrite must: open, copy the bytes
// after the tag to a new file in the same folder (128 KB buffer), flush it to disk, rename it
// over the file. The passes alternate, R each; the medians are compared. The last line is
// "ratio R".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tagcheck/Repair.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTagBody = 4096 - 10;

std::vector<std::uint8_t> MakeSong(std::size_t bytes)
{
    std::vector<std::uint8_t> song(bytes);
    std::uint64_t state = 88172645463325252ULL;
    for (auto& b : song) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        b = static_cast<std::uint8_t>(state);
    }
    const std::uint8_t header[] = {'I', 'D', '3', 3, 0, 0, 0, 0, (kTagBody >> 7) & 0x7F, kTagBody & 0x7F};
    std::copy(std::begin(header), std::end(header), song.begin());
    const std::uint8_t frame[] = {0xFF, 0xFB, 0x90, 0x44};
    std::copy(std::begin(frame), std::end(frame), song.begin() + 10 + kTagBody);
    std::fill(song.end() - 128, song.end(), 0);
    std::copy_n("TAG", 3, song.end() - 128);
    return song;
}

bool WriteSongs(const std::vector<std::string>& paths, const std::vector<std::uint8_t>& song)
{
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, song.data(), song.size()) != static_cast<ssize_t>(song.size())) {
            return false;
        }
        ::close(fd);
    }
    ::sync();  // the next pass must not pay for this one's writes
    return true;
}

// A careful rewrite of the bytes after the tag, with nothing else around it.
bool CopyPass(const std::vector<std::string>& paths)
{
    std::vector<char> buffer(128 * 1024);
    for (const std::string& path : paths) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (in < 0 || ::fstat(in, &status) != 0 || ::lseek(in, 10 + kTagBody, SEEK_SET) < 0) {
            return false;
        }
        const std::string temporary = path + ".copy";
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            return false;
        }
        for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
                return false;
            }
        }
        const bool ok = ::fchmod(out, status.st_mode & 07777) == 0 && ::fsync(out) == 0 && ::close(out) == 0 &&
                        ::rename(temporary.c_str(), path.c_str()) == 0;
        ::close(in);
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool RepairPass(const std::vector<std::string>& paths)
{
    const reduduz::RepairProgress progress{[](int, int) { QCoreApplication::processEvents(); },
                                           [] { QCoreApplication::processEvents(); }};
    const auto results = reduduz::RepairFiles(paths, reduduz::RepairKind::Id3v2Tag, progress);
    return std::all_of(results.begin(), results.end(),
                       [](const auto& r) { return r.status == reduduz::RepairStatus::Repaired; });
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int files = 100;
    int megabytes = 8;
    int runs = 3;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) {
            files = std::atoi(argv[++i]);
        } else if (arg == "--megabytes" && i + 1 < argc) {
            megabytes = std::atoi(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            std::fprintf(stderr, "usage: repair_bench [--files N] [--megabytes M] [--runs R] [FOLDER]\n");
            return 2;
        }
    }
    if (files < 1 || megabytes < 1 || runs < 1) {
        return 2;
    }
    const bool temporary = folder.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "reduduz-repair-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return 1;
        }
        folder = pattern;
    }
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back((fs::path(folder) / ("song " + std::to_string(i) + ".mp3")).string());
    }
    const std::vector<std::uint8_t> song = MakeSong(static_cast<std::size_t>(megabytes) * 1024 * 1024);
    std::printf("%d files of %d MB in %s, %d runs\n", files, megabytes, folder.c_str(), runs);

    std::vector<double> repair;
    std::vector<double> copy;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        for (const bool repairPass : {run % 2 == 0, run % 2 != 0}) {
            ok = ok && WriteSongs(paths, song);
            const auto start = Clock::now();
            ok = ok && (repairPass ? RepairPass(paths) : CopyPass(paths));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            (repairPass ? repair : copy).push_back(seconds);
            std::printf("%-7s %.3f s\n", repairPass ? "repair" : "copy", seconds);
        }
    }
    if (temporary) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    if (!ok) {
        std::fprintf(stderr, "a pass failed\n");
        return 1;
    }
    std::printf("median repair %.3f s, copy %.3f s\n", Median(repair), Median(copy));
    std::printf("ratio %.3f\n", Median(repair) / Median(copy));
    return 0;
}
