#include "settings/DataLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "settings/AtomicFile.h"

namespace reduduz {

namespace {

constexpr const char* kRegistryFileName = "Reduduz.reg";
constexpr const char* kVendorDirectory = "Zazozazi";
constexpr const char* kDirsFileName = "dirs.dat";
constexpr const char* kGroupsFileName = "groups.dat";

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
    return JoinFileName(home, ".config");
}

}  // namespace

DataLocation DataLocation::InDirectory(const std::filesystem::path& directory)
{
    return {JoinFileName(directory, kRegistryFileName), JoinFileName(directory, kDirsFileName),
            JoinFileName(directory, kGroupsFileName)};
}

DataLocation LocateDataFiles(const EnvironmentLookup& environment,
                             const std::filesystem::path& programDirectory)
{
    if (auto home = NonEmpty(environment, "REDUDUZ_HOME")) {
        return DataLocation::InDirectory(*home);
    }
    DataLocation location;
    location.registryFile =
        JoinFileName(JoinFileName(ConfigDirectory(environment), kVendorDirectory), kRegistryFileName);
    location.dirsFile = JoinFileName(programDirectory, kDirsFileName);
    location.groupsFile = JoinFileName(programDirectory, kGroupsFileName);
    return location;
}

DataLocation LocateDataFilesOfThisProcess()
{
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
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) {
        return ".";
    }
    return program.parent_path();
}

std::filesystem::path JoinFileName(const std::filesystem::path& directory, const std::string& fileName)
{
    if (directory.empty()) {
        return fileName;
    }
    // operator/ adds a separator only where the directory does not already end with one.
    return directory / fileName;
}

void RemoveStaleTemporaryFiles(const DataLocation& location) noexcept
{
    for (const auto* file : {&location.registryFile, &location.dirsFile, &location.groupsFile}) {
        RemoveStaleTemporaryFiles(*file);
    }
}

}  // namespace reduduz
