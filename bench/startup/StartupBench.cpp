// startup_bench [--runs R] DIR: the start-up sequence over DIR (one "(R)" entry, so with all
// its subdirectories) on the offscreen platform, from the activation of the main window to
// its first page painted, against the walk alone (WalkDirectoryTree into a catalogue) over the
// same tree in the same run. Both run warm, R times each, alternating; the medians are
// compared. Then the memory: the resident size after the start-up over DIR against the same
// program after a start-up over an empty library, each measured in a process of its own.
// The last line is "ratio R" (start-up / walk).
//
// A library of 20,000 songs: scan_bench --make-library DIR --files 20000
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Library.h"
#include "catalogue/Scan.h"
#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MusicBox.h"
#include "settings/DataFiles.h"
#include "settings/MessageBox.h"
#include "startup/Startup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace reduduz;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// A failing settings write would show a box; the bench has no one to press OK.
class SilentMessages : public MessageBoxes {
public:
    MessageAnswer Show(const std::string& text, const std::string&, MessageIcon,
                       MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return MessageAnswer::Ok;
    }
};

/// A settings home whose dirs.dat names `music` as one "(R)" entry, or nothing.
class Home {
public:
    explicit Home(const std::string& music)
    {
        std::string pattern = (fs::temp_directory_path() / "reduduz-startup-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
        DirectoryList list;
        if (!music.empty()) {
            list.entries.push_back("(R) " + music);
        }
        std::ofstream(path_ / "dirs.dat", std::ios::binary) << FormatDirectoryFile(list);
    }
    ~Home()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] DataLocation Location() const { return DataLocation::InDirectory(path_); }

private:
    fs::path path_;
};

/// The main window as the program builds it, not yet activated.
struct Program {
    explicit Program(SkinPictures& pictures, const DataLocation& location)
        : box(measurer, pump, library),
          view(box.GetScreen(), pictures),
          startup({box, library, location, messages, {}})
    {
        pump.SetView(&view);
        view.resize(1024, 768);
        view.show();
        QCoreApplication::processEvents();
    }

    /// The first activation, up to the first page on screen.
    void Start()
    {
        startup.Activated();
        pump.PaintPending();
    }

    Library library;
    QtTextMeasurer measurer;
    QtEventPump pump;
    SilentMessages messages;
    MusicBox box;
    SkinView view;
    Startup startup;
};

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

/// In a process of its own: the start-up over `music` ("" for none), then the resident size.
int MeasureMemory(const std::string& music)
{
    SkinPictures pictures(FindSkinFolder());
    Home home(music);
    Program program(pictures, home.Location());
    program.Start();
    std::printf("%.1f %d\n", ResidentMegabytes(), program.library.catalogue.SongCount());
    return 0;
}

/// Runs this program again with --memory and reads its answer.
bool MemoryOf(const char* self, const std::string& music, double& megabytes, int& songs)
{
    const std::string command = std::string("'") + self + "' --memory '" + music + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) {
        return false;
    }
    const bool read = std::fscanf(child, "%lf %d", &megabytes, &songs) == 2;
    return ::pclose(child) == 0 && read;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    int runs = 5;
    std::string music;
    bool memoryOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--memory") {
            memoryOnly = true;
        } else {
            music = arg;
        }
    }
    if (memoryOnly) {
        return MeasureMemory(music);
    }
    if (music.empty() || runs < 1 || !fs::is_directory(music)) {
        std::fprintf(stderr, "usage: startup_bench [--runs R] DIR\n"
                             "  (a library: scan_bench --make-library DIR --files 20000)\n");
        return 2;
    }
    music = fs::absolute(music).lexically_normal().string();
    if (music.size() > 1 && music.back() == '/') {
        music.pop_back();
    }

    SkinPictures pictures(FindSkinFolder());
    Home home(music);
    std::vector<double> startups;
    std::vector<double> walks;
    int songs = 0;
    // One of each to warm the file system caches, then the measured rounds.
    for (int round = 0; round <= runs; ++round) {
        {
            Program program(pictures, home.Location());
            const auto start = Clock::now();
            program.Start();
            const double ms = Milliseconds(start);
            songs = program.library.catalogue.SongCount();
            if (round > 0) {
                startups.push_back(ms);
            }
        }
        {
            Library library;
            ScanTarget target{library.catalogue, library.problems};
            const auto start = Clock::now();
            WalkDirectoryTree(music, target);
            const double ms = Milliseconds(start);
            if (round > 0) {
                walks.push_back(ms);
            }
        }
    }
    const double startup = Median(startups);
    const double walk = Median(walks);
    std::printf("songs: %d\n", songs);
    std::printf("start-up to first page: median %.1f ms over %d runs\n", startup, runs);
    std::printf("walk alone: median %.1f ms\n", walk);

    double full = 0, empty = 0;
    int fullSongs = 0, emptySongs = 0;  // the empty one is 0 by construction
    if (MemoryOf(argv[0], music, full, fullSongs) && MemoryOf(argv[0], "", empty, emptySongs)) {
        std::printf("memory after start-up: %.1f MB with %d songs, %.1f MB with none: %.1f MB more\n",
                    full, fullSongs, empty, full - empty);
    } else {
        std::printf("memory: could not run the measuring processes\n");
    }
    std::printf("ratio %.2f\n", startup / walk);
    return 0;
}
