/*
 * Builds the drive chooser list and the directory browser rows, mostly by lexical path work. The
 * drive list is built from the home folder and given mount points, without any check on disk. The
 * browser rows need the folder to exist.
 */
#include "panel/DirectoryBrowsing.h"

#include <algorithm>
#include <system_error>

#include "catalogue/TextOrder.h"

namespace reduduz {

namespace fs = std::filesystem;

namespace {

// For example, "/media/usb" below "/media" gives "usb", true; "/media" itself gives "." and
// "/mnt2" below "/mnt" gives "../mnt2", both false.
bool IsBelow(const fs::path& path, const fs::path& base)
{
    const fs::path relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool IsUserMountPoint(const fs::path& mountPoint)
{
    const fs::path normal = mountPoint.lexically_normal();
    return IsBelow(normal, "/media") || IsBelow(normal, "/run/media") || IsBelow(normal, "/mnt");
}

std::vector<DriveChoice> DriveChoices(const fs::path& home, std::vector<fs::path> mountPoints)
{
    std::vector<DriveChoice> choices{{"/", "/"}};
    const fs::path homeFolder = home.lexically_normal();
    if (!homeFolder.empty() && homeFolder != "/") {
        choices.push_back({"Home", homeFolder});
    }
    // Normalized before sorting so that "/media/./a" and "/media/a" meet as one; unique then drops
    // the adjacent repeats.
    for (fs::path& point : mountPoints) {
        point = point.lexically_normal();
    }
    std::sort(mountPoints.begin(), mountPoints.end());
    mountPoints.erase(std::unique(mountPoints.begin(), mountPoints.end()), mountPoints.end());
    for (const fs::path& point : mountPoints) {
        if (IsUserMountPoint(point)) {
            // The label is the last name: "/run/media/user/USB" shows as "USB".
            choices.push_back({point.filename().string(), point});
        }
    }
    return choices;
}

std::optional<std::vector<BrowserRow>> BrowserRows(const fs::path& folder)
{
    std::error_code error;
    fs::path open = fs::absolute(folder, error).lexically_normal();
    if (error) {
        return std::nullopt;
    }
    if (open.has_relative_path() && !open.has_filename()) {
        open = open.parent_path();  // "/music/" -> "/music"
    }
    // With skip_permission_denied an unreadable folder gives an empty listing, not an error.
    fs::directory_iterator it(open, fs::directory_options::skip_permission_denied, error);
    if (error || !fs::is_directory(open, error)) {
        return std::nullopt;
    }

    std::vector<BrowserRow> rows;
    fs::path walked;
    int depth = 0;
    // "/music/rock" yields "/", "music" and "rock", at depths 0, 1 and 2; depth ends one past the
    // folder, the depth of its subfolders.
    for (const fs::path& part : open) {
        walked /= part;
        if (part == "/") {
            rows.push_back({walked, "/", depth++, true});
        } else if (!part.empty()) {
            rows.push_back({walked, part.string(), depth++, true});
        }
    }

    std::vector<BrowserRow> subfolders;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            break;  // an entry vanished or cannot be read: show the ones listed so far
        }
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // Entries whose kind cannot be read count as not folders; is_directory follows symbolic
        // links.
        if (name.starts_with('.') || !it->is_directory(kindError)) {
            continue;
        }
        subfolders.push_back({it->path(), name, depth, false});
    }
    std::sort(subfolders.begin(), subfolders.end(), [](const BrowserRow& a, const BrowserRow& b) {
        const int order = CompareIgnoringCase(a.name, b.name);
        // The byte comparison breaks ties, so "Rock" always comes before "rock".
        return order != 0 ? order < 0 : a.name < b.name;
    });
    rows.insert(rows.end(), subfolders.begin(), subfolders.end());
    return rows;
}

}  // namespace reduduz
