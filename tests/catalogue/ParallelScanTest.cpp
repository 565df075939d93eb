// The scan probes files on helper threads; whatever their number, it must record exactly what a
// probe of one file after the other records, in the same order, with the same progress counts.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ProbePool.h"
#include "catalogue/Scan.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

namespace fs = std::filesystem;
using testing::BitrateByte;
using testing::Bytes;
using testing::FrameHead;
using testing::Id3v1Tag;
using testing::kMpeg1Layer3;
using testing::TempDir;
using testing::TextBytes;
using testing::WriteFile;
using testing::WriteSong;

// One of every kind of file the probe tells apart.
void WriteKind(const fs::path& path, int kind)
{
    const int n = static_cast<int>(path.filename().string().size());
    const std::string title = "Title & " + std::to_string(n);
    switch (kind % 10) {
    case 0: WriteSong(path, title, "Artist " + std::to_string(kind), 4'000'000 + 977 * kind); break;
    case 1: WriteFile(path, 130, FrameHead(), Id3v1Tag()); break;                            // damaged: short
    case 2: WriteFile(path, 5000, FrameHead()); break;                                       // untagged
    case 3: WriteFile(path, 5000, TextBytes("ID3\x03"), Id3v1Tag()); break;                  // ID3v2
    case 4: WriteFile(path, 5000, TextBytes("junk"), Id3v1Tag()); break;                     // extra data
    case 5: WriteFile(path, 5000, Bytes{0xFF, 0xFB, 0x90, 'W', 'A', 'V', 'E'}, Id3v1Tag()); break;
    case 6: WriteFile(path, 5000, FrameHead(kMpeg1Layer3, BitrateByte(15)), Id3v1Tag()); break;  // damaged
    case 7: WriteFile(path, 5000, FrameHead(kMpeg1Layer3, BitrateByte(0)), Id3v1Tag(title, "Free", 200)); break;
    case 8: WriteFile(path, 50, {}); break;                                                  // damaged: tiny
    default: WriteSong(path, "  Padded  ", "", 131); break;
    }
}

// A library with every entry kind and problem class: directories with none, one or many files,
// names that differ only in case, hidden entries, links to files, dangling and looping links, a
// link to a directory, a FIFO, files and a directory without rights, and deep nesting.
void MakeLibrary(const fs::path& root)
{
    for (int d = 0; d < 40; ++d) {
        const fs::path dir = root / ((d % 2 ? "album " : "Album ") + std::to_string(d % 13)) /
                             (d % 3 ? "CD" + std::to_string(d) : "cd" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < (d * 7) % 23; ++f)
            WriteKind(dir / ((f % 2 ? "Track " : "track ") + std::to_string(f) + ".mp3"), d + f);
    }
    for (int kind = 0; kind < 10; ++kind)
        WriteKind(root / ("loose " + std::to_string(kind)), kind);
    fs::create_directories(root / "empty/emptier/emptiest");
    fs::path deep = root / "deep";
    for (int level = 0; level < 12; ++level) {
        deep /= "level " + std::to_string(level);
        WriteKind(deep / "song.mp3", level);
    }
    WriteSong(root / ".hidden song.mp3");
    WriteSong(root / ".hidden dir/inside.mp3");
    fs::create_symlink(root / "loose 0", root / "link to song.mp3");
    fs::create_symlink(root / "nowhere.mp3", root / "dangling.mp3");
    fs::create_symlink(root / "loop.mp3", root / "loop.mp3");
    fs::create_directory_symlink(root, root / "deep/back up");
    if (::mkfifo((root / "pipe.mp3").c_str(), 0644) != 0)
        throw std::runtime_error("cannot make a FIFO");
    WriteSong(root / "locked.mp3");
    fs::permissions(root / "locked.mp3", fs::perms::none);
    WriteSong(root / "locked dir/song.mp3");
    fs::permissions(root / "locked dir", fs::perms::none);
}

struct Outcome {
    SongCatalogue catalogue;
    ProblemLists problems;
    std::vector<int> progress;
};

void ExpectSame(const Outcome& got, const Outcome& want, const std::string& label)
{
    ASSERT_EQ(got.catalogue.SongCount(), want.catalogue.SongCount()) << label;
    for (int n = 1; n <= want.catalogue.SongCount(); ++n) {
        const Song& a = got.catalogue.song(n);
        const Song& b = want.catalogue.song(n);
        EXPECT_EQ(a.filePath, b.filePath) << label << ", song " << n;
        EXPECT_EQ(a.title, b.title) << label << ", " << b.filePath;
        EXPECT_EQ(a.artist, b.artist) << label << ", " << b.filePath;
        EXPECT_EQ(a.genreCode, b.genreCode) << label << ", " << b.filePath;
        EXPECT_EQ(a.lengthSeconds, b.lengthSeconds) << label << ", " << b.filePath;
        EXPECT_EQ(a.playCount, 0) << label;
    }
    EXPECT_EQ(got.catalogue.overflowCount, want.catalogue.overflowCount) << label;
    EXPECT_EQ(got.problems.damagedFiles, want.problems.damagedFiles) << label;
    EXPECT_EQ(got.problems.untaggedFiles, want.problems.untaggedFiles) << label;
    EXPECT_EQ(got.problems.id3v2Files, want.problems.id3v2Files) << label;
    EXPECT_EQ(got.problems.extraDataFiles, want.problems.extraDataFiles) << label;
    EXPECT_EQ(got.progress, want.progress) << label;
}

