/*
 * Runs the --loudness listing. It scans one directory tree into a fresh catalogue as the jukebox
 * would, with ID3v2 and other formats enabled. It then opens the jukebox's own loudness cache,
 * builds one line per song from the cache's measurement and saves the cache back before printing a
 * summary. Progress goes to standard error only when that is a terminal.
 */
#include "tools/scan/Loudness.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "catalogue/Scan.h"
#include "loudness/LoudnessCatalogue.h"
#include "settings/DataLocation.h"
#include "tools/scan/LoudnessLine.h"

namespace reduduz {

const char* const LoudnessUsage =
    "  --loudness DIR  print instead, for each song of DIR and its subdirectories (tagged with\n"
    "                  ID3v1 or ID3v2), one line with its absolute path\n"
    "                  loudness LUFS PEAK-DBFS GAIN-DB PATH\n"
    "                  (integrated loudness by EBU R128, sample peak, the gain \"Even loudness\"\n"
    "                  gives it; -inf for silence), or unmeasurable PATH. It reads and fills\n"
    "                  the jukebox's own loudness cache (loudness.dat beside its other files,\n"
    "                  in $REDUDUZ_HOME when set), so songs measured once are not measured again.\n";

namespace {

/// Where the jukebox keeps its files: in a build folder the jukebox lies in app/ beside this
/// tool's tools/, and keeps its files next to itself.
DataLocation JukeboxDataLocation()
{
    // Lets LocateDataFiles read variables such as REDUDUZ_HOME; an unset variable gives nullopt.
    const auto environment = [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) {
            return std::string(value);
        }
        return std::nullopt;
    };
    std::filesystem::path programs = ProgramDirectory();
    std::error_code error;
    // An error while checking counts as absent, which leaves the tool's own folder in use.
    if (std::filesystem::exists(programs / ".." / "app" / "reduduz", error)) {
        programs = programs / ".." / "app";
    }
    return LocateDataFiles(environment, programs);
}

void Progress(bool shown, std::size_t done, std::size_t total)
{
    if (shown) {
        // The leading carriage return makes each update overwrite the previous one on a single
        // terminal line.
        std::fprintf(stderr, "\rreduduz-scan: loudness of %zu / %zu songs", done, total);
        std::fflush(stderr);
    }
}

}  // namespace

int PrintLoudness(const std::string& directory,
                  const std::function<void(std::string& out, std::string_view field)>& appendField)
{
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    // Every song the jukebox may list, whatever its tags or format.
    target.probeOptions.readId3v2 = true;
    target.probeOptions.otherFormats = true;
    // The cache knows songs by the paths the jukebox gives them, which are absolute.
    std::error_code error;
    // For example "music/./rock/" under /home/x becomes /home/x/music/rock/, and the loop then
    // strips it to /home/x/music/rock; a bare "/" is kept.
    std::string root = std::filesystem::absolute(directory, error).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    WalkDirectoryTree(root, target);

    const DataLocation location = JukeboxDataLocation();
    loudness::LoudnessCatalogue known(location.loudnessFile);
    // Loaded before the loop, so songs already in the cache are not measured again.
    known.LoadNow();

    const bool progress = ::isatty(STDERR_FILENO) == 1;
    const auto total = static_cast<std::size_t>(catalogue.SongCount());
    bool written = true;
    for (int number = 1; number <= catalogue.SongCount(); ++number) {
        Progress(progress, static_cast<std::size_t>(number - 1), total);
        const std::string& path = catalogue.song(number).filePath;
        const std::string line = LoudnessLine([&] { return known.MeasureNow(path); }, path, appendField);
        // After the first failed write no further writes are tried, but every song is still
        // measured, so the cache is filled either way.
        written = written && std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    }
    Progress(progress, total, total);
    if (progress) {
        std::fputc('\n', stderr);
    }
    // Flushed first, so errors in buffered output count too.
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "reduduz-scan: cannot write the output: %s\n", std::strerror(errno));
    }
    // Makes sure the cache's folder exists before saving, as on a first run.
    CreateDataDirectories(location);
    if (const int error = known.SaveNow(); error != 0) {
        std::fprintf(stderr, "reduduz-scan: cannot write the loudness cache %s: %s\n",
                     location.loudnessFile.c_str(), std::strerror(error));
    }
    std::fprintf(stderr, "%d songs, %d measured, the rest from %s\n", catalogue.SongCount(),
                 known.MeasuredCount(), location.loudnessFile.c_str());
    // A cache that cannot be saved is reported but does not change the exit status.
    return written ? 0 : 1;
}

}  // namespace reduduz
