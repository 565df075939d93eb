#include "settings/WriteAccess.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/ErrorText.h"

namespace reduduz {

namespace fs = std::filesystem;

namespace {

std::string UserName(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return "user " + std::to_string(uid);
}

/// "drwxr-xr-x (0755)", as ls shows a mode and as chmod takes it.
std::string ModeText(mode_t mode)
{
    std::string text = S_ISDIR(mode) ? "d" : "-";
    const char letters[] = "rwx";
    for (int bit = 8; bit >= 0; --bit) {
        text += (mode & (1U << bit)) != 0 ? letters[(8 - bit) % 3] : '-';
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    return text + " (" + octal + ")";
}

/// Why the jukebox, as `runsAs`, cannot write the folder or file `path` that `info` describes
/// (access gave `error`), with the command that mends it.
std::string Refusal(const fs::path& path, const struct stat& info, int error, const std::string& runsAs)
{
    const std::string kind = S_ISDIR(info.st_mode) ? "the folder " : "the file ";
    if (error == EROFS) {
        return kind + path.string() + " lies on a file system that is mounted read-only.";
    }
    const std::string owner = UserName(info.st_uid);
    std::string text = kind + path.string() + " belongs to " + owner + " and has mode " + ModeText(info.st_mode) +
                       ", and the jukebox runs as " + runsAs + ". ";
    if (info.st_uid != ::geteuid()) {
        text += "To mend it, as root: chown -R " + runsAs + ": " + path.string();
    } else {
        text += "To mend it: chmod u+rw" + std::string(S_ISDIR(info.st_mode) ? "x " : " ") + path.string();
    }
    return text;
}

/// 0 when the jukebox may add, replace and remove files in the folder, else the errno why not.
int FolderAccess(const fs::path& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

/// What stops the jukebox keeping its files in `folder`: empty when nothing does.
std::string FolderProblem(const fs::path& folder, const std::string& runsAs)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            return folder.string() + " should be a folder, but a file stands in its place.";
        }
        const int error = FolderAccess(folder);
        return error == 0 ? std::string() : Refusal(folder, info, error, runsAs);
    }
    if (const int error = errno; error != ENOENT && error != ENOTDIR) {
        return "the folder " + folder.string() + " cannot be reached (" + ErrorText(error) + ").";
    }
    // A missing folder is made at the first save: its nearest existing ancestor must take it.
    for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
        if (::stat(above.c_str(), &info) != 0) {
            const int error = errno;
            if ((error == ENOENT || error == ENOTDIR) && above != above.parent_path()) {
                continue;
            }
            return "the folder " + folder.string() + " cannot be made (" + ErrorText(error) + ").";
        }
        const std::string made = "the folder " + folder.string() + " cannot be made: ";
        if (!S_ISDIR(info.st_mode)) {
            return made + above.string() + " is a file, not a folder.";
        }
        const int error = FolderAccess(above);
        return error == 0 ? std::string() : made + Refusal(above, info, error, runsAs);
    }
    return {};
}

/// What stops the jukebox replacing its file `file` in a folder it may write: a file of ours
/// that it may not write (a save would fail rather than replace it). Empty when nothing does.
std::string FileProblem(const fs::path& file, const std::string& runsAs)
{
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        return {};
    }
    const int error = errno;
    return Refusal(file, info, error, runsAs);
}

}  // namespace

std::string WriteAccessProblemText(const DataLocation& location)
{
    const std::string runsAs = UserName(::geteuid());
    std::vector<fs::path> folders;
    std::vector<std::string> problems;
    const auto add = [&problems](std::string problem) {
        if (!problem.empty() && std::find(problems.begin(), problems.end(), problem) == problems.end()) {
            problems.push_back(std::move(problem));
        }
    };
    for (const fs::path* file : {&location.registryFile, &location.dirsFile, &location.groupsFile,
                                 &location.stateFile, &location.loudnessFile}) {
        const fs::path folder = file->has_parent_path() ? file->parent_path() : fs::path(".");
        const std::string problem = FolderProblem(folder, runsAs);
        add(problem);
        if (problem.empty()) {
            add(FileProblem(*file, runsAs));
        }
    }
    if (problems.empty()) {
        return {};
    }
    std::string text = "The jukebox cannot write where it keeps its files, so its settings, its music folders "
                       "and the place in the music are not saved:\n";
    for (const std::string& problem : problems) {
        text += "\n- " + problem;
    }
    return text;
}

}  // namespace reduduz