class ParallelScan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = new TempDir;
        MakeLibrary(library_->path());
    }
    static void TearDownTestSuite()
    {
        fs::permissions(library_->path() / "locked dir", fs::perms::owner_all);
        delete library_;
        library_ = nullptr;
    }

    // Scans with `threads` helpers (unset: as many as the scan chooses), starting from a
    // catalogue that already holds `songsBefore` songs.
    template <typename Scan>
    static Outcome Run(std::optional<int> threads, Scan scan, int songsBefore = 0)
    {
        Outcome outcome;
        outcome.catalogue.songs.resize(static_cast<std::size_t>(songsBefore));
        const std::thread::id caller = std::this_thread::get_id();
        ScanTarget target{outcome.catalogue, outcome.problems, [&, caller](int songCount) {
                              EXPECT_EQ(std::this_thread::get_id(), caller);
                              outcome.progress.push_back(songCount);
                          }};
        target.probeThreads = threads;
        scan(target);
        return outcome;
    }

    static std::string Root() { return library_->str(); }
    static std::string In(std::string_view relative) { return *library_ / relative; }

    static inline TempDir* library_ = nullptr;
};

const std::vector<std::optional<int>> kThreadCounts{1, 2, 3, 16, 64, std::nullopt};

std::string Label(std::optional<int> threads)
{
    return threads ? std::to_string(*threads) + " helpers" : "chosen helpers";
}

TEST_F(ParallelScan, WalkRecordsWhatTheSequentialWalkRecords)
{
    const auto walk = [](ScanTarget& target) { WalkDirectoryTree(Root(), target); };
    const Outcome sequential = Run(0, walk);
    // The library holds every class, so an equal outcome is not an empty one.
    ASSERT_GT(sequential.catalogue.SongCount(), 50);
    ASSERT_FALSE(sequential.problems.damagedFiles.empty());
    ASSERT_FALSE(sequential.problems.untaggedFiles.empty());
    ASSERT_FALSE(sequential.problems.id3v2Files.empty());
    ASSERT_FALSE(sequential.problems.extraDataFiles.empty());
    for (const std::optional<int> threads : kThreadCounts) {
        for (int round = 0; round < 3; ++round)  // helpers finish in a different order each time
            ExpectSame(Run(threads, walk), sequential, Label(threads));
    }
}

TEST_F(ParallelScan, DirectoryListRecordsWhatTheSequentialScanRecords)
{
    const DirectoryList list{{"(S) " + Root(), "(R) " + In("deep"), "(S) " + In("missing"),
                              "(R) " + Root(), "(S) " + In("empty"), "(R) " + In("album 3")}};
    const auto scanList = [&](ScanTarget& target) { ScanDirectoryList(list, target); };
    const auto scanEntries = [&](ScanTarget& target) {
        for (const std::string& entry : list.entries)
            ScanDirectoryListEntry(entry, target);
    };
    const Outcome sequential = Run(0, scanList);
    ASSERT_GT(sequential.catalogue.SongCount(), 50);
    for (const std::optional<int> threads : kThreadCounts) {
        ExpectSame(Run(threads, scanList), sequential, Label(threads) + ", whole list");
        ExpectSame(Run(threads, scanEntries), sequential, Label(threads) + ", entry by entry");
    }
}

TEST_F(ParallelScan, CatalogueFillsUpAtTheSameSongAsTheSequentialScan)
{
    const auto walk = [](ScanTarget& target) { WalkDirectoryTree(Root(), target); };
    const Outcome sequential = Run(0, walk, MaxSongCount - 20);
    ASSERT_EQ(sequential.catalogue.SongCount(), MaxSongCount);
    ASSERT_GT(sequential.catalogue.overflowCount, 0);
    for (const std::optional<int> threads : kThreadCounts)
        ExpectSame(Run(threads, walk, MaxSongCount - 20), sequential, Label(threads));
}

TEST_F(ParallelScan, ExceptionFromTheProgressCallbackStopsTheScanCleanly)
{
    for (const std::optional<int> threads : kThreadCounts) {
        SongCatalogue catalogue;
        ProblemLists problems;
        ScanTarget target{catalogue, problems, [](int songCount) {
                              if (songCount == 25)
                                  throw std::runtime_error("stop");
                          }};
        target.probeThreads = threads;
        EXPECT_THROW(WalkDirectoryTree(Root(), target), std::runtime_error) << Label(threads);
        EXPECT_EQ(catalogue.SongCount(), 25) << Label(threads);
    }
}

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ParallelScanBound, KeepsFewFilesAndDirectoriesOpenWhateverTheLibrarySize)
{
    // Many directories of one file each: a scan that ran ahead of its helpers would keep every
    // one of them open.
    TempDir dir;
    for (int d = 0; d < 200; ++d)
        WriteSong(dir.path() / ("d" + std::to_string(d)) / "song.mp3");
    constexpr int kThreads = 4;
    const int before = OpenDescriptors();
    int most = 0;
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems, [&](int) { most = std::max(most, OpenDescriptors() - before); }};
    target.probeThreads = kThreads;
    WalkDirectoryTree(dir.str(), target);
    ASSERT_EQ(catalogue.SongCount(), 200);
    // Each file in flight holds its directory open, each helper and the walk one more; the
    // listing of /proc/self/fd counts one more.
    EXPECT_LE(most, static_cast<int>(ProbePool::FilesInFlight(kThreads)) + kThreads + 2);
    EXPECT_EQ(OpenDescriptors(), before);  // everything closed again
}

}  // namespace
}  // namespace reduduz
