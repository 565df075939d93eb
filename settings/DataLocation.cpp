/*
 * Works out where the five data files live. A set, non-empty REDUDUZ_HOME puts them all in that
 * directory. Otherwise the registry file goes into the vendor folder under the config directory,
 * and the other four stay beside the program. The exception is an installed layout with neither
 * dirs.dat nor groups.dat beside the program, where those four move into the vendor folder too.
 * The environment comes in as a lookup function so that callers can supply their own, and
 * LocateDataFilesOfThisProcess plugs in getenv and the directory of /proc/self/exe;
 * CreateDataDirectories and RemoveStaleTemporaryFiles then work on the result.
 */
#include "settings/DataLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"

namespace reduduz {

namespace {

constexpr const char* kRegistryFileName = "Reduduz.reg";
constexpr const char* kVendorDirectory = "Zazozazi";
constexpr const char* kDirsFileName = "dirs.dat";
constexpr const char* kGroupsFileName = "groups.dat";
constexpr const char* kStateFileName = "resume.dat";
constexpr const char* kLoudnessFileName = "loudness.dat";

// A variable that is set but empty counts as unset, so REDUDUZ_HOME="" falls through to the
// default layout.
std::optional<std::string> NonEmpty(const EnvironmentLookup& environment, const std::string& name)
{
    auto value = environment(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

/// The home directory from the user database, for a process started without HOME.
std::filesystem::path HomeFromPasswordDatabase()
{
    // sysconf gives -1 when the system names no limit, and then the buffer is 16384 bytes; any
    // lookup failure yields an empty path.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// Example: a relative XDG_CONFIG_HOME such as "cfg" is ignored, HOME=/home/u then gives
// /home/u/.config, and with neither set the home comes from the user database.
std::filesystem::path ConfigDirectory(const EnvironmentLookup& environment)
{
    // Relative XDG paths are to be ignored, as the base directory convention asks.
    if (auto xdg = NonEmpty(environment, "XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
        return *xdg;
    }
    std::filesystem::path home;
    if (auto fromEnvironment = NonEmpty(environment, "HOME")) {
        home = *fromEnvironment;
    } else {
        home = HomeFromPasswordDatabase();
    }
    // With an empty home this is the bare ".config", relative to the current directory.
    return JoinFileName(home, ".config");
}

/// Whether the program lies in the installed layout: bin/ beside share/reduduz.
bool IsInstalled(const std::filesystem::path& programDirectory)
{
    std::error_code error;
    // The error_code overload turns failures such as a denied permission into false instead of an
    // exception.
    return std::filesystem::is_directory(programDirectory / ".." / "share" / "reduduz", error);
}

bool Exists(const std::filesystem::path& file)
{
    std::error_code error;
    // A path that cannot be checked counts as absent.
    return std::filesystem::exists(file, error);
}

}  // namespace

DataLocation DataLocation::InDirectory(const std::filesystem::path& directory)
{
    // The initializer order must follow the field order: registry, dirs, groups, state, loudness.
    return {JoinFileName(directory, kRegistryFileName), JoinFileName(directory, kDirsFileName),
            JoinFileName(directory, kGroupsFileName), JoinFileName(directory, kStateFileName),
            JoinFileName(directory, kLoudnessFileName)};
}

DataLocation LocateDataFiles(const EnvironmentLookup& environment,
                             const std::filesystem::path& programDirectory)
{
    // REDUDUZ_HOME takes precedence over both the XDG lookup and the installed-layout check.
    if (auto home = NonEmpty(environment, "REDUDUZ_HOME")) {
        return DataLocation::InDirectory(*home);
    }
    const std::filesystem::path configDirectory =
        JoinFileName(ConfigDirectory(environment), kVendorDirectory);
    // Every file starts out beside the program, and only the registry file always moves to the
    // config folder.
    DataLocation location = DataLocation::InDirectory(programDirectory);
    location.registryFile = JoinFileName(configDirectory, kRegistryFileName);
    // If either data file already lies beside the program, all four stay there so existing data
    // keep being used. Example: with /usr/bin/reduduz, /usr/share/reduduz present and no
    // /usr/bin/dirs.dat, the four files go to ~/.config/Zazozazi.
    if (IsInstalled(programDirectory) && !Exists(location.dirsFile) && !Exists(location.groupsFile)) {
        location.dirsFile = JoinFileName(configDirectory, kDirsFileName);
        location.groupsFile = JoinFileName(configDirectory, kGroupsFileName);
        location.stateFile = JoinFileName(configDirectory, kStateFileName);
        location.loudnessFile = JoinFileName(configDirectory, kLoudnessFileName);
    }
    return location;
}

DataLocation LocateDataFilesOfThisProcess()
{
    // getenv's null pointer becomes nullopt, while a set but empty variable comes back as "" for
    // NonEmpty to filter out.
    const EnvironmentLookup environment = [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) {
            return std::string(value);
        }
        return std::nullopt;
    };
    return LocateDataFiles(environment, ProgramDirectory());
}

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    // When the link cannot be read, "." makes every file relative to the current directory.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) {
        return ".";
    }
    return program.parent_path();
}

std::filesystem::path JoinFileName(const std::filesystem::path& directory, const std::string& fileName)
{
    // An empty directory yields the file name alone, relative to the current directory.
    if (directory.empty()) {
        return fileName;
    }
    // operator/ adds a separator only where the directory does not already end with one.
    return directory / fileName;
}

bool CreateDataDirectories(const DataLocation& location) noexcept
{
    // Files that share a folder cost one creation; after that, is_directory makes the later ones
    // skip.
    for (const auto* file : {&location.registryFile, &location.dirsFile, &location.groupsFile, &location.stateFile,
                              &location.loudnessFile}) {
        const std::filesystem::path directory = file->parent_path();
        std::error_code error;
        // An empty parent means the file lies in the current directory, so there is nothing to
        // create.
        if (directory.empty() || std::filesystem::is_directory(directory, error)) {
            continue;
        }
        // Parents one by one, each private to the user, as the base directory convention asks.
        std::filesystem::path partial;
        // Each prefix of the path is made in turn, starting at "/" for an absolute path. EEXIST is
        // ignored, so existing parents keep their own mode and only new folders get 0700; on any
        // other failure errno is left as mkdir set it.
        for (const auto& part : directory) {
            partial /= part;
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

void RemoveStaleTemporaryFiles(const DataLocation& location) noexcept
{
    // Each of the five paths is handed to the single-file overload from AtomicFile.h.
    for (const auto* file : {&location.registryFile, &location.dirsFile, &location.groupsFile, &location.stateFile,
                              &location.loudnessFile}) {
        RemoveStaleTemporaryFiles(*file);
    }
}

}  // namespace reduduz
