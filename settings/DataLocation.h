// Where the jukebox keeps its files: the settings key (Reduduz.reg), the two data files
// dirs.dat and groups.dat, and the resume state resume.dat and the loudness cache loudness.dat
// beside the data files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace reduduz {

struct DataLocation {
    std::filesystem::path registryFile;  ///< the settings key, a .reg text file
    std::filesystem::path dirsFile;      ///< dirs.dat
    std::filesystem::path groupsFile;    ///< groups.dat
    std::filesystem::path stateFile;     ///< resume.dat, in the directory of dirs.dat
    std::filesystem::path loudnessFile;  ///< loudness.dat, the measured songs, beside resume.dat

    /// All the files in one directory (REDUDUZ_HOME, tests).
    [[nodiscard]] static DataLocation InDirectory(const std::filesystem::path& directory);
};

/// Removes what interrupted saves left of the three files: see RemoveStaleTemporaryFiles in
/// AtomicFile.h. Called once at start, before anything is read or written.
void RemoveStaleTemporaryFiles(const DataLocation& location) noexcept;

/// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The locations for the given environment and program directory:
/// - REDUDUZ_HOME set and not empty: all three files there;
/// - otherwise the key in $XDG_CONFIG_HOME/Zazozazi/Reduduz.reg (~/.config when that is unset,
///   empty or relative), and the data files
///   - beside it when the program is installed (../share/reduduz beside its directory), where no
///     user may write next to the program, unless dirs.dat or groups.dat already lie next to it;
///   - next to the program otherwise (a build folder, a copy of the program in a folder of its own).
[[nodiscard]] DataLocation LocateDataFiles(const EnvironmentLookup& environment,
                                           const std::filesystem::path& programDirectory);

/// Creates the folders of the three files that do not exist yet (mode 0700: the settings hold
/// the panel password's hash). Returns false with errno set when one cannot be made.
bool CreateDataDirectories(const DataLocation& location) noexcept;

/// LocateDataFiles for this process: its real environment and the directory of /proc/self/exe.
[[nodiscard]] DataLocation LocateDataFilesOfThisProcess();

/// The directory that holds the running program; the current directory when it cannot be found.
[[nodiscard]] std::filesystem::path ProgramDirectory();

/// The directory joined with a file name by exactly one separator ("/" + "dirs.dat" gives
/// "/dirs.dat", "/opt/jukebox/" + "dirs.dat" gives "/opt/jukebox/dirs.dat").
[[nodiscard]] std::filesystem::path JoinFileName(const std::filesystem::path& directory,
                                                 const std::string& fileName);

}  // namespace reduduz
